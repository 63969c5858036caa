// The serial port seam. The link code talks to a SerialPort; production opens a Linux tty or a
// Windows COM port, tests plug in the simulated drive. The operations are the few the drive's
// link needs: apply line settings and time-outs, look at the queues, one read request, one write
// request, drain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

enum class Parity : uint8_t { kNone, kOdd, kEven };

// Line settings in the terms of the drive's set-up connector. The XON/XOFF limits and characters
// are carried for completeness: software flow control is always off, so they have no effect.
struct LineSettings {
  uint32_t baud = 19200;
  uint8_t dataBits = 8;
  Parity parity = Parity::kOdd;
  bool checkParity = true;  // errors are detected by the line but never examined by the link
  uint8_t stopBits = 1;
  uint16_t xonLimit = 0;
  uint16_t xoffLimit = 0;
  uint8_t xonChar = 0x00;
  uint8_t xoffChar = 0x00;
};

// Bounds of one read or write request: total = perByte * bytes requested + constant.
struct PortTimeouts {
  uint32_t readPerByteMs = 1;
  uint32_t readConstantMs = 100;
  uint32_t writePerByteMs = 10;
  uint32_t writeConstantMs = 5000;
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // False when the line refuses the settings (an unsupported rate, a device gone).
  virtual bool ApplyLineSettings(const LineSettings& settings) = 0;
  virtual bool ApplyTimeouts(const PortTimeouts& timeouts) = 0;

  // Bytes waiting in the driver's queues; nullopt when the device cannot be asked.
  virtual std::optional<size_t> InputQueueLength() = 0;
  virtual std::optional<size_t> OutputQueueLength() = 0;

  // One read request: waits until buffer.size() bytes have arrived or the read time-out has run
  // out. Returns the number of bytes delivered (0 on time-out), or nullopt when the device failed
  // or went away, in which case no byte will ever arrive.
  virtual std::optional<size_t> Read(std::span<uint8_t> buffer) = 0;

  // One write request: true once every byte has left the port (drained) within the write time-out.
  virtual bool Write(std::span<const uint8_t> bytes) = 0;

  // One write request of bytes the far end answers: the answer shows they have left, so the
  // request need not wait for that. True once every byte has been handed to the port within the
  // write time-out. A port whose writes never wait for the bytes to leave makes this Write.
  virtual bool WriteAnswered(std::span<const uint8_t> bytes) { return Write(bytes); }

  // Waits until pending output has been transmitted.
  virtual bool Drain() = 0;
};

// Opens COM port n. On failure returns null and sets `error` to an errno value telling why
// (ENOENT: no such device, EACCES: no permission, EBUSY: held by another program).
class SerialPortOpener {
 public:
  virtual ~SerialPortOpener() = default;
  virtual std::unique_ptr<SerialPort> Open(uint32_t comPort, int& error) = 0;
};

// The machine's COM ports: tty devices on Linux (linux_serial_port.h), the system's COMn on
// Windows (windows_serial_port.h).
SerialPortOpener& TheSerialPortOpener();

}  // namespace platform
