#include "platform/windows_serial_port.h"

#include <windows.h>

#include <cerrno>

namespace platform {
namespace {

BYTE ParityCode(Parity parity) {
  switch (parity) {
    case Parity::kOdd: return ODDPARITY;
    case Parity::kEven: return EVENPARITY;
    case Parity::kNone: break;
  }
  return NOPARITY;
}

// The device-control block for the drive's set-up connector: binary, no flow control of any
// kind, DTR and RTS held inactive, no character replacement or stripping, and errors never abort
// a transfer. Parity checking is switched on as the line asks, but its errors are not examined.
DCB DeviceControlBlock(const LineSettings& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = settings.baud;
  dcb.fBinary = TRUE;
  dcb.fParity = settings.checkParity ? TRUE : FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  dcb.XonLim = settings.xonLimit;
  dcb.XoffLim = settings.xoffLimit;
  dcb.ByteSize = settings.dataBits;
  dcb.Parity = ParityCode(settings.parity);
  dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.XonChar = static_cast<char>(settings.xonChar);
  dcb.XoffChar = static_cast<char>(settings.xoffChar);
  dcb.ErrorChar = 0;
  dcb.EofChar = 0;
  dcb.EvtChar = 0;
  return dcb;
}
static_assert(sizeof(DCB) == 28, "the device-control block of 32-bit Windows");

class WindowsSerialPort final : public SerialPort {
 public:
  explicit WindowsSerialPort(HANDLE handle) : handle_(handle) {}
  ~WindowsSerialPort() override { CloseHandle(handle_); }

  bool ApplyLineSettings(const LineSettings& settings) override {
    DCB dcb = DeviceControlBlock(settings);
    return SetCommState(handle_, &dcb) != FALSE;
  }

  // The system bounds every read and write request itself; a read interval time-out is not used.
  bool ApplyTimeouts(const PortTimeouts& timeouts) override {
    COMMTIMEOUTS system{};
    system.ReadIntervalTimeout = 0;
    system.ReadTotalTimeoutMultiplier = timeouts.readPerByteMs;
    system.ReadTotalTimeoutConstant = timeouts.readConstantMs;
    system.WriteTotalTimeoutMultiplier = timeouts.writePerByteMs;
    system.WriteTotalTimeoutConstant = timeouts.writeConstantMs;
    return SetCommTimeouts(handle_, &system) != FALSE;
  }

  std::optional<size_t> InputQueueLength() override {
    const std::optional<COMSTAT> status = Status();
    if (!status) return std::nullopt;
    return status->cbInQue;
  }

  std::optional<size_t> OutputQueueLength() override {
    const std::optional<COMSTAT> status = Status();
    if (!status) return std::nullopt;
    return status->cbOutQue;
  }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    DWORD got = 0;
    if (ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ==
        FALSE) {
      return std::nullopt;
    }
    return got;
  }

  // A write request on a port without overlapped I/O completes once the driver has sent the
  // bytes, or fails when the write time-out runs out first.
  bool Write(std::span<const uint8_t> bytes) override {
    DWORD sent = 0;
    if (WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &sent, nullptr) ==
        FALSE) {
      return false;
    }
    return sent == bytes.size();
  }

  bool Drain() override { return FlushFileBuffers(handle_) != FALSE; }

 private:
  // The queue lengths; asking also clears a pending line error, which would otherwise hold up
  // every later transfer.
  std::optional<COMSTAT> Status() const {
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(handle_, &errors, &status) == FALSE) return std::nullopt;
    return status;
  }

  HANDLE handle_;
};

}  // namespace

std::string DeviceNameForComPort(uint32_t comPort) {
  return "\\\\.\\COM" + std::to_string(comPort);
}

int OpenErrorFromSystemError(unsigned long systemError) {
  switch (systemError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    default:
      return EIO;
  }
}

std::unique_ptr<SerialPort> WindowsSerialPortOpener::Open(uint32_t comPort, int& error) {
  const std::string name = DeviceNameForComPort(comPort);
  HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                              nullptr, OPEN_EXISTING, 0 /* no overlapped I/O */, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenErrorFromSystemError(GetLastError());
    return nullptr;
  }
  error = 0;
  return std::make_unique<WindowsSerialPort>(handle);
}

SerialPortOpener& TheSerialPortOpener() {
  static WindowsSerialPortOpener opener;
  return opener;
}

}  // namespace platform
