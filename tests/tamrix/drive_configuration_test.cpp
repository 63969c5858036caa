// The per-node configuration: models, command units from the operating mode and S2-1, drive
// types, and the same facts read from and written to the drive on the link.
#include <gtest/gtest.h>

#include "support/simulated_drive.h"

namespace {

using testing_support::SimulatedDriveTest;

class DriveConfigurationTest : public SimulatedDriveTest {
 protected:
  int32_t Mode() {
    int32_t mode = -1;
    EXPECT_EQ(GetMode_Tamrix(&mode), 1);
    return mode;
  }
  // OpMode sits in bits 7-6 of register 1, S2-1 in bit 0 of register 25.
  void SetDriveOpMode(uint8_t opMode, uint8_t s21) {
    drive().SetRegister(1, static_cast<uint8_t>((drive().Register(1) & 0x3F) | (opMode << 6)));
    drive().SetRegister(25, s21);
  }
};

TEST_F(DriveConfigurationTest, FreshLibraryDescribesAnM7QBInTorqueUnits) {
  int32_t model = 0, type = 0, s21 = -1;
  EXPECT_EQ(GetModel_Tamrix(&model), 1);
  EXPECT_EQ(model, 31);
  EXPECT_EQ(GetDriveType_Tamrix(&type), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(GetSetupS21_Tamrix(&s21), 1);
  EXPECT_EQ(s21, 0);
  EXPECT_EQ(GetModel_Tamrix(nullptr), 8);
  EXPECT_EQ(SetModel_Tamrix(99), 1) << "any model number is kept";
  EXPECT_EQ(GetModel_Tamrix(&model), 1);
  EXPECT_EQ(model, 99);
}

TEST_F(DriveConfigurationTest, UnitsFromOperatingModeAndSetupSwitch) {
  struct {
    int32_t opMode, s21;
    int32_t units;  // -1: no units
    int32_t positionUnits;
  } const cases[] = {
      {0, 0, 0, 0},  {0, 5, 0, 0},   {1, 1, 1, 1},   {2, 1, 0, 0},
      {2, 0, 1, 1},  {2, 2, -1, -1}, {3, 0, 1, 2},   {4, 0, -1, -1},
      {-1, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opMode << "/" << c.s21);
    EXPECT_EQ(tamrix::UnitsFromOpMode(c.opMode, c.s21, false).value_or(-1), c.units);
    EXPECT_EQ(tamrix::UnitsFromOpMode(c.opMode, c.s21, true).value_or(-1), c.positionUnits);
  }
}

TEST_F(DriveConfigurationTest, SetupSwitchPicksUnitsInModeTwo) {
  ASSERT_EQ(SetOpMode_Tamrix(2), 1);
  ASSERT_EQ(SetSetupS21_Tamrix(1), 1);
  EXPECT_EQ(Mode(), 0);
  ASSERT_EQ(SetSetupS21_Tamrix(0), 1);
  EXPECT_EQ(Mode(), 1);
  EXPECT_EQ(SetSetupS21_Tamrix(2), 23);
  int32_t s21 = -1;
  ASSERT_EQ(GetSetupS21_Tamrix(&s21), 1);
  EXPECT_EQ(s21, 0) << "a refused switch position is not stored";
}

TEST_F(DriveConfigurationTest, OperatingModeOutOfRangeStoresNothing) {
  ASSERT_EQ(SetOpMode_Tamrix(3), 1);
  EXPECT_EQ(Mode(), 1);
  EXPECT_EQ(SetOpMode_Tamrix(4), 23);
  int32_t opMode = -1;
  ASSERT_EQ(registers().GetNodeRaw("OpMode", 0, opMode), 1);
  EXPECT_EQ(opMode, 3);
}

TEST_F(DriveConfigurationTest, DriveTypeBelongsToTheCurrentNode) {
  EXPECT_EQ(SetDriveType_Tamrix(0), 23);
  EXPECT_EQ(SetDriveType_Tamrix(3), 23);
  configuration().SetCurrentNode(4);
  ASSERT_EQ(SetDriveType_Tamrix(2), 1);
  EXPECT_EQ(configuration().Node(0).driveType, 1);
  int32_t type = 0;
  ASSERT_EQ(GetDriveType_Tamrix(&type), 1);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(configuration().SetLinkDriveType(2), 1);
  EXPECT_EQ(configuration().Node(0).driveType, 2);
  EXPECT_EQ(configuration().SetLinkDriveType(7), 23);
}

TEST_F(DriveConfigurationTest, FileUnitsSetSwitchToMatch) {
  EXPECT_EQ(configuration().SetActiveUnits(2, 1), 1);
  EXPECT_EQ(configuration().Node(2).activeUnits, 1);
  EXPECT_EQ(configuration().Node(2).setupS21, 0);
  EXPECT_EQ(configuration().SetActiveUnits(2, 2), 22);
  EXPECT_EQ(configuration().Node(2).activeUnits, 1);
}

TEST_F(DriveConfigurationTest, CommandSourceComesFromTheOfflineValue) {
  auto access = library().configurationAccess();
  int32_t source = -1;
  ASSERT_EQ(registers().SetNodeRaw("CmdSrc", 1, 0, 3), 1);
  ASSERT_EQ(access.GetCommandSource(3, source), 1);
  EXPECT_EQ(source, 1);
  EXPECT_EQ(configuration().Node(3).commandSource, 1);
  registers().FindRegister("CmdSrc")->nodeValue[3] = 3;
  EXPECT_EQ(access.GetCommandSource(3, source), 23);
  EXPECT_EQ(configuration().Node(3).commandSource, 1);
  EXPECT_EQ(access.GetCommandSource(9, source), 23) << "no such node";
}

TEST_F(DriveConfigurationTest, OnlineModeReadsTheDrive) {
  OpenLink();
  SetDriveOpMode(3, 0);
  int32_t units = -1;
  ASSERT_EQ(GetModeOnline_Tamrix(&units), 1);
  EXPECT_EQ(units, 1);
  ASSERT_EQ(GetModeOnline_GUI_Tamrix(&units), 1);
  EXPECT_EQ(units, 2);
  EXPECT_EQ(configuration().onlineUnits, 2);

  SetDriveOpMode(2, 1);
  ASSERT_EQ(GetModeOnline_Tamrix(&units), 1);
  EXPECT_EQ(units, 0);

  ASSERT_EQ(SetOpModeOnline_Tamrix(1), 1);
  EXPECT_EQ(drive().Register(1) >> 6, 1);
  EXPECT_EQ(configuration().onlineUnits, 1);
  EXPECT_EQ(SetOpModeOnline_Tamrix(5), 23);
  EXPECT_EQ(drive().Register(1) >> 6, 1) << "out of range: nothing written";
}

TEST_F(DriveConfigurationTest, OnlineModelGoesToNodeZeroWhateverTheCurrentNode) {
  configuration().SetCurrentNode(3);
  ASSERT_EQ(SetModel_Tamrix(28), 1);
  EXPECT_EQ(CKModel_Tamrix(), 3) << "no port to write the frame to";
  OpenLink();
  configuration().Node(0).model = 15;
  int32_t model = 0;
  ASSERT_EQ(GetModelOnline_Tamrix(&model), 1);
  EXPECT_EQ(model, 31);
  EXPECT_EQ(configuration().Node(0).model, 31);
  EXPECT_EQ(configuration().Node(3).model, 28);
  EXPECT_EQ(configuration().onlineModel, 31);
  EXPECT_EQ(CKModel_Tamrix(), 9);
  ASSERT_EQ(SetModel_Tamrix(31), 1);
  EXPECT_EQ(CKModel_Tamrix(), 1);
}

TEST_F(DriveConfigurationTest, FailedDriveAccessChangesNothing) {
  OpenLink();
  drive().Inject({sim::FaultKind::kSilence});
  configuration().onlineUnits = 1;
  int32_t units = 7;
  EXPECT_EQ(GetModeOnline_Tamrix(&units), 0);
  EXPECT_EQ(units, 7);
  EXPECT_EQ(configuration().onlineUnits, 1);
  int32_t model = 7;
  EXPECT_EQ(GetModelOnline_Tamrix(&model), 0);
  EXPECT_EQ(model, 7);
}

}  // namespace
