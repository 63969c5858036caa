// The test programs' main on Windows. GoogleTest keeps per-thread state there through a watcher
// thread for each thread that uses it (any SCOPED_TRACE does), which ends only when the thread it
// watches has ended; and Wine now and then crashes in a process's exit while such a watcher still
// waits. So the tests run on a thread of their own, and the process ends once that thread and its
// watcher are gone.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}

}  // namespace

int main(int argc, char** argv) {
  int result = 1;
  std::thread tests([&] {
    testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  });
  tests.join();
  constexpr int kWatcherWaits = 200;  // of 10 ms each
  for (int i = 0; i < kWatcherWaits && ThreadsOfThisProcess() > 1; ++i) Sleep(10);
  return result;
}
