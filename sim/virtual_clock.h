// Virtual time for the in-process drive: sleeping and waiting advance it at once, so a test that
// lets a 6-second time-out run out costs nothing. Microsecond resolution, so wire time adds up.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace sim {

class VirtualClock final : public platform::Clock {
 public:
  explicit VirtualClock(uint64_t startUs = 0) : nowUs_(startUs) {}

  uint32_t TickMs() override { return static_cast<uint32_t>(nowUs_ / 1000); }
  uint64_t TickUs() override { return nowUs_; }
  void SleepMs(uint32_t ms) override { AdvanceUs(uint64_t{ms} * 1000); }
  void WaitMs(uint32_t ms) override {
    waitedMs_ += ms;
    SleepMs(ms);
  }

  uint64_t NowUs() const { return nowUs_; }
  void AdvanceUs(uint64_t us) { nowUs_ += us; }
  void AdvanceToUs(uint64_t us) {
    if (us > nowUs_) nowUs_ = us;
  }
  // Total time spent in precise waits (the protocol's fixed pauses), for checking them.
  uint64_t WaitedMs() const { return waitedMs_; }

 private:
  uint64_t nowUs_;
  uint64_t waitedMs_ = 0;
};

}  // namespace sim
