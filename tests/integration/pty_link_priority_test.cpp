// The priority boost of the link library watched from outside: a second thread samples the nice
// value of a thread that reads EEPROM words from m7q-sim on a real pseudo-terminal, in real time.
// Each word read is two register writes, a 6 ms pause and two register reads; the caller sleeps
// 2 ms between reads. The boost must show inside the exchanges only: never while the caller is
// outside the library, never across the pause.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "commtamrix.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimProcess;

constexpr uint32_t kPort = 7;
constexpr int kCallersNice = 3;
constexpr int kBoostedNice = -20;
constexpr int kWordReads = 30;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

id_t OwnThread() { return static_cast<id_t>(syscall(SYS_gettid)); }

// One reading of the caller's nice value, taken somewhere between the two times.
struct Sample {
  int64_t fromNs;
  int64_t toNs;
  int nice;
};

// One library call as the caller timed it from outside.
struct Call {
  int64_t startNs;
  int64_t endNs;
};

TEST(PtyLinkPriority, TheBoostShowsInsideExchangesOnly) {
  bool privileged = false;
  std::thread([&] { privileged = setpriority(PRIO_PROCESS, OwnThread(), kBoostedNice) == 0; })
      .join();
  if (!privileged) GTEST_SKIP() << "raising a thread to nice -20 needs root or CAP_SYS_NICE";
  SimProcess sim({});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const ScopedEnv env("TAMRIX_COM7", sim.DevicePath().c_str());
  ASSERT_EQ(InitComPort(kPort, 19200), 1);

  std::atomic<id_t> callerThread{0};
  std::atomic<bool> done{false};
  std::vector<Call> calls;
  std::vector<int32_t> statuses;
  int niceAfter = 0;
  std::thread caller([&] {
    if (setpriority(PRIO_PROCESS, OwnThread(), kCallersNice) != 0) {
      done = true;
      return;
    }
    callerThread = OwnThread();
    for (int i = 0; i < kWordReads; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      uint32_t fpga = 0, data = 0;
      const int64_t start = NowNs();
      statuses.push_back(GetVarFromEEPROM(static_cast<uint32_t>(i), &fpga, &data));
      calls.push_back({start, NowNs()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    errno = 0;
    niceAfter = getpriority(PRIO_PROCESS, OwnThread());
    done = true;
  });
  std::vector<Sample> samples;
  samples.reserve(1 << 22);
  while (callerThread == 0 && !done) std::this_thread::yield();
  const id_t watched = callerThread;
  while (!done && watched != 0 && samples.size() < samples.capacity()) {
    const int64_t from = NowNs();
    const int nice = getpriority(PRIO_PROCESS, watched);
    samples.push_back({from, NowNs(), nice});
  }
  caller.join();
  ASSERT_NE(watched, 0) << "the caller could not set its nice value";
  EXPECT_EQ(statuses, std::vector<int32_t>(kWordReads, 1));
  EXPECT_EQ(niceAfter, kCallersNice);

  // Outside the library the caller runs at its own nice value.
  size_t outside = 0;
  for (size_t c = 0; c + 1 < calls.size(); ++c) {
    for (const Sample& s : samples) {
      if (s.fromNs <= calls[c].endNs || s.toNs >= calls[c + 1].startNs) continue;
      ++outside;
      ASSERT_EQ(s.nice, kCallersNice) << "between calls " << c << " and " << c + 1;
    }
  }
  EXPECT_GT(outside, 0u) << "no sample fell between two calls";

  // Inside, the pause between a word's writes and its reads runs at the caller's nice value too.
  // Wherever the sampler saw the boost both before and after the pause (raised samples 3 ms or
  // more apart in one call) and watched throughout (no two samples more than 1 ms apart), it saw
  // the caller's own value between them. A boost as wide as the call would show nothing else.
  size_t raised = 0;
  size_t watchedPauses = 0;
  for (size_t c = 0; c < calls.size(); ++c) {
    std::vector<const Sample*> inside;
    for (const Sample& s : samples) {
      if (s.fromNs < calls[c].startNs || s.toNs > calls[c].endNs) continue;
      ASSERT_TRUE(s.nice == kCallersNice || s.nice == kBoostedNice) << s.nice;
      inside.push_back(&s);
      if (s.nice == kBoostedNice) ++raised;
    }
    const auto isRaised = [](const Sample* s) { return s->nice == kBoostedNice; };
    const auto first = std::find_if(inside.begin(), inside.end(), isRaised);
    const auto last = std::find_if(inside.rbegin(), inside.rend(), isRaised);
    if (first == inside.end() || (*last)->fromNs - (*first)->toNs < 3'000'000) continue;
    bool throughout = true;
    size_t unraised = 0;
    for (auto s = first + 1; s != last.base(); ++s) {
      throughout = throughout && (*s)->fromNs - (*(s - 1))->toNs <= 1'000'000;
      if (!isRaised(*s)) ++unraised;
    }
    if (!throughout) continue;
    ++watchedPauses;
    EXPECT_GT(unraised, 0u) << "call " << c << " stayed boosted across its pause";
  }
  EXPECT_GT(raised, 0u) << "the boost was never seen";
  EXPECT_GT(watchedPauses, 0u) << "the sampler saw no pause between two boosts throughout";
}

}  // namespace
