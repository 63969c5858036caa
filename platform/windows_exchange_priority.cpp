#include "platform/windows_exchange_priority.h"

#include <windows.h>

#include <mutex>

namespace platform {
namespace {

// The process's priority class, raised while any thread is in an exchange.
struct ProcessBoost {
  std::mutex mutex;
  int threadsInExchange = 0;
  bool raised = false;
  DWORD classBefore = 0;
};

// Never destroyed, so that an exchange while the process exits still finds it.
ProcessBoost& TheProcessBoost() {
  static auto* boost = new ProcessBoost;
  return *boost;
}

// The calling thread's boost. Depth counts raises not yet restored, so that only the outermost of
// nested ones saves and puts back the thread's priority.
struct ThreadBoost {
  int depth = 0;
  bool raised = false;
  int priorityBefore = 0;
};

ThreadBoost& ThisThreadsBoost() {
  thread_local ThreadBoost boost;
  return boost;
}

void RaiseProcess() {
  ProcessBoost& process = TheProcessBoost();
  const std::lock_guard<std::mutex> hold(process.mutex);
  if (process.threadsInExchange++ > 0) return;
  // A class that cannot be read could not be put back: the process then stays as it is.
  const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
  process.raised = priorityClass != 0;
  if (!process.raised) return;
  process.classBefore = priorityClass;
  (void)SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
}

void RestoreProcess() {
  ProcessBoost& process = TheProcessBoost();
  const std::lock_guard<std::mutex> hold(process.mutex);
  if (--process.threadsInExchange > 0 || !process.raised) return;
  (void)SetPriorityClass(GetCurrentProcess(), process.classBefore);
  process.raised = false;
}

}  // namespace

void WindowsExchangePriority::Raise() {
  ThreadBoost& thread = ThisThreadsBoost();
  if (thread.depth++ > 0) return;
  RaiseProcess();
  // A priority that cannot be read could not be put back: the thread then runs unboosted.
  const int priority = GetThreadPriority(GetCurrentThread());
  thread.raised = priority != THREAD_PRIORITY_ERROR_RETURN;
  if (!thread.raised) return;
  thread.priorityBefore = priority;
  (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void WindowsExchangePriority::Restore() {
  ThreadBoost& thread = ThisThreadsBoost();
  if (thread.depth == 0 || --thread.depth > 0) return;
  if (thread.raised) (void)SetThreadPriority(GetCurrentThread(), thread.priorityBefore);
  thread.raised = false;
  RestoreProcess();
}

ExchangePriority& TheExchangePriority() {
  static WindowsExchangePriority priority;
  return priority;
}

}  // namespace platform
