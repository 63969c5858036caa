// On Windows a serial device is a COM port: --device takes its name ("COM3" or "\\.\COM3").
// The simulated drive, m7q-sim, is a Linux program; a drive is named with --port or --network.
#include <cstdlib>
#include <string>

#include "drive_session.h"
#include "simulator_process.h"

namespace tamrix_cli {
namespace {

// The number of a COM port's name, or 0 when the text names none.
uint32_t ComPortNumber(std::string name) {
  if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
  if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "com") != 0)) {
    return 0;
  }
  char* end = nullptr;
  const unsigned long number = std::strtoul(name.c_str() + 3, &end, 10);
  return *end == '\0' ? static_cast<uint32_t>(number) : 0;
}

}  // namespace

const char* PortOptionHelp() { return "COM port number n: the system's COMn"; }

void DriveSession::OpenDevice(const std::string& path) {
  const uint32_t port = ComPortNumber(path);
  if (port == 0) throw UsageError("--device takes a COM port's name, such as COM3");
  OpenSerial(port);
}

SimulatorProcess::SimulatorProcess(const std::optional<std::string>& /*eepromFile*/,
                                   int32_t /*baud*/, bool /*motor*/) {
  throw UsageError("the simulated drive runs on Linux: name a drive with --port or --network");
}

SimulatorProcess::~SimulatorProcess() = default;

}  // namespace tamrix_cli
