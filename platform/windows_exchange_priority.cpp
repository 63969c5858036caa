#include "platform/windows_exchange_priority.h"

#include <windows.h>

#include <mutex>
#include <optional>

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
  // Open calls of the caller on this thread, and the thread priority read in the outermost one.
  int calls = 0;
  std::optional<int> callersPriority;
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
  // A process that runs in the real-time class already has nothing to gain or to put back.
  process.raised = priorityClass != 0 && priorityClass != REALTIME_PRIORITY_CLASS;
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

// The caller's thread priority: read at the first exchange of a call and kept until the call
// ends. The process's class is read at every exchange: the caller's other threads may change it
// while this one is inside the library.
int CallersThreadPriority(ThreadBoost& thread) {
  if (thread.callersPriority) return *thread.callersPriority;
  const int priority = GetThreadPriority(GetCurrentThread());
  if (thread.calls > 0 && priority != THREAD_PRIORITY_ERROR_RETURN) {
    thread.callersPriority = priority;
  }
  return priority;
}

}  // namespace

void WindowsExchangePriority::Raise() {
  ThreadBoost& thread = ThisThreadsBoost();
  if (thread.depth++ > 0) return;
  RaiseProcess();
  // A priority that cannot be read could not be put back: the thread then runs unboosted. One
  // that is time-critical already has nothing to gain.
  const int priority = CallersThreadPriority(thread);
  thread.raised =
      priority != THREAD_PRIORITY_ERROR_RETURN && priority != THREAD_PRIORITY_TIME_CRITICAL;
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

void WindowsExchangePriority::BeginCall() { ++ThisThreadsBoost().calls; }

void WindowsExchangePriority::EndCall() {
  ThreadBoost& thread = ThisThreadsBoost();
  if (thread.calls == 0 || --thread.calls > 0) return;
  thread.callersPriority.reset();
}

ExchangePriority& TheExchangePriority() {
  static WindowsExchangePriority priority;
  return priority;
}

}  // namespace platform
