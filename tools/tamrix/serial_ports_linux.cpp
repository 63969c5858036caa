// Serial devices on Linux: USB adapters (ttyUSB, ttyACM, also by their stable names under
// /dev/serial/by-id), the board's own UARTs (ttyS, only those with a UART behind them) and every
// device a TAMRIX_COM<n> names. The library opens COM port n as $TAMRIX_COM<n>, else
// /dev/ttyS<n-1>.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "serial_ports.h"

namespace tamrix_cli {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kComPorts = 32;  // the COM port numbers the library opens

std::string Resolved(const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  return error ? path : real.string();
}

// Whether the device opens and takes a serial line's settings; the reason when not. A ttyS
// without a UART opens but refuses the settings.
bool Opens(const std::string& device, std::string& problem) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == EACCES ? "no permission (the \"dialout\" group)" : std::strerror(errno);
    return false;
  }
  termios settings{};
  const bool serial = tcgetattr(fd, &settings) == 0;
  if (!serial) problem = std::strerror(errno);
  close(fd);
  return serial;
}

bool NameStartsWith(const std::string& name, const char* prefix) {
  return name.rfind(prefix, 0) == 0;
}

// Which COM port number opens each device, by its resolved path.
std::map<std::string, std::pair<uint32_t, std::string>> ComPortMapping() {
  // A number the environment maps wins over a default one, and a lower number over a higher.
  std::map<std::string, std::pair<uint32_t, std::string>> mapping;
  for (const bool mapped : {false, true}) {
    for (uint32_t n = kComPorts; n >= 1; --n) {
      const std::string variable = "TAMRIX_COM" + std::to_string(n);
      const char* set = std::getenv(variable.c_str());
      const bool isSet = set != nullptr && *set;
      if (isSet != mapped) continue;
      const std::string device = isSet ? set : "/dev/ttyS" + std::to_string(n - 1);
      mapping[Resolved(device)] = {n, isSet ? variable : "default"};
    }
  }
  return mapping;
}

}  // namespace

std::vector<SerialPort> FindSerialPorts() {
  std::map<std::string, SerialPort> found;  // by resolved path
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (!NameStartsWith(name, "ttyUSB") && !NameStartsWith(name, "ttyACM") &&
        !NameStartsWith(name, "ttyS")) {
      continue;
    }
    SerialPort port;
    port.device = entry.path().string();
    port.opens = Opens(port.device, port.problem);
    // A ttyS that is no UART is not worth a line; an adapter that does not open is.
    if (!port.opens && NameStartsWith(name, "ttyS") && port.problem.find("permission") == std::string::npos) {
      continue;
    }
    found[Resolved(port.device)] = port;
  }
  // A device the environment maps to a COM number is listed whatever its name (a pseudo-terminal,
  // /dev/ttyAMA0, a link) and whether or not it opens: --port n would open it.
  for (uint32_t n = 1; n <= kComPorts; ++n) {
    const char* set = std::getenv(("TAMRIX_COM" + std::to_string(n)).c_str());
    if (set == nullptr || *set == '\0' || found.count(Resolved(set)) != 0) continue;
    SerialPort port;
    port.device = set;
    port.opens = Opens(port.device, port.problem);
    found[Resolved(port.device)] = port;
  }
  for (const auto& entry : fs::directory_iterator("/dev/serial/by-id", error)) {
    const auto it = found.find(Resolved(entry.path().string()));
    if (it != found.end()) it->second.aliases.push_back(entry.path().string());
  }
  const auto mapping = ComPortMapping();
  std::vector<SerialPort> ports;
  for (auto& [resolved, port] : found) {
    if (const auto it = mapping.find(resolved); it != mapping.end()) {
      port.com = it->second.first;
      port.mappedBy = it->second.second;
    }
    std::sort(port.aliases.begin(), port.aliases.end());
    ports.push_back(port);
  }
  return ports;
}

}  // namespace tamrix_cli
