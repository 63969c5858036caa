// Every catalogue variable read online from the factory drive and written back with the value
// read: what a commissioning engineer does when restoring a drive by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/simulated_drive.h"
#include "tamrix/catalogue/variable_definition.h"

namespace {

using testing_support::SimulatedDriveTest;

class OnlineSweepTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    standard.signals().SetNoise(0);  // a moving reading would not read back what was written
    OpenLink();
    drive().SetRegister(25, 0x01);  // setup switch S2-1 on: torque units in operating mode 2
    int32_t units = 0;
    ASSERT_EQ(GetModeOnline_Tamrix(&units), 1);
  }
};

TEST_F(OnlineSweepTest, EveryVariableReadsAndWritesBackWhatTheDriveHolds) {
  // What refuses to be written back, and why.
  const std::map<std::string, int32_t> refused = {
      {"SerialNum", 8}, {"VerLW", 8},  // texts, not numbers
      // readings and logs without a value-to-raw rule
      {"AuxFBMitAlrm", 99}, {"FAULTHISPNTR", 99}, {"FaultHistory", 99}, {"HallInp", 99},
      {"HSTemp", 99}, {"IdFB", 99}, {"IFB", 99}, {"VBus", 99},
      {"ExtFaults", 21}, {"HSOT", 21},  // computed from other registers, read only
      {"AuxFBType", 22},  // the factory bits name no feedback type (-1)
      // raw ranges that exclude the value the register holds
      {"EEData", 23},     // 0xFFFF reads as -1, the range is 0-65535
      {"FBDivisor", 23},  // 0 is never a divisor
      {"Model", 23},      // the range 0-7 is narrower than the model numbers
  };
  int checked = 0;
  for (int position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    ASSERT_TRUE(GetVarName_Tamrix(position, name));
    SCOPED_TRACE(name);
    const auto refusal = refused.find(name);
    double value = std::nan("");
    const int32_t read = GetVariableOnline_Tamrix(name, &value);
    if (refusal != refused.end() && refusal->second == 8) {
      EXPECT_EQ(read, 8);
      continue;
    }
    ASSERT_EQ(read, 1);
    EXPECT_TRUE(std::isfinite(value));
    const int32_t write = PutVariableOnline_Tamrix(name, value);
    if (refusal != refused.end()) {
      EXPECT_EQ(write, refusal->second);
      continue;
    }
    ASSERT_EQ(write, 1);
    double again = std::nan("");
    ASSERT_EQ(GetVariableOnline_Tamrix(name, &again), 1);
    EXPECT_EQ(again, value);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(tamrix::kVariableCount - refused.size()));
}

}  // namespace
