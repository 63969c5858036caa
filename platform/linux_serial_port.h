// Serial ports on Linux: COM port n is the device named by TAMRIX_COM<n>, else /dev/ttyS<n-1>.
#pragma once

#include <string>

#include "platform/serial_port.h"

namespace platform {

// The device path for COM port n, looked up anew on each call so that the environment may change
// between opens.
std::string DevicePathForComPort(uint32_t comPort);

// Opens a tty device for the drive's link: exclusively (an advisory lock that holds against every
// other user of this library, root included, and TIOCEXCL against other programs), raw, with DTR
// and RTS held inactive where the device has modem lines and low-latency mode where the driver
// offers it. Returns null and sets `error` (an errno value) on failure.
std::unique_ptr<SerialPort> OpenLinuxSerialDevice(const std::string& path, int& error);

class LinuxSerialPortOpener final : public SerialPortOpener {
 public:
  std::unique_ptr<SerialPort> Open(uint32_t comPort, int& error) override;
};

LinuxSerialPortOpener& TheLinuxSerialPortOpener();

}  // namespace platform
