#include "harness/simulated_drive.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

testing_support::SimWorld& SimulatedDrive() {
  // Never destroyed: putting the libraries back at exit would run after their own statics.
  static testing_support::SimWorld* const world = [] {
    auto* made = new testing_support::SimWorld({}, testing_support::SimWorld::Load::kLink);
    if (made->OpenPort(19200) != 1) Fail("opening the simulated drive's COM1");
    return made;
  }();
  return *world;
}

tamrix::TamrixLibrary& FreshLibrary(uint8_t logicVersion) {
  testing_support::SimWorld& world = SimulatedDrive();
  world.standard().logic().SetVersion(logicVersion & 0x0F);
  // The simulator records every frame and byte; an input's traffic is of no interest to the next.
  world.ForgetTraffic();
  world.LoadLibrary();
  return world.library();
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
