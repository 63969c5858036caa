// The in-process drive paced as the wire (StandardDriveOptions::wireTime), on the virtual clock:
// a register exchange costs exactly what the line takes, the logic-programming channel runs at
// its own rate, and without the option every exchange keeps the timing it always had.
//
// The expected times are worked out here from the line itself: 11 bits a character (start, 8
// data, odd parity, stop), two characters out and one back for a register frame, and the drive's
// 0.1 ms between hearing a frame and answering it. The virtual clock counts whole microseconds,
// so each character is rounded up to the next one.
#include <commtamrix.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/logic_programmer.h"
#include "support/programming_channel.h"
#include "support/sim_world.h"

namespace {

using testing_support::SimWorld;

constexpr uint64_t kTurnaroundUs = 100;

uint64_t CharacterUs(uint32_t baud) { return (11 * 1'000'000 + baud - 1) / baud; }

sim::StandardDriveOptions Paced(bool wireTime) {
  sim::StandardDriveOptions options;
  options.wireTime = wireTime;
  return options;
}

// Virtual microseconds that `call` took.
uint64_t Elapsed(SimWorld& world, const std::function<void()>& call) {
  const uint64_t start = world.clock().NowUs();
  call();
  return world.clock().NowUs() - start;
}

TEST(WireTime, ARegisterExchangeCostsThreeCharactersAndTheDrivesTurnaround) {
  uint32_t value = 0;
  uint32_t reserved = 0;
  struct Case {
    const char* what;
    std::function<int32_t()> exchange;
  };
  const Case exchanges[] = {
      {"a read", [&] { return GetVarFromFPGA(30, &value, &reserved); }},
      {"a write", [] { return PutVarToFPGA(20, 0x5A); }},
  };
  for (const uint32_t baud : {19200u, 115200u}) {
    for (const bool wireTime : {true, false}) {
      for (const Case& c : exchanges) {
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(baud) +
                     (wireTime ? " paced as the wire" : " as always"));
        SimWorld world(Paced(wireTime), SimWorld::Load::kLink);
        ASSERT_EQ(world.OpenPort(static_cast<int32_t>(baud)), 1);
        world.drive().SetListeningBaud(baud);
        int32_t status = 0;
        const uint64_t us = Elapsed(world, [&] { status = c.exchange(); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(us, 3 * CharacterUs(baud) + (wireTime ? kTurnaroundUs : 0));
      }
    }
  }
}

// Each byte of the image takes a character at 115200 baud, and a block's acknowledgement comes a
// turnaround and a character after its last byte, on top of the drive's time to program it.
TEST(WireTime, TheLogicProgrammingChannelRunsAtItsOwnRate) {
  SimWorld world(Paced(true), SimWorld::Load::kLink);
  sim::LogicProgrammer& programmer = world.standard().programmer();
  ASSERT_EQ(world.OpenPort(19200), 1);
  ASSERT_TRUE(testing_support::ProgramCommandAnsweredReady());

  constexpr uint32_t kIspBaud = sim::LogicProgrammer::kIspBaud;
  const uint64_t blockUs = Elapsed(world, [] {
    uint8_t reply = 0;
    for (size_t i = 0; i < sim::LogicProgrammer::kPromBlock; ++i) {
      ASSERT_EQ(SendISPByte(0x5A, &reply), 1);
    }
  });
  EXPECT_EQ(blockUs, sim::LogicProgrammer::kPromBlock * CharacterUs(kIspBaud));
  uint8_t status = 0;
  const uint64_t ackUs = Elapsed(world, [&] { ASSERT_EQ(GetISPStatus(&status, 1000), 1); });
  EXPECT_EQ(status, sim::LogicProgrammer::kReady) << "the block is accepted";
  EXPECT_EQ(ackUs, kTurnaroundUs + uint64_t{programmer.options().blockMs} * 1000 +
                       CharacterUs(kIspBaud));
}

}  // namespace
