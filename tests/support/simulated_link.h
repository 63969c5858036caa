// A fixture that puts the link library on a simulated drive at COM1, on virtual time, as if the
// library had just been loaded on that machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "platform/exchange_priority.h"
#include "sim/simulated_line.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"

namespace testing_support {

// Records the priority boost, so that tests can tell which waits ran boosted.
class RecordingPriority final : public platform::ExchangePriority {
 public:
  void Raise() override {
    ++raises;
    raised = true;
  }
  void Restore() override { raised = false; }
  int raises = 0;
  bool raised = false;
};

// The virtual clock, noting whether each precise wait ran under the boost.
class ObservedClock final : public platform::Clock {
 public:
  ObservedClock(sim::VirtualClock& clock, RecordingPriority& priority)
      : clock_(clock), priority_(priority) {}
  uint32_t TickMs() override { return clock_.TickMs(); }
  void SleepMs(uint32_t ms) override { clock_.SleepMs(ms); }
  void WaitMs(uint32_t ms) override {
    boostedWaits += priority_.raised ? 1 : 0;
    clock_.WaitMs(ms);
  }
  int boostedWaits = 0;

 private:
  sim::VirtualClock& clock_;
  RecordingPriority& priority_;
};

using Frame = std::pair<uint8_t, uint8_t>;

class SimulatedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ports.Connect(1, line);
    commtamrix::ReloadCommTamrix(commtamrix::Platform{&observed, &ports, &priority});
  }
  void TearDown() override { commtamrix::ReloadCommTamrix(commtamrix::LinuxPlatform()); }

  sim::Drive& drive() { return standard.drive(); }
  sim::Eeprom& eeprom() { return standard.eeprom(); }
  commtamrix::CommTamrix& link() { return commtamrix::TheCommTamrix(); }

  // Opens COM1 at 19200 baud and forgets the frames so far.
  void OpenLink(int32_t baud = 19200) {
    ASSERT_EQ(InitComPort(1, baud), 1);
    drive().ClearFrameLog();
  }

  // The frames the drive received since the log was last cleared.
  std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    for (const auto& f : drive().FrameLog()) frames.emplace_back(f.command, f.data);
    return frames;
  }

  uint32_t NowMs() const { return static_cast<uint32_t>(clock.NowUs() / 1000); }

  sim::VirtualClock clock;
  sim::StandardDrive standard{clock};
  sim::SimulatedLine line{standard.drive(), clock};
  sim::SimulatedPortOpener ports;
  RecordingPriority priority;
  ObservedClock observed{clock, priority};
};

constexpr Frame ReadFrame(uint8_t reg) { return {static_cast<uint8_t>(reg * 2), 0x55}; }
constexpr Frame WriteFrame(uint8_t reg, uint8_t data) {
  return {static_cast<uint8_t>(reg * 2 + 1), data};
}

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testing_support
