// The lock that takes a library's callers one at a time. Each library names its own with a tag
// type of its own, and every export holds it for its whole run: the library's state is one
// process-wide instance, and its operations are sequences of exchanges with the drive that must not
// interleave with another caller's. The lock is recursive, because a library may run a caller's
// function on the caller's thread in the middle of an export (a hook or a progress sink) and that
// function may call the library again. The mutex is never destroyed, so that an export called
// while the process exits still finds it.
#pragma once

#include <mutex>

namespace platform {

template <typename Library>
class ExportLock {
 public:
  ExportLock() : hold_(Mutex()) {}
  ExportLock(const ExportLock&) = delete;
  ExportLock& operator=(const ExportLock&) = delete;

 private:
  static std::recursive_mutex& Mutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
  }
  std::lock_guard<std::recursive_mutex> hold_;
};

}  // namespace platform
