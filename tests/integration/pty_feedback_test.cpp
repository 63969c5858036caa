// The parameter library's feedback-device exports, as the shared libraries ship them, on a real
// pseudo-terminal against m7q-sim's QRV device, in real time: the waits run on the machine's
// clock, and the line switches to 115200 baud in diagnostics mode and back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/scoped_env.h"
#include "support/sim_process.h"
#include "tamrix.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimProcess;
using Clock = std::chrono::steady_clock;

constexpr int32_t kPort = 7;

class PtyFeedbackTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args) {
    env_.reset();
    sim_.reset();
    sim_ = std::make_unique<SimProcess>(std::move(args));
    ASSERT_FALSE(sim_->DevicePath().empty()) << "m7q-sim did not start";
    env_ = std::make_unique<ScopedEnv>("TAMRIX_COM7", sim_->DevicePath().c_str());
    ASSERT_EQ(UsePort(kPort, 19200, 1, 0, 0, nullptr), 1);
  }
  void TearDown() override { (void)ClosePort(); }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(PtyFeedbackTest, GenerationCheckSwitchesTheLineAndBackInRealTime) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int32_t generation, rateCode, capable;
  };
  const Case cases[] = {
      {"generation 2", {"--qrv-generation", "2"}, 2, 115, 1},
      {"generation 1", {"--qrv-generation", "1"}, 1, 115, 1},
      {"generation 2, fixed rate", {"--qrv-generation", "2", "--qrv-fixed-rate"}, 2, 19, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.args);
    int32_t generation = -1, rateCode = -1, capable = -1;
    const auto start = Clock::now();
    ASSERT_EQ(Check_gen_of_QRV(&generation, &rateCode, &capable), 1);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(2400)) << "1 s in, 1 s out, pauses";
    EXPECT_EQ(generation, c.generation);
    EXPECT_EQ(rateCode, c.rateCode);
    EXPECT_EQ(capable, c.capable);
    double gain = 0;
    ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &gain), 1) << "back at 19200 baud";
    (void)ClosePort();
  }
}

TEST_F(PtyFeedbackTest, MotorDataOfTheDevicesCopyAreShown) {
  Start({"--qrv-generation", "2"});
  ASSERT_EQ(LoadShowData_QRVMDB(), 1);
  char text[TAMRIX_MOTOR_TEXT_SIZE];
  ASSERT_EQ(GetMotorData_QRVMDB("MNum", text), 1);
  EXPECT_STREQ(text, "MQ75-2048-B4");
  ASSERT_EQ(GetMotorData_QRVMDB("MIPeak", text), 1);
  EXPECT_STREQ(text, "8.75000");
  int32_t info[3] = {};
  ASSERT_EQ(Read_QRVFPGA(info), 1);
  EXPECT_EQ(info[2], 4) << "the logic's major version";
}

}  // namespace
