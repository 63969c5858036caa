#include "platform/linux_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux_tty.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up so that poll() never wakes before it.
int RemainingMs(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

SteadyClock::time_point DeadlineAfter(uint32_t perByteMs, uint32_t constantMs, size_t bytes) {
  const uint64_t total = uint64_t{perByteMs} * bytes + constantMs;
  return SteadyClock::now() + std::chrono::milliseconds(total);
}

// Modem-line and serial-driver ioctls that a device does not offer (a pseudo-terminal answers
// ENOTTY, some USB drivers EINVAL) are not errors: the line simply has no such feature.
void HoldModemLinesInactive(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIC, &lines);
}

// USB-serial adapters otherwise hold each received byte for up to 16 ms.
void RequestLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0) return;
  if ((info.flags & ASYNC_LOW_LATENCY) != 0) return;
  info.flags |= ASYNC_LOW_LATENCY;
  (void)ioctl(fd, TIOCSSERIAL, &info);
}

class LinuxSerialPort final : public SerialPort {
 public:
  explicit LinuxSerialPort(int fd) : fd_(fd) {}
  ~LinuxSerialPort() override {
    (void)ioctl(fd_, TIOCNXCL);  // the exclusive flag would outlive us while others hold the tty
    close(fd_);
  }

  bool ApplyLineSettings(const LineSettings& settings) override {
    if (!ConfigureTty(fd_, settings)) return false;
    HoldModemLinesInactive(fd_);
    return true;
  }

  bool ApplyTimeouts(const PortTimeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }

  std::optional<size_t> InputQueueLength() override { return QueueLength(TIOCINQ); }
  std::optional<size_t> OutputQueueLength() override { return QueueLength(TIOCOUTQ); }

  std::optional<size_t> Read(std::span<uint8_t> buffer) override {
    const auto deadline =
        DeadlineAfter(timeouts_.readPerByteMs, timeouts_.readConstantMs, buffer.size());
    size_t got = 0;
    while (got < buffer.size()) {
      // Poll first: a reply is rarely there already, and a read that finds nothing costs a call.
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = poll(&pfd, 1, RemainingMs(deadline));
      if (ready == 0) break;  // time-out
      if (ready < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      if ((pfd.revents & POLLIN) == 0) return std::nullopt;  // POLLHUP, POLLERR: line gone
      const ssize_t n = read(fd_, buffer.data() + got, buffer.size() - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n == 0) {
        return std::nullopt;  // readable with no byte: the far end has gone
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::nullopt;  // EIO: adapter pulled or terminal closed
      }
    }
    return got;
  }

  bool Write(std::span<const uint8_t> bytes) override { return Queue(bytes) && Drain(); }

  bool WriteAnswered(std::span<const uint8_t> bytes) override { return Queue(bytes); }

  bool Drain() override {
    while (tcdrain(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  // Hands every byte to the driver within the write time-out.
  bool Queue(std::span<const uint8_t> bytes) {
    const auto deadline =
        DeadlineAfter(timeouts_.writePerByteMs, timeouts_.writeConstantMs, bytes.size());
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      const int waitMs = RemainingMs(deadline);
      if (waitMs == 0) return false;
      pollfd pfd{fd_, POLLOUT, 0};
      const int ready = poll(&pfd, 1, waitMs);
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    }
    return true;
  }

  std::optional<size_t> QueueLength(unsigned long request) const {
    int n = 0;
    if (ioctl(fd_, request, &n) != 0 || n < 0) return std::nullopt;
    return static_cast<size_t>(n);
  }

  int fd_;
  PortTimeouts timeouts_{};
};

}  // namespace

std::string DevicePathForComPort(uint32_t comPort) {
  const std::string name = "TAMRIX_COM" + std::to_string(comPort);
  if (const char* mapped = std::getenv(name.c_str()); mapped != nullptr && *mapped != '\0') {
    return mapped;
  }
  return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::unique_ptr<SerialPort> OpenLinuxSerialDevice(const std::string& path, int& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // The advisory lock holds against every user of this library, root included, which TIOCEXCL
  // alone does not.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
    return nullptr;
  }
  if (isatty(fd) == 0) {
    error = ENOTTY;
    close(fd);
    return nullptr;
  }
  (void)ioctl(fd, TIOCEXCL);
  HoldModemLinesInactive(fd);
  RequestLowLatency(fd);
  error = 0;
  return std::make_unique<LinuxSerialPort>(fd);
}

std::unique_ptr<SerialPort> LinuxSerialPortOpener::Open(uint32_t comPort, int& error) {
  return OpenLinuxSerialDevice(DevicePathForComPort(comPort), error);
}

LinuxSerialPortOpener& TheLinuxSerialPortOpener() {
  static LinuxSerialPortOpener opener;
  return opener;
}

SerialPortOpener& TheSerialPortOpener() { return TheLinuxSerialPortOpener(); }

}  // namespace platform
