#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

constexpr int64_t kNsPerUs = 1'000;
constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerS = 1'000'000'000;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * kNsPerS + ts.tv_nsec;
}

// Sleeps until an absolute point on the monotonic clock; signals do not shorten it.
void SleepUntilNs(int64_t targetNs) {
  timespec target{};
  target.tv_sec = static_cast<time_t>(targetNs / kNsPerS);
  target.tv_nsec = static_cast<long>(targetNs % kNsPerS);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
  }
}

}  // namespace

uint32_t SystemClock::TickMs() { return static_cast<uint32_t>(MonotonicNs() / kNsPerMs); }

uint64_t SystemClock::TickUs() { return static_cast<uint64_t>(MonotonicNs() / kNsPerUs); }

void SystemClock::SleepMs(uint32_t ms) { SleepUntilNs(MonotonicNs() + int64_t{ms} * kNsPerMs); }

// An absolute sleep on the same clock as TickMs() ends at or after start + ms, so the tick
// difference is at least ms; the kernel's timer slack only ever makes it later.
void SystemClock::WaitMs(uint32_t ms) { SleepMs(ms); }

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace platform
