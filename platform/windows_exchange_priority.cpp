#include "platform/windows_exchange_priority.h"

#include <windows.h>

namespace platform {

void WindowsExchangePriority::Raise() {
  // A priority that cannot be read could not be put back: the exchange then runs unboosted.
  const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
  const int threadPriority = GetThreadPriority(GetCurrentThread());
  if (priorityClass == 0 || threadPriority == THREAD_PRIORITY_ERROR_RETURN) return;
  classBefore_ = priorityClass;
  threadBefore_ = threadPriority;
  raised_ = true;
  (void)SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void WindowsExchangePriority::Restore() {
  if (!raised_) return;
  (void)SetThreadPriority(GetCurrentThread(), threadBefore_);
  (void)SetPriorityClass(GetCurrentProcess(), classBefore_);
  raised_ = false;
}

ExchangePriority& TheExchangePriority() {
  static WindowsExchangePriority priority;
  return priority;
}

}  // namespace platform
