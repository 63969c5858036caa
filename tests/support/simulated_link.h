// A fixture that puts the link library on a simulated drive at COM1, on virtual time, as if the
// library had just been loaded on that machine: the simulated world, loaded in SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "sim/simulated_line.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"
#include "support/scoped_env.h"
#include "support/sim_world.h"

namespace testing_support {

using Frame = std::pair<uint8_t, uint8_t>;

class SimulatedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { world.LoadLink(); }
  void TearDown() override { world.Unload(); }

  sim::Drive& drive() { return standard.drive(); }
  sim::Eeprom& eeprom() { return standard.eeprom(); }
  commtamrix::CommTamrix& link() { return commtamrix::TheCommTamrix(); }

  // Opens COM1 at 19200 baud and forgets the frames so far.
  void OpenLink(int32_t baud = 19200) {
    ASSERT_EQ(world.OpenPort(baud), 1);
    drive().ClearFrameLog();
  }

  // The frames the drive received since the log was last cleared.
  std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    for (const auto& f : drive().FrameLog()) frames.emplace_back(f.command, f.data);
    return frames;
  }

  uint32_t NowMs() const { return static_cast<uint32_t>(world.NowMs()); }

  // Loaded in SetUp, so that a test's own set-up can come first.
  SimWorld world{{}, SimWorld::Load::kNothing};
  sim::VirtualClock& clock = world.clock();
  sim::StandardDrive& standard = world.standard();
  sim::SimulatedLine& line = world.line();
  sim::SimulatedPortOpener& ports = world.ports();
  NoPriority& priority = world.priority();
  ObservedClock& observed = world.observedClock();
};

constexpr Frame ReadFrame(uint8_t reg) { return {static_cast<uint8_t>(reg * 2), 0x55}; }
constexpr Frame WriteFrame(uint8_t reg, uint8_t data) {
  return {static_cast<uint8_t>(reg * 2 + 1), data};
}

}  // namespace testing_support
