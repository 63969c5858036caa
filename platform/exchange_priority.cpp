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
  // Open calls of the caller on this thread, and the nice value read in the outermost one.
  int calls = 0;
  std::optional<int> callersNice;
};

ThreadBoost& ThisThreadsBoost() {
  thread_local ThreadBoost boost;
  return boost;
}

// The caller's nice value: read at the first exchange of a call and kept until the call ends.
std::optional<int> CallersNice(ThreadBoost& boost) {
  if (boost.callersNice) return boost.callersNice;
  const std::optional<int> nice = ThreadNice();
  if (boost.calls > 0) boost.callersNice = nice;
  return nice;
}

}  // namespace

void LinuxExchangePriority::Raise() {
  ThreadBoost& boost = ThisThreadsBoost();
  if (boost.refused) return;
  const std::optional<int> before = CallersNice(boost);
  if (!before) return;
  boost.niceBefore = *before;
  // A thread that runs at -20 already has nothing to gain, and nothing to put back.
  if (*before <= kHighestNice) return;
  boost.raised = SetThreadNice(kHighestNice);
  boost.refused = !boost.raised;
}

void LinuxExchangePriority::Restore() {
  ThreadBoost& boost = ThisThreadsBoost();
  if (!boost.raised) return;
  (void)SetThreadNice(boost.niceBefore);
  boost.raised = false;
}

void LinuxExchangePriority::BeginCall() { ++ThisThreadsBoost().calls; }

void LinuxExchangePriority::EndCall() {
  ThreadBoost& boost = ThisThreadsBoost();
  if (boost.calls == 0 || --boost.calls > 0) return;
  boost.callersNice.reset();
}

LinuxExchangePriority& TheLinuxExchangePriority() {
  static LinuxExchangePriority priority;
  return priority;
}

ExchangePriority& TheExchangePriority() { return TheLinuxExchangePriority(); }

}  // namespace platform
