// The priority boost of an exchange on Windows: raised for the exchange, and afterwards the
// priorities the caller had, whatever they were.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows_exchange_priority.h"

namespace {

// Puts the process and this thread at the given priorities for the test, and back afterwards.
class CallersPriorities {
 public:
  CallersPriorities(DWORD priorityClass, int threadPriority)
      : classBefore_(GetPriorityClass(GetCurrentProcess())),
        threadBefore_(GetThreadPriority(GetCurrentThread())) {
    SetPriorityClass(GetCurrentProcess(), priorityClass);
    SetThreadPriority(GetCurrentThread(), threadPriority);
  }
  ~CallersPriorities() {
    SetThreadPriority(GetCurrentThread(), threadBefore_);
    SetPriorityClass(GetCurrentProcess(), classBefore_);
  }
  CallersPriorities(const CallersPriorities&) = delete;
  CallersPriorities& operator=(const CallersPriorities&) = delete;

 private:
  DWORD classBefore_;
  int threadBefore_;
};

TEST(WindowsExchangePriorityTest, AnExchangeRunsBoostedAndLeavesTheCallersPriorities) {
  const struct {
    DWORD priorityClass;
    int threadPriority;
  } callers[] = {
      {NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL},
      {BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_LOWEST},
      {HIGH_PRIORITY_CLASS, THREAD_PRIORITY_ABOVE_NORMAL},
  };
  platform::WindowsExchangePriority priority;
  for (const auto& caller : callers) {
    SCOPED_TRACE(caller.priorityClass);
    const CallersPriorities set(caller.priorityClass, caller.threadPriority);
    ASSERT_EQ(GetPriorityClass(GetCurrentProcess()), caller.priorityClass);
    {
      const platform::BoostedExchange exchange(priority);
      // Without the privilege for the real-time class the system grants the high class.
      const DWORD boosted = GetPriorityClass(GetCurrentProcess());
      EXPECT_TRUE(boosted == REALTIME_PRIORITY_CLASS || boosted == HIGH_PRIORITY_CLASS) << boosted;
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    }
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), caller.priorityClass);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), caller.threadPriority);
  }
}

}  // namespace
