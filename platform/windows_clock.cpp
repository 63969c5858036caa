// The system's multimedia tick, a millisecond counter that wraps at 32 bits like the drive code's
// own ticks, and Sleep.
#include <windows.h>
#include <mmsystem.h>

#include "platform/clock.h"

namespace platform {

uint32_t SystemClock::TickMs() { return timeGetTime(); }

// The multimedia tick counts whole milliseconds.
uint64_t SystemClock::TickUs() { return uint64_t{TickMs()} * 1000; }

void SystemClock::SleepMs(uint32_t ms) { Sleep(ms); }

// Sleep counts in scheduler quanta that need not line up with the tick: a sleep can end a little
// before the tick has advanced by `ms`. The remainder is slept off a millisecond at a time.
void SystemClock::WaitMs(uint32_t ms) {
  const uint32_t start = TickMs();
  Sleep(ms);
  while (TickMs() - start < ms) Sleep(1);
}

SystemClock& TheSystemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace platform
