#include "platform/exchange_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace platform {
namespace {

constexpr int kHighestNice = -20;

// On Linux a nice value belongs to a thread; PRIO_PROCESS with a thread id addresses just that one.
id_t ThisThread() {
  thread_local const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  return tid;
}

// -1 is both a nice value and getpriority's error return; only errno tells them apart. The
// caller's errno is left as it was, as an exchange that does not fail leaves it.
std::optional<int> ThreadNice() {
  const int callersErrno = errno;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, ThisThread());
  const bool failed = nice == -1 && errno != 0;
  errno = callersErrno;
  if (failed) return std::nullopt;
  return nice;
}

bool SetThreadNice(int nice) { return setpriority(PRIO_PROCESS, ThisThread(), nice) == 0; }

// The boost of the calling thread: each thread raises and restores its own nice value.
struct ThreadBoost {
  bool refused = false;
  bool raised = false;
  int niceBefore = 0;
};

ThreadBoost& ThisThreadsBoost() {
  thread_local ThreadBoost boost;
  return boost;
}

}  // namespace

void LinuxExchangePriority::Raise() {
  ThreadBoost& boost = ThisThreadsBoost();
  if (boost.refused) return;
  const std::optional<int> before = ThreadNice();
  if (!before) return;
  boost.niceBefore = *before;
  boost.raised = SetThreadNice(kHighestNice);
  boost.refused = !boost.raised;
}

void LinuxExchangePriority::Restore() {
  ThreadBoost& boost = ThisThreadsBoost();
  if (!boost.raised) return;
  (void)SetThreadNice(boost.niceBefore);
  boost.raised = false;
}

LinuxExchangePriority& TheLinuxExchangePriority() {
  static LinuxExchangePriority priority;
  return priority;
}

ExchangePriority& TheExchangePriority() { return TheLinuxExchangePriority(); }

}  // namespace platform
