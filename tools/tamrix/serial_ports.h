// The serial ports this system shows, for `tamrix ports`: each with the COM port number the
// library would open it as, so that a user can pick --port or --device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamrix_cli {

struct SerialPort {
  std::string device;                // the path (Linux) or name (Windows) that opens it
  std::vector<std::string> aliases;  // other names of the same device (/dev/serial/by-id/...)
  std::optional<uint32_t> com;       // the COM port number that opens this device, if any
  std::string mappedBy;              // how that number maps to it ("TAMRIX_COM3", "default")
  bool opens = false;                // it could be opened and set up as a serial line
  std::string problem;               // why not, when it does not
};

// The ports found, in the order a user reads them.
std::vector<SerialPort> FindSerialPorts();

}  // namespace tamrix_cli
