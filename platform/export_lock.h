// The lock that takes a library's callers one at a time. Each library names its own with a tag
// type of its own, and every export holds it for its whole run: the library's state is one
// process-wide instance, and its operations are sequences of exchanges with the drive that must not
// interleave with another caller's.
//
// Callers take their turns in the order they came (a ticket lock): a thread that loops over the
// exports cannot take the lock back from threads that wait for it, so a caller waits at most one
// export of each thread that was waiting before it. The lock is recursive, because a library runs
// a caller's function on the caller's thread in the middle of an export (the sample hook, the
// progress sink) and that function may call the library again; a thread that already holds the
// lock is not queued. Waiting threads sleep on a condition variable.
//
// The lock lives in the library's own static storage and is never destroyed: an export called
// while the process exits still finds it, and unloading the library takes its memory with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace platform {

class TurnLock {
 public:
  void Acquire() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold(mutex_);
    if (depth_ > 0 && owner_ == self) {
      ++depth_;
      return;
    }
    const uint64_t ticket = nextTicket_++;
    turn_.wait(hold, [&] { return nowServing_ == ticket; });
    owner_ = self;
    depth_ = 1;
  }

  void Release() {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (--depth_ > 0) return;
    owner_ = std::thread::id();
    ++nowServing_;
    // Every waiter wakes and the one whose ticket is served goes on; the others sleep again.
    turn_.notify_all();
  }

  // Callers that have drawn a ticket and wait for their turn.
  uint64_t Waiting() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return nextTicket_ - nowServing_ - (depth_ > 0 ? 1 : 0);
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t nextTicket_ = 0;
  uint64_t nowServing_ = 0;
  std::thread::id owner_;
  int depth_ = 0;
};

template <typename Library>
class ExportLock {
 public:
  ExportLock() { Lock().Acquire(); }
  ~ExportLock() { Lock().Release(); }
  ExportLock(const ExportLock&) = delete;
  ExportLock& operator=(const ExportLock&) = delete;

  // The library's lock itself, for a test that watches callers queue.
  static TurnLock& Lock() {
    alignas(TurnLock) static unsigned char storage[sizeof(TurnLock)];
    static TurnLock* const lock = new (storage) TurnLock;
    return *lock;
  }
};

}  // namespace platform
