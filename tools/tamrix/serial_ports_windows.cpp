// Serial ports on Windows: the COM ports 1-32 the library can open, each by its own number.
#include <windows.h>

#include "serial_ports.h"

namespace tamrix_cli {

std::vector<SerialPort> FindSerialPorts() {
  constexpr uint32_t kComPorts = 32;
  std::vector<SerialPort> ports;
  for (uint32_t n = 1; n <= kComPorts; ++n) {
    const std::string name = "\\\\.\\COM" + std::to_string(n);
    const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    const DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    // A port another program holds exists all the same.
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_ACCESS_DENIED) continue;
    SerialPort port;
    port.device = "COM" + std::to_string(n);
    port.com = n;
    port.mappedBy = "default";
    port.opens = handle != INVALID_HANDLE_VALUE;
    if (!port.opens) port.problem = "in use by another program";
    ports.push_back(port);
  }
  return ports;
}

}  // namespace tamrix_cli
