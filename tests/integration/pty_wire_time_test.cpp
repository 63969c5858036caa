// m7q-sim --wire-time on a real pseudo-terminal, in real time: no reply comes sooner than a real
// line could carry the frame and its answer. Only the least time is checked; how close the pace
// comes to the wire is the benchmark's to measure.
//
// The least times are worked out here from the line: 11 bits a character (start, 8 data, odd
// parity, stop), two characters out and one back for a register frame, and the drive's 0.1 ms
// between hearing the frame and answering it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "commtamrix.h"
#include "sim/logic_programmer.h"
#include "support/programming_channel.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimProcess;
using Clock = std::chrono::steady_clock;
using Us = std::chrono::duration<double, std::micro>;

constexpr uint32_t kPort = 7;
constexpr double kTurnaroundUs = 100;

double CharacterUs(double baud) { return 11 * 1e6 / baud; }

class PtyWireTimeTest : public ::testing::Test {
 protected:
  // A simulator of its own at `baud`, the link open on it.
  void Start(int32_t baud) {
    InitComPort(0, 19200);
    env_.reset();
    sim_ = std::make_unique<SimProcess>(
        std::vector<std::string>{"--wire-time", "--baud", std::to_string(baud)});
    ASSERT_FALSE(sim_->DevicePath().empty()) << "m7q-sim did not start";
    env_ = std::make_unique<ScopedEnv>("TAMRIX_COM7", sim_->DevicePath().c_str());
    ASSERT_EQ(InitComPort(kPort, baud), 1);
  }
  void TearDown() override { InitComPort(0, 19200); }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(PtyWireTimeTest, ARegisterReadTakesAtLeastItsThreeCharactersAndTheTurnaround) {
  for (const int32_t baud : {19200, 115200}) {
    SCOPED_TRACE(baud);
    ASSERT_NO_FATAL_FAILURE(Start(baud));
    const double leastUs = 3 * CharacterUs(baud) + kTurnaroundUs;
    for (int i = 0; i < 20; ++i) {
      uint32_t value = 0;
      uint32_t reserved = 0;
      const Clock::time_point start = Clock::now();
      ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
      EXPECT_GE(Us(Clock::now() - start).count(), leastUs) << "exchange " << i;
    }
  }
}

// The image's bytes go at the logic-programming channel's 115200 baud, however fast the client
// writes them, and a block is acknowledged only after its last byte has arrived and the drive has
// programmed it.
TEST_F(PtyWireTimeTest, ABlockOfTheLogicImageTakesAtLeastItsBytesAtTheChannelsRate) {
  ASSERT_NO_FATAL_FAILURE(Start(19200));
  ASSERT_TRUE(testing_support::ProgramCommandAnsweredReady());

  constexpr uint32_t kIspBaud = sim::LogicProgrammer::kIspBaud;
  const Clock::time_point start = Clock::now();
  uint8_t reply = 0;
  for (size_t i = 0; i < sim::LogicProgrammer::kPromBlock; ++i) {
    ASSERT_EQ(SendISPByte(0x5A, &reply), 1);
  }
  uint8_t status = 0;
  ASSERT_EQ(GetISPStatus(&status, 1000), 1);
  const double us = Us(Clock::now() - start).count();
  EXPECT_EQ(status, sim::LogicProgrammer::kReady) << "the block is accepted";
  const double blockMs = sim::LogicProgrammerOptions{}.blockMs;
  EXPECT_GE(us, (sim::LogicProgrammer::kPromBlock + 1) * CharacterUs(kIspBaud) + kTurnaroundUs +
                    blockMs * 1000);
}

}  // namespace
