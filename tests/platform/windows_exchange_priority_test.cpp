// The priority boost of an exchange on Windows: raised for the exchange, and afterwards the
// priorities the caller had, whatever they were.
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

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

// Two threads exchange at once, their exchanges overlapping: each thread gets its own priority
// back, and the process keeps the boosted class until the last exchange has ended.
TEST(WindowsExchangePriorityTest, OverlappingExchangesOnTwoThreadsEachRestoreTheirOwn) {
  const CallersPriorities process(BELOW_NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL);
  platform::WindowsExchangePriority priority;
  const auto boosted = [] {
    const DWORD now = GetPriorityClass(GetCurrentProcess());
    return now == REALTIME_PRIORITY_CLASS || now == HIGH_PRIORITY_CLASS;
  };
  // The order of the steps: first raises, second raises, first restores, second restores.
  std::promise<void> firstRaised, secondRaised, firstRestored;
  std::promise<int> firstAfter;
  std::thread first([&] {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    priority.Raise();
    firstRaised.set_value();
    secondRaised.get_future().wait();
    priority.Restore();
    firstAfter.set_value(GetThreadPriority(GetCurrentThread()));
    firstRestored.set_value();
  });
  firstRaised.get_future().wait();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  priority.Raise();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  secondRaised.set_value();
  firstRestored.get_future().wait();
  EXPECT_EQ(firstAfter.get_future().get(), THREAD_PRIORITY_LOWEST) << "the first thread's own";
  EXPECT_TRUE(boosted()) << "the second thread is still in its exchange";
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  priority.Restore();
  first.join();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
}

// A restore without a raise changes nothing, and one of two nested raises keeps the boost.
TEST(WindowsExchangePriorityTest, NestedAndUnpairedCallsKeepTheCallersPriorities) {
  const CallersPriorities caller(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_BELOW_NORMAL);
  platform::WindowsExchangePriority priority;
  priority.Restore();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  priority.Raise();
  priority.Raise();
  priority.Restore();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
  priority.Restore();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

// Within one call of the library the thread priority the caller has at its first exchange is put
// back after every exchange; the next call takes the one the caller has then. A thread that is
// time-critical already stays so, and the class is the caller's again after each exchange.
TEST(WindowsExchangePriorityTest, EachCallPutsBackThePriorityTheCallerHasThen) {
  const CallersPriorities caller(NORMAL_PRIORITY_CLASS, THREAD_PRIORITY_NORMAL);
  platform::WindowsExchangePriority priority;
  for (const int threadPriority : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_HIGHEST,
                                   THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_LOWEST}) {
    SCOPED_TRACE(threadPriority);
    ASSERT_NE(SetThreadPriority(GetCurrentThread(), threadPriority), FALSE);
    const platform::PriorityCall call(priority);
    for (int exchange = 0; exchange < 3; ++exchange) {
      {
        const platform::BoostedExchange boost(priority);
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
      }
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), threadPriority);
      EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    }
  }
}

}  // namespace
