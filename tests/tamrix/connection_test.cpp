// Opening and closing links through the parameter library, choosing nodes, offline nodes and the
// version texts.
// The version texts are spelt out, an oracle independent of the version macros.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/simulated_drive.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimulatedDriveTest;

class ConnectionTest : public SimulatedDriveTest {};

TEST_F(ConnectionTest, LinkTypeDecidesTheLinkAndNodeZerosDriveType) {
  struct {
    int32_t type;
    uint32_t port;
    int32_t status;
    int32_t driveType;  // node 0's afterwards
  } const cases[] = {
      {0, 1, 3, 2}, {3, 1, 3, 2},  // refused: the type set before stays
      {1, 5, 2, 1},                // no such port: the type is set all the same
      {1, 1, 1, 1},
      {2, 1, 29, 2},               // no network library here
  };
  configuration().Node(0).driveType = 2;
  configuration().SetCurrentNode(4);
  ScopedEnv install("VRN_INSTALL_DIR", nullptr);
  ScopedEnv zpk("VRN_ZPK_DIR", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " port " << c.port);
    EXPECT_EQ(UsePort(static_cast<int32_t>(c.port), 19200, c.type, 1, 0, nullptr), c.status);
    EXPECT_EQ(configuration().Node(0).driveType, c.driveType);
    EXPECT_EQ(configuration().CurrentNode(), 4) << "the current node stays";
  }
  EXPECT_EQ(UsePort2(1, 19200, 1, 0, 0, true, "10.0.0.1", 9000), 1);
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(UsePort3(1, 9600, 1, 0, 0, false, nullptr, 0, nullptr, nullptr, nullptr), 1)
      << "an unaccepted rate closes the port";
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(ConnectionTest, ClosePortClosesWhateverIsOpen) {
  EXPECT_EQ(ClosePort(), 1) << "nothing open";
  ASSERT_EQ(UsePort(1, 19200, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(ClosePort(), 1);
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(ConnectionTest, SetNodeAdaptsTheCurrentLimitsToTheNodesLogic) {
  EXPECT_EQ(SetNode_Tamrix(7), 23);
  EXPECT_EQ(SetNode_Tamrix(-1), 23);
  EXPECT_EQ(configuration().CurrentNode(), 0);

  ASSERT_EQ(UsePort(1, 19200, 1, 0, 0, nullptr), 1);
  standard.logic().SetVersion(2);
  ASSERT_EQ(SetNode_Tamrix(0), 1);
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 13);
  EXPECT_EQ(registers().LayoutNow("ILmtMinus")->bitWidth, 2);
  standard.logic().SetVersion(3);
  ASSERT_EQ(SetNode_Tamrix(0), 1);
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 85);
  EXPECT_EQ(registers().LayoutNow("ILmtMinus")->fpgaAddress, 84);

  ASSERT_EQ(ClosePort(), 1);
  ASSERT_EQ(SetNode_Tamrix(0), 1) << "without a drive: old logic";
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 13);
  ASSERT_EQ(SetNode_Tamrix(4), 1);
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 13) << "node 4's version is 0";
  ASSERT_EQ(SetupOfflineNode_Tamrix(4), 1);
  EXPECT_EQ(configuration().CurrentNode(), 4);
  ASSERT_EQ(SetNode_Tamrix(4), 1);
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 85);
  EXPECT_EQ(SetupOfflineNode_Tamrix(7), 23);
}

TEST_F(ConnectionTest, SleepTimeMaxNodesAndVersionTexts) {
  EXPECT_EQ(ChangeGetSleepTime_Tamrix(0), 0);
  EXPECT_EQ(link().Serial().GetSleepTime(), 1);
  EXPECT_EQ(ChangeGetSleepTime_Tamrix(4), 4);
  EXPECT_EQ(link().Serial().GetSleepTime(), 4);

  ScopedEnv install("VRN_INSTALL_DIR", "/opt/vrn/");
  ScopedEnv zpk("VRN_ZPK_DIR", nullptr);
  int32_t maxNodes = 0;
  EXPECT_EQ(GetMaxNumRinglinkAxes_Tamrix(&maxNodes), 1);
  EXPECT_EQ(maxNodes, 32);

  char text[TAMRIX_VERSION_TEXT_SIZE] = {};
  XQLVersion_Tamrix(text);
  EXPECT_STREQ(text, "None");
  DLLVersion_Tamrix(text);
  EXPECT_STREQ(text, "1.00.0000 and 1.60.0000");
  DLLCompileTime_Tamrix(text);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"([A-Z][a-z]{2} [ 123]\d \d{4} \d\d:\d\d:\d\d)")))
      << text;
  XQLVersion_Tamrix(nullptr);
  EXPECT_EQ(Reset_Drive(), 1);
}

}  // namespace
