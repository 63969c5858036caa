#include "harness/simulated_drive.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "platform/exchange_priority.h"

namespace fuzz {
namespace {

// Exchanges run at whatever priority the fuzzer has.
class NoPriority final : public platform::ExchangePriority {
 public:
  void Raise() override {}
  void Restore() override {}
};

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

SimulatedDrive& SimulatedDrive::Instance() {
  static SimulatedDrive drive;
  return drive;
}

SimulatedDrive::SimulatedDrive() {
  static NoPriority priority;
  ports_.Connect(1, line_);
  commtamrix::ReloadCommTamrix(commtamrix::Platform{&clock_, &ports_, &priority});
  if (InitComPort(1, 19200) != 1) Fail("opening the simulated drive's COM1");
}

tamrix::TamrixLibrary& SimulatedDrive::Fresh(uint8_t logicVersion) {
  standard_.logic().SetVersion(logicVersion & 0x0F);
  // The drive keeps a log of every frame; an input's frames are of no interest to the next.
  standard_.drive().ClearFrameLog();
  tamrix::ReloadLibrary(clock_);
  return tamrix::Library();
}

MemoryFile::MemoryFile() {
  fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) Fail("memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) close(fd_);
}

void MemoryFile::Set(const uint8_t* data, size_t size) {
  if (ftruncate(fd_, 0) != 0) Fail("ftruncate");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) Fail("pwrite");
    done += static_cast<size_t>(n);
  }
}

}  // namespace fuzz
