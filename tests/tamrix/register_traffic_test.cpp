// The exact register traffic of representative operations: a scaled variable, a composite, the
// command gain over the PWM pair, a current limit under old and new logic, DeadBand's width from
// the logic version byte, the properties of a current limit and a parameter file read. Each frame
// is written R<register> for a read and W<register>=<data in hex> for a write, in the order the
// drive received them. These pin what a real drive would see, so that a change of the code behind
// the variables cannot change the line's traffic unnoticed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "support/simulated_drive.h"

namespace {

using testing_support::SimulatedDriveTest;

class RegisterTrafficTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }

  // The frames `operation` sent, rendered one by one, and the status it gave.
  std::string TrafficOf(const std::function<int32_t()>& operation, int32_t expectedStatus = 1) {
    drive().ClearFrameLog();
    EXPECT_EQ(operation(), expectedStatus);
    std::string text;
    for (const auto& f : drive().FrameLog()) {
      char step[16];
      if (f.IsWrite()) {
        std::snprintf(step, sizeof step, "W%d=%02X", f.Register(), f.data);
      } else {
        std::snprintf(step, sizeof step, "R%d", f.Register());
      }
      if (!text.empty()) text += ' ';
      text += step;
    }
    return text;
  }
  std::string ReadOf(const char* name) {
    return TrafficOf([name] {
      double value = 0.0;
      return GetVariableOnline_Tamrix(name, &value);
    });
  }
  std::string WriteOf(const char* name, double value, int32_t expectedStatus = 1) {
    return TrafficOf([name, value] { return PutVariableOnline_Tamrix(name, value); },
                     expectedStatus);
  }
};

TEST_F(RegisterTrafficTest, ScaledVariableReadAndWrite) {
  // KVP's register 16 is read twice to confirm it; its gain format follows the logic version in
  // register 30. A write converts first, then changes the register and reads it back.
  EXPECT_EQ(ReadOf("KVP"), "R16 R16 R30 R30");
  EXPECT_EQ(WriteOf("KVP", 0.05), "R30 R30 R16 W16=94 R16");
}

TEST_F(RegisterTrafficTest, CompositeVariablesReadAndWrite) {
  // AuxFBType: five bits of register 121, one at a time. CmdGain: the PWM pair (registers 5-8)
  // and the command source (1). ExtFaults and HSOT: status registers, sampled once.
  EXPECT_EQ(ReadOf("AuxFBType"), "R121 R121 R121 R121 R121 R121 R121 R121 R121 R121");
  EXPECT_EQ(WriteOf("AuxFBType", 4), "R121 W121=80 R121 R121 W121=88 R121 R121 W121=8A R121 R121 W121=8E R121 R121 W121=8F R121");
  EXPECT_EQ(ReadOf("CmdGain"), "R6 R5 R6 R5 R8 R7 R8 R7 R1 R1");
  EXPECT_EQ(WriteOf("CmdGain", 0.5), "R6 R5 R6 R5 R8 R7 R8 R7 R1 R1 R5 W5=85 W6=F2 R7 W7=7B W8=0D R8 R7");
  EXPECT_EQ(ReadOf("ExtFaults"), "R63 R67");
  EXPECT_EQ(ReadOf("HSOT"), "R39 R39");
}

TEST_F(RegisterTrafficTest, CurrentLimitUnderNewLogic) {
  // The logic version (register 30) chooses the layout first: registers 84 and 85 from logic 3.
  EXPECT_EQ(ReadOf("ILmtPlus"), "R30 R30 R30 R30 R85 R85");
  EXPECT_EQ(WriteOf("ILmtPlus", 50), "R30 R30 R30 R30 R30 R30 R85 W85=4C R85");
  EXPECT_EQ(WriteOf("ILmtMinus", 50), "R30 R30 R30 R30 R30 R30 R84 W84=B5 R84");
}

TEST_F(RegisterTrafficTest, CurrentLimitUnderOldLogic) {
  // Old logic keeps both limits as two-bit fields of register 13.
  standard.logic().SetVersion(2);
  EXPECT_EQ(ReadOf("ILmtPlus"), "R30 R30 R30 R30 R13 R13");
  EXPECT_EQ(WriteOf("ILmtPlus", 2), "R30 R30 R30 R30 R30 R30 R13 W13=08 R13");
  EXPECT_EQ(WriteOf("ILmtMinus", 1), "R30 R30 R30 R30 R30 R30 R13 W13=09 R13");
}

TEST_F(RegisterTrafficTest, DeadBandFollowsTheLogicVersionByte) {
  // Byte 511 of the motor-data window (bank register 43, address 42, data 44) gives the width;
  // the bank register is put back as it was.
  EXPECT_EQ(ReadOf("DeadBand"), "R32 R32 R43 W43=01 W42=FF R44 W43=00");
  EXPECT_EQ(WriteOf("DeadBand", 1.5), "R43 W43=01 W42=FF R44 W43=00 R32 W32=30 R32");
}

TEST_F(RegisterTrafficTest, PropertiesOfACurrentLimit) {
  int32_t datatype = 0;
  double min = 0, max = 0, def = 0;
  char unit[TAMRIX_UNIT_SIZE] = {};
  EXPECT_EQ(TrafficOf([&] { return GetProp_Tamrix("ILmtMinus", &datatype, &min, &max, &def, unit); }),
            "R30 R30 R1 R1");
  EXPECT_EQ(TrafficOf([&] { return GetProp_Tamrix("CmdOffset", &datatype, &min, &max, &def, unit); }),
            "R1 R1 R6 R5 R6 R5 R8 R7 R8 R7 R1 R1 R6 R5 R6 R5 R8 R7 R8 R7 R1 R1 R1 R1");
}

TEST_F(RegisterTrafficTest, ParameterFileRead) {
  // A file goes into the node's offline copy: the drive hears nothing.
  const auto path = std::filesystem::temp_directory_path() /
                    ("traffic_" + std::to_string(::getpid()) + ".txt");
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  ASSERT_EQ(WRToFileUser_Tamrix(path.string().c_str()), 1);
  EXPECT_EQ(TrafficOf([&] { return RDFromFileUser_Tamrix(path.string().c_str()); }), "");
  std::filesystem::remove(path);
}

}  // namespace
