// A simulated drive served on its own pseudo-terminal by a thread of this process, for the
// benchmarks that go through a real tty.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "sim/pty_server.h"
#include "sim/standard_drive.h"

namespace bench {

// A factory-fresh drive served on its own pseudo-terminal by a thread of this process. Faults
// are injected before Start(); after that only the server thread touches the drive.
class ServedDrive {
 public:
  explicit ServedDrive(sim::StandardDriveOptions options = {})
      : standard_(platform::TheSystemClock(), options), server_(standard_.drive()) {}
  ~ServedDrive() { Stop(); }
  ServedDrive(const ServedDrive&) = delete;
  ServedDrive& operator=(const ServedDrive&) = delete;

  sim::Drive& drive() { return standard_.drive(); }
  const std::string& Path() const { return server_.DevicePath(); }

  bool Start(std::string& error) {
    if (!server_.Open(error)) return false;
    if (pipe2(stop_, O_CLOEXEC) != 0) {
      error = std::string("cannot create a pipe: ") + std::strerror(errno);
      return false;
    }
    thread_ = std::thread([this] { server_.Run(stop_[0]); });
    return true;
  }

  void Stop() {
    if (thread_.joinable()) {
      const char byte = 0;
      (void)!write(stop_[1], &byte, 1);
      thread_.join();
    }
    for (int& fd : stop_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

 private:
  sim::StandardDrive standard_;
  sim::PtyServer server_;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace bench
