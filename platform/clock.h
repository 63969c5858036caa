// Time as the drive code sees it: a millisecond tick that wraps at 32 bits, a sleep, and a
// precise wait. Everything that waits goes through a Clock so that tests can run on virtual time.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since an arbitrary origin; wraps at 2^32. Elapsed times are unsigned differences.
  virtual uint32_t TickMs() = 0;

  // Microseconds on the same clock as TickMs(), as fine as the clock resolves (whole milliseconds
  // unless a clock says better): TickUs() / 1000 and TickMs() agree modulo 2^32. For pacing
  // within a run, such as the simulated drive's serial line; it need not wrap with TickMs().
  virtual uint64_t TickUs() { return uint64_t{TickMs()} * 1000; }

  // Gives up the processor for about `ms` milliseconds.
  virtual void SleepMs(uint32_t ms) = 0;

  // Returns only once `ms` milliseconds have passed on TickMs(), never earlier. The drive's
  // protocol needs this where it waits for the EEPROM; it must not burn a core for it.
  virtual void WaitMs(uint32_t ms) = 0;
};

// The machine's monotonic clock.
class SystemClock final : public Clock {
 public:
  uint32_t TickMs() override;
  uint64_t TickUs() override;
  void SleepMs(uint32_t ms) override;
  void WaitMs(uint32_t ms) override;
};

SystemClock& TheSystemClock();

}  // namespace platform
