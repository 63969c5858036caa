// The simulated drive's logic-programming channel on a real pseudo-terminal, in real time: the
// drive follows the client to 115200 baud when it enters ISP mode, answers there, and goes back to
// 19200 baud with the closing byte.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "commtamrix.h"
#include "platform/logic_programming.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace {

namespace isp = platform::logic_programming;
using testing_support::ScopedEnv;
using testing_support::SimProcess;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPort = 8;

class PtyLogicChannelTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args = {}) {
    sim_ = std::make_unique<SimProcess>(std::move(args));
    ASSERT_FALSE(sim_->DevicePath().empty()) << "m7q-sim did not start";
    env_ = std::make_unique<ScopedEnv>("TAMRIX_COM8", sim_->DevicePath().c_str());
    ASSERT_EQ(InitComPort(kPort, 19200), 1);
  }
  void TearDown() override { InitComPort(0, 19200); }

  // The unlock sequence and a command byte, at 19200 baud; then the client follows to 115200.
  void Command(uint32_t command) {
    ASSERT_EQ(PutVarToFPGA(77, isp::kFirstUnlockByte), 1);
    ASSERT_EQ(PutVarToFPGA(77, isp::kSecondUnlockByte), 1);
    ASSERT_EQ(PutVarToFPGA(77, command), 1);
    ASSERT_EQ(ChangeBaudRate(115200), 1);
  }
  // The closing byte, and back to 19200 baud. A pseudo-terminal's drain returns at once and the
  // server looks at the line's rate when it reads, so the byte is given time to be read at the
  // rate it was sent at, as a real port's drain would see to.
  void Close() {
    uint8_t reply = 0;
    ASSERT_EQ(SendISPByte(0, &reply), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ChangeBaudRate(19200), 1);
  }
  void ExpectFramesAt19200() {
    uint32_t model = 0, reserved = 0;
    ASSERT_EQ(GetVarFromFPGA(4, &model, &reserved), 1);
    EXPECT_EQ(model, 0xFAu);
  }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(PtyLogicChannelTest, EraseIsAnsweredAtTheIspRateAndTheClosingByteEndsIt) {
  Start();
  const auto start = Clock::now();
  Command(0x09);
  uint8_t status = 0;
  ASSERT_EQ(GetISPStatus(&status, 20000), 1);
  EXPECT_EQ(status, 2) << "finished";
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500)) << "the erase takes its time";
  Close();
  ExpectFramesAt19200();
}

TEST_F(PtyLogicChannelTest, ProgramReportsBusyThenReadyAtTheIspRate) {
  Start();
  Command(0x03);
  uint8_t status = 0;
  std::vector<uint8_t> statuses;
  while (GetISPStatus(&status, 1000) == 1) statuses.push_back(status);
  EXPECT_EQ(statuses, (std::vector<uint8_t>{4, 4, 1}));
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(ChangeBaudRate(19200), 1);
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 0) << "the drive takes no frames in ISP mode";
}

TEST_F(PtyLogicChannelTest, ASilentChannelStillLeavesIspModeOnTheClosingByte) {
  Start({"--isp-fault", "silent"});
  Command(0x03);
  uint8_t status = 0;
  EXPECT_EQ(GetISPStatus(&status, 500), 0);
  Close();
  ExpectFramesAt19200();
}

}  // namespace
