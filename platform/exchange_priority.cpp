#include "platform/exchange_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kHighestNice = -20;
constexpr int kNormalNice = 0;

// On Linux a nice value belongs to a thread; PRIO_PROCESS with a thread id addresses just that one.
bool SetThreadNice(int nice) {
  thread_local const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, tid, nice) == 0;
}

}  // namespace

void LinuxExchangePriority::Raise() {
  if (refused_) return;
  raised_ = SetThreadNice(kHighestNice);
  refused_ = !raised_;
}

void LinuxExchangePriority::Restore() {
  if (!raised_) return;
  (void)SetThreadNice(kNormalNice);
  raised_ = false;
}

LinuxExchangePriority& TheLinuxExchangePriority() {
  static LinuxExchangePriority priority;
  return priority;
}

}  // namespace platform
