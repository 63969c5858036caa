// Serial ports on Windows: COM port n is the system's COMn, opened through its device name
// "\\.\COMn" (which also reaches COM10 and above).
#pragma once

#include <string>

#include "platform/serial_port.h"

namespace platform {

// The device name of COM port n.
std::string DeviceNameForComPort(uint32_t comPort);

// The errno value that stands for the reason CreateFile gave for not opening a COM port:
// ENOENT no such port, EBUSY held by another program (Windows reports that as access denied,
// since a COM port is opened exclusively), EIO anything else.
int OpenErrorFromSystemError(unsigned long systemError);

class WindowsSerialPortOpener final : public SerialPortOpener {
 public:
  // Opens the port exclusively for reading and writing, without overlapped I/O.
  std::unique_ptr<SerialPort> Open(uint32_t comPort, int& error) override;
};

}  // namespace platform
