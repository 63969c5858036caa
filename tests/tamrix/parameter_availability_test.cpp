// Which variables a drive has and which of them matter as it is configured: the version support
// table checked against the firmware generations it is made from, the firmware-version check, the
// enabling rules for the drive on either link and for offline nodes, the static/dynamic split and
// the logic-version check.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commtamrix/network_transport.h"
#include "support/simulated_drive.h"
#include "tamrix/catalogue/parameter_availability.h"

namespace {

using testing_support::SimulatedDriveTest;

constexpr size_t kColumns = 12;

// ---- The firmware generations, as groups of variables ------------------------------------------

// Variables that some firmware generation lacks, grouped as the drive's release history lists
// them; every variable in no group exists in every generation. Columns: logic below 3, then
// firmware 2.0, 2.1, S1.0, S2.0, 3.0, 3.1, 3.2, 4.0, 102., 105., 106.
struct SupportGroup {
  std::vector<std::string> names;
  std::array<int, kColumns> supported;
};

const std::vector<SupportGroup>& SupportGroups() {
  static const std::vector<SupportGroup> groups = {
      {{"DInp1Pol", "DInp2Pol", "DInp3Pol", "DInp4Pol", "FBSrc", "HSInp1Pol", "SerialNum",
        "QRVPosMT", "SWClrFlt", "VerLW"},
       {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {{"GearIn", "GearOut"}, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {{"AFBDivisorSrc", "AFBEnDatEnb", "AFBHallsDis", "AFBSrc", "AuxFBComAng", "AuxFBDivisor",
        "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBPTCFlt", "AuxFBSCDFlt", "AuxFBType", "EnDatDistMT",
        "EnDatNumClks", "EnDatPPR"},
       {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {{"PosErrorMax"}, {0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {{"CmdInNullEnb", "FltRstMode", "ISPConfig", "ISPEnable", "ISPErase", "ISPProgram",
        "ISPVerify"},
       {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
      {{"EncOutPPR"}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
      {{"AFBMitEn", "AuxFBMitAlrm", "AuxFBMitFlt", "EncOutZOffset", "FAULTHISPNTR", "FaultHistory"},
       {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
      {{"BQ0K1", "BQ0K2", "BQ0B1", "BQ0B2", "BQ1K1", "BQ1K2", "BQ1B1", "BQ1B2", "BQ2K1", "BQ2K2",
        "BQ2B1", "BQ2B2", "BQ3K1", "BQ3K2", "BQ3B1", "BQ3B2"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
      {{"FBDivisor"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
      {{"FbType", "FilterType"}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  return groups;
}

// Whether the group data has the variable in a column.
bool GroupsSupport(const std::string& name, size_t column) {
  for (const SupportGroup& group : SupportGroups()) {
    for (const std::string& member : group.names) {
      if (member == name) return group.supported[column] != 0;
    }
  }
  return true;
}

std::vector<std::string> CatalogueNames() {
  std::vector<std::string> names;
  for (const auto& definition : tamrix::VariableTable()) {
    if (definition.name != nullptr) names.emplace_back(definition.name);
  }
  return names;
}

TEST(VersionSupportTableTest, HasOneRowPerCatalogueVariableInOrderAndATerminator) {
  const auto& rows = tamrix::VersionSupportTable();
  const auto& catalogue = tamrix::VariableTable();
  ASSERT_EQ(rows.size(), 160u);
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(rows[i].name, nullptr);
    EXPECT_STREQ(rows[i].name, catalogue[i].name);
    EXPECT_EQ(rows[i].number, catalogue[i].id) << "carries the catalogue id";
    for (uint8_t flag : rows[i].supported) EXPECT_TRUE(flag == 0 || flag == 1);
  }
  EXPECT_EQ(rows.back().number, 0xFFFFFFFFu);
  EXPECT_EQ(rows.back().name, nullptr);
}

TEST(VersionSupportTableTest, GroupDataNamesDistinctCatalogueVariables) {
  const std::vector<std::string> catalogue = CatalogueNames();
  const std::set<std::string> known(catalogue.begin(), catalogue.end());
  std::set<std::string> grouped;
  for (const SupportGroup& group : SupportGroups()) {
    for (const std::string& name : group.names) {
      EXPECT_TRUE(known.contains(name)) << name;
      EXPECT_TRUE(grouped.insert(name).second) << name << " in two groups";
    }
  }
  EXPECT_EQ(known.size() - grouped.size(), 99u) << "variables every generation has";
}

TEST(VersionSupportTableTest, EachColumnLacksExactlyTheGroupsMarkedNo) {
  const auto& rows = tamrix::VersionSupportTable();
  for (size_t column = 0; column < kColumns; ++column) {
    SCOPED_TRACE(column);
    std::set<std::string> lackingInTable;
    for (const auto& row : rows) {
      if (row.name != nullptr && row.supported[column] == 0) lackingInTable.insert(row.name);
    }
    std::set<std::string> lackingInGroups;
    for (const SupportGroup& group : SupportGroups()) {
      if (group.supported[column] == 0) lackingInGroups.insert(group.names.begin(),
                                                               group.names.end());
    }
    EXPECT_EQ(lackingInTable, lackingInGroups);
  }
}

// ---- The firmware-version check --------------------------------------------------------------

// Firmware texts as "VerLW" reads them (major, point, minor digit, letter) that pick each column.
struct ColumnText {
  size_t column;
  const char* text;
};
constexpr ColumnText kColumnTexts[] = {
    {1, "2.0A"},   {2, "2.1B"},   {3, "S1.0A"},  {4, "S2.0C"},  {5, "3.0A"},   {6, "3.1A"},
    {7, "3.2J"},   {8, "4.0A"},   {9, "102.3A"}, {10, "105.0B"}, {11, "106.1A"}, {9, "102.0"},
};

TEST(FirmwareSupportTest, EveryVariableFollowsItsGroupsInEveryColumn) {
  for (const std::string& name : CatalogueNames()) {
    SCOPED_TRACE(name);
    for (int32_t logic : {-1, 0, 1, 2}) {
      for (const char* text : {"", "4.0A", "9.9A"}) {
        EXPECT_EQ(tamrix::IsSupportedByFirmware(name, text, logic), GroupsSupport(name, 0))
            << "old logic, text " << text << ", logic " << logic;
      }
    }
    for (int32_t logic : {3, 4, 7}) {
      for (const ColumnText& c : kColumnTexts) {
        EXPECT_EQ(tamrix::IsSupportedByFirmware(name, c.text, logic),
                  GroupsSupport(name, c.column))
            << c.text << ", logic " << logic;
      }
      // Firmware the table has no column for has every variable.
      for (const char* text : {"9.9A", "3.3A", "5.0A", "S3.0A", "101.0A", "10.0A", "4.0AB",
                               "102.", "2.00A"}) {
        EXPECT_TRUE(tamrix::IsSupportedByFirmware(name, text, logic)) << text;
      }
      // Too short to name a version.
      for (const char* text : {"", "4", "4.0", "S1."}) {
        EXPECT_FALSE(tamrix::IsSupportedByFirmware(name, text, logic)) << text;
      }
    }
  }
}

TEST(FirmwareSupportTest, ExportAnswersInItsFlagAndAlwaysReturnsZero) {
  struct {
    const char* name;
    const char* text;
    int32_t onlineVer;
    bool supported;
  } const cases[] = {
      {"FbType", "4.0A", 4, true},
      {"FbType", "3.2A", 4, false},
      {"FbType", "9.9A", 4, true},   // a version without a column
      {"FbType", "4.0A", 2, false},  // old logic, whatever the text
      {"FbType", "9.9A", 2, false},
      {"FbType", "", 2, false},
      {"FbType", "4.0", 4, false},  // three characters
      {"FbType", "4.0A", 3, true},
      {"FbType", "102.0A", 4, false},
      {"FBDivisor", "102.0", 4, true},  // five characters beginning "102."
      {"FBDivisor", "102.7C", 4, true},
      {"FBDivisor", "105.0A", 4, false},
      {"FBDivisor", "4.0A", 4, false},
      {"BQ0K1", "102.0A", 4, false},
      {"BQ0K1", "105.0A", 4, true},
      {"BQ0K1", "106.2B", 4, true},
      {"BQ0K1", "102.", 4, true},  // four characters: no firmware line, no column
      {"fbtype", "4.0A", 4, false},  // names are matched exactly
      {"FBTYPE", "9.9A", 4, false},
      {"KVP ", "9.9A", 4, false},
      {"NoSuchVariable", "9.9A", 4, false},
      {"KVP", "", 2, true},  // old logic needs no text
      {"KVP", "", 1, true},
      {"KVP", "", 3, false},
      {"DInp1Pol", "4.0A", 2, false},
      {"DInp1Pol", "2.0A", 3, true},
      {"GearIn", "S1.0B", 3, false},
      {"GearIn", "S2.0A", 4, false},
      {"GearIn", "3.0A", 3, true},
      {"PosErrorMax", "2.1A", 3, true},
      {"PosErrorMax", "2.0A", 3, false},
      {"EncOutPPR", "3.0A", 3, false},
      {"EncOutPPR", "3.1A", 3, true},
      {"FaultHistory", "3.1A", 3, false},
      {"FaultHistory", "3.2A", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " / \"" << c.text << "\" / " << c.onlineVer);
    bool supported = !c.supported;
    EXPECT_EQ(ParamSupportedByVersion_Tamrix(c.name, c.text, c.onlineVer, &supported), 0);
    EXPECT_EQ(supported, c.supported);
    EXPECT_EQ(tamrix::IsSupportedByFirmware(c.name, c.text, c.onlineVer), c.supported);
  }
}

TEST(FirmwareSupportTest, MissingArgumentsAreNotSupportedAndNeverFail) {
  bool supported = true;
  EXPECT_EQ(ParamSupportedByVersion_Tamrix("KVP", nullptr, 2, &supported), 0);
  EXPECT_FALSE(supported);
  supported = true;
  EXPECT_EQ(ParamSupportedByVersion_Tamrix(nullptr, "9.9A", 4, &supported), 0);
  EXPECT_FALSE(supported);
  EXPECT_EQ(ParamSupportedByVersion_Tamrix("KVP", "9.9A", 4, nullptr), 0);
}

// ---- The enabling rules --------------------------------------------------------------------

// The simulated drive as a network node: each register read or written whole, as the network
// interface hands frames to the logic.
class DriveOnNetwork final : public commtamrix::NetworkTransport {
 public:
  explicit DriveOnNetwork(sim::Drive& drive) : drive_(drive) {}
  bool ReadFPGAByte(uint32_t address, uint8_t& value) override {
    value = drive_.ReadRegister(static_cast<uint8_t>(address));
    return true;
  }
  bool WriteFPGAByte(uint32_t address, uint8_t value) override {
    drive_.WriteRegister(static_cast<uint8_t>(address), value);
    return true;
  }
  bool ReadISPStatus(uint8_t& value) override {
    value = 0;
    return true;
  }
  bool WriteISPByte(uint8_t /*value*/) override { return true; }

 private:
  sim::Drive& drive_;
};

// A node's configuration as the rules see it. Defaults: a drive in velocity mode on logic 4 with
// a QRV motor, commutation from the QRV device, motor data from the drive's own memory.
struct NodeSetup {
  int opMode = 1;
  int cmdSrc = 0;
  int fbSrc = 0;
  int selQrv = 0;
  int posCmdSrc = 1;
  int commMode = 1;
  int s21 = 0;
  int s22 = 0;
  int auxFbType = 0;
  int fbType = 15;
  int logic = 4;
  const char* firmware = "4.2A";
};

// Where a register field lives in the drive.
struct Field {
  const char* name;
  uint8_t reg;
  int msb;
  int width;
};
constexpr Field kOpMode{"OpMode", 1, 7, 2};
constexpr Field kCmdSrc{"CmdSrc", 1, 5, 2};
constexpr Field kCommMode{"CommMode", 1, 3, 2};
constexpr Field kPosCmdSrc{"PosCmdSrc", 13, 7, 1};
constexpr Field kSetupS21{"SetupS2-1", 25, 0, 1};
constexpr Field kSetupS22{"SetupS2-2", 25, 1, 1};
constexpr Field kSelQrv{"SelQRVParam", 59, 6, 1};
constexpr Field kFbSrc{"FBSrc", 76, 0, 1};
constexpr Field kFbType{"FbType", 109, 3, 4};
// The five bits "AuxFBType" is made of.
constexpr Field kAfbMitEn{"AFBMitEn", 121, 7, 1};
constexpr Field kAfbHallsDis{"AFBHallsDis", 121, 3, 1};
constexpr Field kAfbDivisorSrc{"AFBDivisorSrc", 121, 1, 1};
constexpr Field kAfbEnDatEnb{"AFBEnDatEnb", 121, 2, 1};
constexpr Field kAfbSrc{"AFBSrc", 121, 0, 1};
constexpr Field kAuxFbBits[] = {kAfbMitEn, kAfbHallsDis, kAfbDivisorSrc, kAfbEnDatEnb, kAfbSrc};
// "AuxFBType" 0-6 as those bits, in the order above.
constexpr int kAuxFbEncoding[7][5] = {
    {1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 1},
    {1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 0},
};

enum class Where { kDriveOnSerial, kDriveOnNetwork, kOfflineSerial, kOfflineNetwork };
constexpr Where kEverywhere[] = {Where::kDriveOnSerial, Where::kDriveOnNetwork,
                                 Where::kOfflineSerial, Where::kOfflineNetwork};

const char* Describe(Where where) {
  switch (where) {
    case Where::kDriveOnSerial: return "drive on the serial link";
    case Where::kDriveOnNetwork: return "drive on the network link";
    case Where::kOfflineSerial: return "offline serial-variant node";
    case Where::kOfflineNetwork: return "offline network-variant node";
  }
  return "?";
}

bool IsOnline(Where where) {
  return where == Where::kDriveOnSerial || where == Where::kDriveOnNetwork;
}
bool IsNetwork(Where where) {
  return where == Where::kDriveOnNetwork || where == Where::kOfflineNetwork;
}

constexpr int kAsOnline = 99;

struct EnabledCase {
  std::string name;
  NodeSetup setup;
  int serial;   // expected for the serial variant
  int network;  // expected for the network variant
  // Where offline nodes answer otherwise (they have no setup switch S2-2 to read; their copy
  // decodes the feedback type by the firmware text), their own answers.
  int offlineSerial = kAsOnline;
  int offlineNetwork = kAsOnline;
};

class ParameterAvailabilityTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }

  // Puts the link in place for the drive, or makes the node the right variant.
  void Connect(Where where, int node) {
    switch (where) {
      case Where::kDriveOnSerial: ASSERT_EQ(InitComPort(1, 19200), 1); break;
      case Where::kDriveOnNetwork:
        link().UseNetworkTransport(&network_, commtamrix::RinglinkGeneration::kV4);
        break;
      case Where::kOfflineSerial: configuration().Node(node).driveType = 1; break;
      case Where::kOfflineNetwork: configuration().Node(node).driveType = 2; break;
    }
    // Offline nodes answer by their own variant, whatever link is open (the network link, once
    // the drive on it has been asked).
    if (IsOnline(where)) {
      ASSERT_EQ(GetCommType(), where == Where::kDriveOnNetwork ? 2 : 1);
    }
  }

  void SetField(bool online, int node, const Field& field, int value) {
    if (online) {
      const int low = field.msb - field.width + 1;
      const int mask = ((1 << field.width) - 1) << low;
      const int byte = (drive().Register(field.reg) & ~mask) | ((value << low) & mask);
      drive().SetRegister(field.reg, static_cast<uint8_t>(byte));
    } else {
      ASSERT_EQ(registers().SetNodeRaw(field.name, value, 1, node), 1) << field.name;
    }
  }

  void Apply(Where where, int node, const NodeSetup& s) {
    const bool online = IsOnline(where);
    SetField(online, node, kOpMode, s.opMode);
    SetField(online, node, kCmdSrc, s.cmdSrc);
    SetField(online, node, kCommMode, s.commMode);
    SetField(online, node, kPosCmdSrc, s.posCmdSrc);
    SetField(online, node, kSelQrv, s.selQrv);
    SetField(online, node, kFbSrc, s.fbSrc);
    SetField(online, node, kFbType, s.fbType);
    for (size_t bit = 0; bit < 5; ++bit) {
      SetField(online, node, kAuxFbBits[bit], kAuxFbEncoding[s.auxFbType][bit]);
    }
    if (online) {
      SetField(true, 0, kSetupS21, s.s21);
      SetField(true, 0, kSetupS22, s.s22);
      standard.logic().SetVersion(static_cast<uint8_t>(s.logic));
    } else {
      configuration().Node(node).setupS21 = s.s21;
      configuration().Node(node).logicVersion = s.logic;
      ASSERT_EQ(registers().SetNodeRaw("LogicVer", s.logic, 1, node), 1);
    }
    catalogue().firmwareVersion = s.firmware;
  }

  // Runs every case at every kind of node, offline cases on nodes 1-6 in turn.
  void Check(const std::vector<EnabledCase>& cases) {
    for (Where where : kEverywhere) {
      for (size_t i = 0; i < cases.size(); ++i) {
        const EnabledCase& c = cases[i];
        const int node = IsOnline(where) ? 0 : static_cast<int>(i % 6) + 1;
        SCOPED_TRACE(testing::Message() << c.name << " (case " << i << ") on "
                                        << Describe(where) << ", node " << node);
        Connect(where, node);
        Apply(where, node, c.setup);
        int expected = IsNetwork(where) ? c.network : c.serial;
        const int offline = IsNetwork(where) ? c.offlineNetwork : c.offlineSerial;
        if (!IsOnline(where) && offline != kAsOnline) expected = offline;
        int32_t enabled = 42;
        ASSERT_EQ(GetParamEnabled_Tamrix(c.name.c_str(), node, &enabled), 1);
        EXPECT_EQ(enabled, expected);
      }
    }
  }

  // Cases for several names that answer alike.
  static void AddFor(std::vector<EnabledCase>& cases, std::initializer_list<const char*> names,
                     const NodeSetup& setup, int serial, int network, int offline = kAsOnline) {
    for (const char* name : names) {
      cases.push_back({name, setup, serial, network, offline, offline});
    }
  }

  DriveOnNetwork network_{drive()};
};

TEST_F(ParameterAvailabilityTest, OperatingModeDecidesTheLoopSettings) {
  std::vector<EnabledCase> cases;
  for (const char* name : {"ARF0", "ARF1"}) {
    AddFor(cases, {name}, {.opMode = 0}, 0, 0);
    AddFor(cases, {name}, {.opMode = 1}, 1, 1);
    AddFor(cases, {name}, {.opMode = 2, .s21 = 0}, 1, 1);
    AddFor(cases, {name}, {.opMode = 2, .s21 = 1}, 0, 1);
    AddFor(cases, {name}, {.opMode = 3}, 1, 0);
  }
  // Gearing and the position loop exist only in position mode on the serial variant; the
  // network variant has no gearing at all.
  for (int opMode : {0, 1, 2}) {
    AddFor(cases, {"GearIn", "GearOut"}, {.opMode = opMode}, 0, -1);
    AddFor(cases, {"KPP", "KVFF", "PosCmdSrc", "PosErrorMax"}, {.opMode = opMode}, 0, 0);
  }
  AddFor(cases, {"GearIn", "GearOut"}, {.opMode = 3}, 1, -1);
  AddFor(cases, {"KPP", "KVFF", "PosCmdSrc", "PosErrorMax"}, {.opMode = 3}, 1, 0);
  AddFor(cases, {"KVI"}, {.opMode = 0}, 0, 0);
  AddFor(cases, {"KVI"}, {.opMode = 1}, 1, 1);
  AddFor(cases, {"KVI"}, {.opMode = 2, .s21 = 0}, 1, 1);
  AddFor(cases, {"KVI"}, {.opMode = 2, .s21 = 1}, 0, 1);
  AddFor(cases, {"KVI"}, {.opMode = 3}, 1, 1);
  // The encoder output follows the step input unless that input is the encoder itself.
  AddFor(cases, {"EncOut", "EncOutPPR"}, {.opMode = 3, .posCmdSrc = 0}, 0, 1);
  AddFor(cases, {"EncOut", "EncOutPPR"}, {.opMode = 3, .posCmdSrc = 1}, 1, 1);
  AddFor(cases, {"EncOut", "EncOutPPR"}, {.opMode = 2, .posCmdSrc = 0}, 1, 1);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, CommandSourceAndFeedbackSource) {
  std::vector<EnabledCase> cases;
  AddFor(cases, {"Command"}, {.cmdSrc = 2}, 1, 0);
  AddFor(cases, {"Command"}, {.cmdSrc = 0}, 0, 0);
  AddFor(cases, {"Command"}, {.cmdSrc = 1}, 0, 0);
  AddFor(cases, {"CmdInNullEnb"}, {}, 1, 0);
  AddFor(cases, {"CommMode"}, {.fbSrc = 0}, 1, 1);
  AddFor(cases, {"CommMode"}, {.fbSrc = 1}, 1, 0);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, MotorDataFromTheQrvDeviceIsNotTheUsers) {
  std::vector<EnabledCase> cases;
  const auto motorData = {"I2TF0", "I2TTrip", "ILmtMinus", "ILmtPlus", "KIP", "DPoles"};
  AddFor(cases, motorData, {.fbSrc = 0, .selQrv = 0}, 1, 1);
  AddFor(cases, motorData, {.fbSrc = 0, .selQrv = 1}, 0, 0);
  // With feedback through the option card the QRV device supplies nothing.
  AddFor(cases, motorData, {.fbSrc = 1, .selQrv = 1}, 0, 1);
  AddFor(cases, motorData, {.fbSrc = 1, .selQrv = 0}, 1, 1);
  AddFor(cases, {"KVP"}, {.opMode = 0}, 0, 0);
  AddFor(cases, {"KVP"}, {.opMode = 0, .fbSrc = 1}, 0, 0);
  AddFor(cases, {"KVP"}, {.opMode = 1, .selQrv = 0}, 1, 1);
  AddFor(cases, {"KVP"}, {.opMode = 1, .selQrv = 1}, 0, 0);
  AddFor(cases, {"KVP"}, {.opMode = 3, .selQrv = 1}, 0, 0);
  AddFor(cases, {"KVP"}, {.opMode = 3, .fbSrc = 1, .selQrv = 1}, 0, 1);
  AddFor(cases, {"KVP"}, {.opMode = 2, .selQrv = 1, .s21 = 0}, 0, 0);
  AddFor(cases, {"KVP"}, {.opMode = 2, .selQrv = 0, .s21 = 0}, 1, 1);
  AddFor(cases, {"KVP"}, {.opMode = 2, .selQrv = 0, .s21 = 1}, 0, 1);
  AddFor(cases, {"KVP"}, {.opMode = 2, .fbSrc = 1, .selQrv = 1, .s21 = 0}, 0, 1);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, QrvDeviceVariablesFollowTheCommutation) {
  std::vector<EnabledCase> cases;
  const auto device = {"QRVSpan", "QRVExtFaults", "QRVPosMT", "QRVDiag"};
  AddFor(cases, device, {.commMode = 1}, 1, 1);
  // Commutation by setup switch S2-2: the drive's switch; an offline node could have either.
  AddFor(cases, device, {.commMode = 0, .s22 = 1}, 1, 1, 1);
  AddFor(cases, device, {.commMode = 0, .s22 = 0}, 0, 0, 1);
  AddFor(cases, device, {.commMode = 2, .s22 = 1}, 0, 0);
  AddFor(cases, device, {.commMode = 3}, 0, 0);
  AddFor(cases, device, {.fbSrc = 1, .commMode = 1}, 1, 0);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, QrvSelectionNeedsAQrvMotorOrFirmwareThatHasIt) {
  std::vector<EnabledCase> cases;
  // Logic 4 asks the motor's feedback type.
  AddFor(cases, {"SelQRVParam"}, {.fbType = 15, .logic = 4}, 1, 1);
  AddFor(cases, {"SelQRVParam"}, {.fbType = 3, .logic = 4}, 0, 0);
  AddFor(cases, {"SelQRVParam"}, {.fbType = 0, .logic = 5, .firmware = "5.0A"}, 0, 0);
  AddFor(cases, {"SelQRVParam"}, {.fbType = 15, .logic = 4, .firmware = "102.0A"}, 1, 1);
  AddFor(cases, {"SelQRVParam"}, {.fbType = 15, .logic = 4, .firmware = ""}, 1, 1);
  AddFor(cases, {"SelQRVParam"}, {.fbSrc = 1, .fbType = 15, .logic = 4}, 1, 0);
  AddFor(cases, {"SelQRVParam"}, {.commMode = 0, .s22 = 0, .fbType = 15}, 0, 0, 1);
  // Older logic asks the firmware line.
  for (int logic : {2, 3}) {
    AddFor(cases, {"SelQRVParam"}, {.fbType = 3, .logic = logic, .firmware = "3.2A"}, 1, 1);
    for (const char* firmware : {"100.0A", "102.0A", "103.1B", "104.0A", "106.9Z"}) {
      AddFor(cases, {"SelQRVParam"}, {.fbType = 15, .logic = logic, .firmware = firmware}, 0, 0);
    }
    for (const char* firmware : {"101.0A", "105.0A", "107.0A", "102", "102.0", "4.2"}) {
      AddFor(cases, {"SelQRVParam"}, {.fbType = 15, .logic = logic, .firmware = firmware}, 1, 1);
    }
  }
  AddFor(cases, {"SelQRVParam"}, {.commMode = 0, .s22 = 0, .logic = 3, .firmware = "3.2A"}, 0, 0,
         1);
  AddFor(cases, {"SelQRVParam"}, {.commMode = 0, .s22 = 1, .logic = 3, .firmware = "3.2A"}, 1, 1,
         1);
  AddFor(cases, {"SelQRVParam"}, {.fbSrc = 1, .logic = 3, .firmware = "3.2A"}, 1, 0);
  AddFor(cases, {"SelQRVParam"}, {.commMode = 2, .logic = 3, .firmware = "3.2A"}, 0, 0);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, AuxiliaryFeedbackExistsOnlyOnTheNetworkVariant) {
  std::vector<EnabledCase> cases;
  for (int type = 0; type <= 6; ++type) {
    // "3.2J" and later firmware has the Mitutoyo encoder (type 6) in the offline copy too.
    const NodeSetup setup{.auxFbType = type, .firmware = "4.2J"};
    const bool enDat = type == 4;
    AddFor(cases, {"EnDatNumClks", "EnDatDistMT"}, setup, -1, enDat || type == 6 ? 1 : 0);
    AddFor(cases, {"AuxFBDivisor"}, setup, -1, enDat ? 0 : 1);
    AddFor(cases, {"EnDatPPR"}, setup, 0, enDat ? 1 : 0);
  }
  // Firmware before "3.2J" knows no Mitutoyo encoder: offline the bits read as type 0.
  cases.push_back({"EnDatNumClks", {.auxFbType = 6, .firmware = "4.2A"}, -1, 1, kAsOnline, 0});
  AddFor(cases, {"AuxFBType", "FBSrc", "AFBDivisorSrc", "AFBEnDatEnb", "AFBSrc", "AFBHallsDis",
                 "AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt", "AuxFBPTCFlt", "AuxFBSCDFlt"},
         {}, -1, 1);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, FixedAnswersAndNamesWithoutARule) {
  std::vector<EnabledCase> cases;
  for (int opMode : {0, 3}) {
    AddFor(cases, {"ISPConfig", "ISPEnable", "ISPErase", "ISPProgram", "ISPVerify"},
           {.opMode = opMode}, -1, -1);
    AddFor(cases, {"VerLW", "AuxFBMitFlt", "AuxFBMitAlrm", "FAULTHISPNTR", "FaultHistory"},
           {.opMode = opMode}, 0, 0);
    AddFor(cases, {"KII", "Velocity", "CmdGain", "NoSuchVariable", ""}, {.opMode = opMode}, 1, 1);
  }
  // Rules are keyed on the exact spelling: other spellings have none.
  AddFor(cases, {"kpp", "GEARIN", "isperase", "verlw", "KVP "}, {.opMode = 0}, 1, 1);
  Check(cases);
}

TEST_F(ParameterAvailabilityTest, OtherDriveVariantsAnswerZeroAndArfSaysSo) {
  struct {
    const char* name;
    NodeSetup setup;
    int32_t status;
    int32_t enabled;
  } const cases[] = {
      {"ARF0", {.opMode = 1}, 0, 1},       {"ARF1", {.opMode = 3}, 0, 1},
      {"GearIn", {.opMode = 3}, 1, 0},     {"KPP", {.opMode = 3}, 1, 0},
      {"PosErrorMax", {.opMode = 3}, 1, 0}, {"I2TF0", {}, 1, 0},
      {"KVP", {.opMode = 1}, 1, 0},        {"AuxFBType", {}, 1, 0},
      {"Command", {.cmdSrc = 2}, 1, 0},    {"CmdInNullEnb", {}, 1, 1},
      {"CommMode", {.fbSrc = 1}, 1, 1},    {"EnDatPPR", {.auxFbType = 4}, 1, 1},
      {"EnDatNumClks", {.auxFbType = 3}, 1, 0}, {"AuxFBDivisor", {.auxFbType = 4}, 1, 0},
      {"KVI", {.opMode = 2, .s21 = 1}, 1, 1},
  };
  for (int32_t variant : {0, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", drive type " << variant);
      Apply(Where::kOfflineSerial, 4, c.setup);
      configuration().Node(4).driveType = variant;
      int32_t enabled = 42;
      EXPECT_EQ(GetParamEnabled_Tamrix(c.name, 4, &enabled), c.status);
      EXPECT_EQ(enabled, c.enabled);
    }
  }
}

TEST_F(ParameterAvailabilityTest, QrvSelectionWithoutAFirmwareTextOnOldLogicIsAnError) {
  for (Where where : kEverywhere) {
    for (const char* firmware : {"", "4", "3."}) {
      SCOPED_TRACE(testing::Message() << Describe(where) << ", firmware \"" << firmware << "\"");
      Connect(where, 2);
      const int node = IsOnline(where) ? 0 : 2;
      Apply(where, node, {.logic = 3, .firmware = firmware});
      int32_t enabled = 42;
      EXPECT_EQ(GetParamEnabled_Tamrix("SelQRVParam", node, &enabled), 5);
      EXPECT_EQ(enabled, 1);
      enabled = 42;
      EXPECT_EQ(GetParamEnabled_Tamrix("QRVSpan", node, &enabled), 1) << "only the selector";
      EXPECT_EQ(enabled, 1);
    }
  }
}

TEST_F(ParameterAvailabilityTest, BadNodesAndArgumentsLeaveTheOutputAlone) {
  for (int32_t node : {-1, 7, 23, -2147483647 - 1}) {
    SCOPED_TRACE(node);
    int32_t enabled = 42;
    EXPECT_EQ(GetParamEnabled_Tamrix("KVP", node, &enabled), 23);
    EXPECT_EQ(enabled, 42);
  }
  int32_t enabled = 42;
  EXPECT_EQ(GetParamEnabled_Tamrix(nullptr, 0, &enabled), 8);
  EXPECT_EQ(enabled, 42);
  EXPECT_EQ(GetParamEnabled_Tamrix("KVP", 0, nullptr), 8);
  EXPECT_TRUE(Frames().empty()) << "none of these reads the drive";
}

// Reads that fail part-way: the drive stops answering at a chosen read.
TEST_F(ParameterAvailabilityTest, AFailedReadEndsWithItsStatus) {
  constexpr uint8_t kLogicVerRegister = 30;
  struct {
    const char* name;
    NodeSetup setup;
    uint8_t silentAt;  // the register whose read meets silence ...
    int skip;          // ... after this many frames reading it have been answered
    int32_t status;
    int32_t enabled;   // what the output holds afterwards
  } const cases[] = {
      // "OpMode" comes first: nothing decided yet, the output is untouched.
      {"KVP", {}, kOpMode.reg, 0, 0, 42},
      {"Velocity", {}, kOpMode.reg, 0, 0, 42},
      {"KVP", {}, kOpMode.reg, 1, 10, 42},  // the confirming second read
      // "CmdSrc" shares the register with "OpMode", which is read twice before it.
      {"Command", {.cmdSrc = 2}, kCmdSrc.reg, 2, 0, 1},
      {"KVI", {.opMode = 2, .s21 = 0}, kSetupS21.reg, 0, 0, 1},
      {"ARF0", {.opMode = 2, .s21 = 0}, kSetupS21.reg, 0, 0, 1},
      {"I2TF0", {}, kSelQrv.reg, 0, 0, 1},
      {"EncOut", {.opMode = 3}, kPosCmdSrc.reg, 0, 0, 1},
      {"QRVSpan", {.commMode = 0, .s22 = 1}, kSetupS22.reg, 0, 0, 1},
      {"SelQRVParam", {.logic = 4}, kFbType.reg, 0, 0, 1},
      // Unreadable logic counts as old logic, which needs a firmware text; there is none.
      {"SelQRVParam", {.logic = 4, .firmware = ""}, kLogicVerRegister, 0, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", silent at register " << int{c.silentAt}
                                    << " after " << c.skip);
    Apply(Where::kDriveOnSerial, 0, c.setup);
    // A first run finds the frame the chosen read is.
    drive().ClearFrameLog();
    int32_t enabled = 42;
    ASSERT_EQ(GetParamEnabled_Tamrix(c.name, 0, &enabled), 1);
    std::optional<uint32_t> before;
    int seen = 0;
    const auto& log = drive().FrameLog();
    for (size_t i = 0; i < log.size() && !before; ++i) {
      if (log[i].Register() == c.silentAt && seen++ == c.skip) before = static_cast<uint32_t>(i);
    }
    ASSERT_TRUE(before.has_value()) << "the rule reads that register";
    if (c.status == 10) {
      // The second read disagrees with the first instead of staying silent.
      drive().Inject({.kind = sim::FaultKind::kWrongByte,
                      .fromExchange = drive().ExchangeCount() + 1 + *before,
                      .count = 1});
    } else {
      drive().Inject({.kind = sim::FaultKind::kSilence,
                      .fromExchange = drive().ExchangeCount() + 1 + *before});
    }
    enabled = 42;
    EXPECT_EQ(GetParamEnabled_Tamrix(c.name, 0, &enabled), c.status);
    EXPECT_EQ(enabled, c.enabled);
    drive().ClearFaults();
  }
}

TEST_F(ParameterAvailabilityTest, FirmwareTextReadFromTheDriveDecides) {
  Apply(Where::kDriveOnSerial, 0, {.logic = 3, .firmware = ""});
  struct {
    uint8_t major, minor, letter;
    const char* text;
    int32_t qrvSelection;
    bool fbDivisor;
  } const cases[] = {
      {102, 0, 0, "102.0A", 0, true},
      {105, 1, 2, "105.1C", 1, false},
      {3, 2, 9, "3.2J", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    standard.window().SetByte(511, c.major);
    standard.window().SetByte(510, c.minor);
    standard.window().SetByte(509, c.letter);
    char text[TAMRIX_STRING_SIZE] = {};
    ASSERT_EQ(GetStringOnline_Tamrix("VerLW", nullptr, text), 1);
    ASSERT_STREQ(text, c.text);
    int32_t enabled = 42;
    EXPECT_EQ(GetParamEnabled_Tamrix("SelQRVParam", 0, &enabled), 1);
    EXPECT_EQ(enabled, c.qrvSelection);
    bool supported = !c.fbDivisor;
    EXPECT_EQ(ParamSupportedByVersion_Tamrix("FBDivisor", text, 3, &supported), 0);
    EXPECT_EQ(supported, c.fbDivisor);
  }
}

// ---- Many names at once -----------------------------------------------------------------------

// Every catalogue variable, and spellings that no rule is keyed on.
std::vector<std::string> BatchNames() {
  std::vector<std::string> names = CatalogueNames();
  names.insert(names.end(), {"kvp", "GEARIN", "NoSuchVariable", ""});
  return names;
}

std::vector<const char*> Pointers(const std::vector<std::string>& names) {
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  return pointers;
}

// Drive states across every input of the rules: first the ones where a rule turns, then a spread
// drawn with a fixed seed, so that a run is repeatable.
std::vector<NodeSetup> ManyStates() {
  std::vector<NodeSetup> states = {
      {},
      {.opMode = 0},
      {.opMode = 2, .s21 = 1},
      {.opMode = 2, .selQrv = 1},
      {.opMode = 3, .posCmdSrc = 0},
      {.cmdSrc = 2},
      {.fbSrc = 1},
      {.selQrv = 1},
      {.commMode = 0, .s22 = 1},
      {.commMode = 0, .s22 = 0},
      {.commMode = 2},
      {.auxFbType = 4},
      {.auxFbType = 6},
      {.fbType = 3},
      {.logic = 3, .firmware = "102.0A"},
      {.logic = 3, .firmware = "3.2A"},
      {.logic = 2, .firmware = "2.1A"},
      {.logic = 3, .firmware = ""},  // "SelQRVParam" cannot be answered: status 5
  };
  const char* const firmware[] = {"4.2A", "3.2A", "106.1B", "S2.0A", "", "105.0C", "100.3A"};
  std::mt19937 draw(19);
  const auto pick = [&](unsigned n) { return static_cast<int>(draw() % n); };
  for (int i = 0; i < 40; ++i) {
    NodeSetup s;
    s.opMode = pick(4);
    s.cmdSrc = pick(3);
    s.fbSrc = pick(2);
    s.selQrv = pick(2);
    s.posCmdSrc = pick(2);
    s.commMode = pick(4);
    s.s21 = pick(2);
    s.s22 = pick(2);
    s.auxFbType = pick(7);
    s.fbType = pick(2) != 0 ? 15 : pick(16);
    s.logic = 2 + pick(3);
    s.firmware = firmware[pick(std::size(firmware))];
    states.push_back(s);
  }
  return states;
}

struct Answers {
  int32_t status;
  std::vector<int32_t> flags;
  bool operator==(const Answers&) const = default;
};

// The single-name export for each name in turn: its flags, and the first status other than 1.
Answers OneByOne(const std::vector<std::string>& names, int node) {
  Answers answers{1, std::vector<int32_t>(names.size(), 42)};
  for (size_t i = 0; i < names.size(); ++i) {
    const int32_t result = GetParamEnabled_Tamrix(names[i].c_str(), node, &answers.flags[i]);
    if (answers.status == 1) answers.status = result;
  }
  return answers;
}

Answers AllAtOnce(const std::vector<std::string>& names, int node) {
  Answers answers{0, std::vector<int32_t>(names.size(), 42)};
  const std::vector<const char*> pointers = Pointers(names);
  answers.status = GetParamsEnabled_Tamrix(pointers.data(), static_cast<int32_t>(names.size()),
                                           node, answers.flags.data());
  return answers;
}

std::ostream& operator<<(std::ostream& out, const Answers& answers) {
  out << "status " << answers.status << ", flags";
  for (int32_t flag : answers.flags) out << ' ' << flag;
  return out;
}

TEST_F(ParameterAvailabilityTest, BatchAnswersAsTheSingleNameExportInEveryState) {
  const std::vector<std::string> names = BatchNames();
  const std::vector<NodeSetup> states = ManyStates();
  std::set<std::vector<int32_t>> distinct;
  std::set<int32_t> statuses;
  for (Where where : kEverywhere) {
    for (size_t k = 0; k < states.size(); ++k) {
      const int node = IsOnline(where) ? 0 : static_cast<int>(k % 6) + 1;
      SCOPED_TRACE(testing::Message() << "state " << k << " on " << Describe(where) << ", node "
                                      << node);
      Connect(where, node);
      Apply(where, node, states[k]);
      const Answers expected = OneByOne(names, node);
      EXPECT_EQ(AllAtOnce(names, node), expected);
      distinct.insert(expected.flags);
      statuses.insert(expected.status);
    }
  }
  // The states do reach the rules: many different answers, and the failing status among them.
  EXPECT_GT(distinct.size(), 40u);
  EXPECT_TRUE(statuses.contains(5));
}

TEST_F(ParameterAvailabilityTest, BatchOnOtherDriveVariantsAndBadNodes) {
  const std::vector<std::string> names = BatchNames();
  for (int32_t variant : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "drive type " << variant);
    Apply(Where::kOfflineSerial, 5, {.opMode = 3});
    configuration().Node(5).driveType = variant;
    const Answers expected = OneByOne(names, 5);
    EXPECT_EQ(expected.status, 0) << "\"ARF0\" has no answer for such a drive";
    EXPECT_EQ(AllAtOnce(names, 5), expected);
  }
  for (int32_t node : {-1, 7}) {
    SCOPED_TRACE(node);
    const Answers expected = OneByOne(names, node);
    EXPECT_EQ(expected.status, 23);
    EXPECT_EQ(AllAtOnce(names, node), expected);
  }
}

TEST_F(ParameterAvailabilityTest, BatchArgumentsAreChecked) {
  const char* const names[] = {"KVP", nullptr, "VerLW"};
  int32_t flags[] = {42, 42, 42};
  Apply(Where::kDriveOnSerial, 0, {.opMode = 1});
  EXPECT_EQ(GetParamsEnabled_Tamrix(names, 3, 0, flags), 8) << "a null name";
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 42);
  EXPECT_EQ(flags[2], 0) << "the names after a null one are still answered";

  int32_t untouched[] = {42, 42, 42};
  EXPECT_EQ(GetParamsEnabled_Tamrix(nullptr, 3, 0, untouched), 8);
  EXPECT_EQ(GetParamsEnabled_Tamrix(names, 3, 0, nullptr), 8);
  EXPECT_EQ(GetParamsEnabled_Tamrix(names, -1, 0, untouched), 8);
  drive().ClearFrameLog();
  EXPECT_EQ(GetParamsEnabled_Tamrix(names, 0, 0, untouched), 1);
  EXPECT_EQ(untouched[0], 42);
  EXPECT_TRUE(Frames().empty()) << "no name, no question to the drive";
}

// The registers the rules read, where they live: reading each at most once costs at most two
// frames per field (a read is confirmed by a second one), fields that share a register adding up.
std::map<uint8_t, size_t> RuleFramesPerRegister() {
  constexpr uint8_t kLogicVerRegister = 30;
  const Field fields[] = {kOpMode, kCmdSrc,  kCommMode, kPosCmdSrc,     kSetupS21,
                          kSetupS22, kSelQrv, kFbSrc,   kFbType,        kAfbMitEn,
                          kAfbHallsDis, kAfbDivisorSrc, kAfbEnDatEnb,  kAfbSrc};
  std::map<uint8_t, size_t> frames;
  for (const Field& field : fields) frames[field.reg] += 2;
  frames[kLogicVerRegister] += 2;
  return frames;
}

TEST_F(ParameterAvailabilityTest, BatchReadsEachRuleRegisterOnce) {
  const std::vector<std::string> names = BatchNames();
  const std::map<uint8_t, size_t> bound = RuleFramesPerRegister();
  size_t boundTotal = 0;
  for (const auto& [reg, frames] : bound) boundTotal += frames;
  const std::vector<NodeSetup> states = ManyStates();
  for (size_t k = 0; k < states.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "state " << k);
    Apply(Where::kDriveOnSerial, 0, states[k]);
    drive().ClearFrameLog();
    (void)AllAtOnce(names, 0);
    std::map<uint8_t, size_t> read;
    for (const auto& f : drive().FrameLog()) {
      EXPECT_FALSE(f.IsWrite()) << "register " << int{f.Register()};
      ++read[f.Register()];
    }
    for (const auto& [reg, frames] : read) {
      const auto allowed = bound.find(reg);
      ASSERT_NE(allowed, bound.end()) << "register " << int{reg} << " is no rule's";
      EXPECT_LE(frames, allowed->second) << "register " << int{reg};
    }
    EXPECT_LE(drive().FrameLog().size(), boundTotal);

    // Name by name, every question reads "OpMode" and whatever its rule needs again.
    drive().ClearFrameLog();
    (void)OneByOne(names, 0);
    EXPECT_GT(drive().FrameLog().size(), 2 * names.size());
  }
}

TEST_F(ParameterAvailabilityTest, BatchOnADriveThatDoesNotAnswerTriesOnce) {
  const std::vector<std::string> names = BatchNames();
  Apply(Where::kDriveOnSerial, 0, {});
  drive().Inject({.kind = sim::FaultKind::kSilence, .fromExchange = drive().ExchangeCount() + 1});
  const uint32_t start = NowMs();
  const Answers batch = AllAtOnce(names, 0);
  const uint32_t took = NowMs() - start;
  EXPECT_EQ(batch.status, 0) << "no response";
  EXPECT_EQ(batch.flags, std::vector<int32_t>(names.size(), 42)) << "\"OpMode\" unread";
  EXPECT_LT(took, 2 * 300u) << "one reply wait, not one per name";
  EXPECT_EQ(OneByOne(names, 0), batch);

  // No port open at all: the same answers, at once.
  ASSERT_EQ(InitComPort(0, 19200), 1);
  const Answers closed = OneByOne(names, 0);
  EXPECT_NE(closed.status, 1);
  EXPECT_EQ(AllAtOnce(names, 0), closed);
}

TEST_F(ParameterAvailabilityTest, BatchOnOfflineNodesNeverTalksToTheDrive) {
  const std::vector<std::string> names = BatchNames();
  for (int node = 1; node <= 6; ++node) {
    SCOPED_TRACE(node);
    Connect(node % 2 == 0 ? Where::kOfflineNetwork : Where::kOfflineSerial, node);
    Apply(Where::kOfflineSerial, node, {.opMode = node % 4});
    drive().ClearFrameLog();
    EXPECT_EQ(AllAtOnce(names, node).status, 1);
    EXPECT_TRUE(Frames().empty());
  }
}

// ---- Properties of many names at once ---------------------------------------------------------

// What the property exports leave in the caller's buffers, each output set to a mark first.
struct PropertyAnswers {
  int32_t status = 0;
  std::vector<int32_t> statuses, datatypes;
  std::vector<double> mins, maxs, defs;
  std::vector<std::string> units;
  bool operator==(const PropertyAnswers&) const = default;

  explicit PropertyAnswers(size_t count)
      : statuses(count, 42), datatypes(count, 42), mins(count, -7.5), maxs(count, -7.5),
        defs(count, -7.5), units(count, "unchanged") {}
};

std::ostream& operator<<(std::ostream& out, const PropertyAnswers& a) {
  out << "status " << a.status << ':';
  for (size_t i = 0; i < a.statuses.size(); ++i) {
    out << " [" << a.statuses[i] << ' ' << a.datatypes[i] << ' ' << a.mins[i] << ' ' << a.maxs[i]
        << ' ' << a.defs[i] << " '" << a.units[i] << "']";
  }
  return out;
}

PropertyAnswers PropertiesOneByOne(const std::vector<std::string>& names) {
  PropertyAnswers answers(names.size());
  answers.status = 1;
  for (size_t i = 0; i < names.size(); ++i) {
    char unit[TAMRIX_UNIT_SIZE] = "unchanged";
    answers.statuses[i] = GetProp_Tamrix(names[i].c_str(), &answers.datatypes[i], &answers.mins[i],
                                         &answers.maxs[i], &answers.defs[i], unit);
    answers.units[i] = unit;
    if (answers.status == 1) answers.status = answers.statuses[i];
  }
  return answers;
}

PropertyAnswers PropertiesAtOnce(const std::vector<std::string>& names) {
  PropertyAnswers answers(names.size());
  std::vector<char> units(names.size() * TAMRIX_UNIT_SIZE);
  for (size_t i = 0; i < names.size(); ++i) {
    std::strcpy(&units[i * TAMRIX_UNIT_SIZE], "unchanged");
  }
  const std::vector<const char*> pointers = Pointers(names);
  answers.status = GetProps_Tamrix(pointers.data(), static_cast<int32_t>(names.size()),
                                   answers.datatypes.data(), answers.mins.data(),
                                   answers.maxs.data(), answers.defs.data(), units.data(),
                                   TAMRIX_UNIT_SIZE, answers.statuses.data());
  for (size_t i = 0; i < names.size(); ++i) answers.units[i] = &units[i * TAMRIX_UNIT_SIZE];
  return answers;
}

// A property state: the enabling rules' states, and what only the properties turn on: a drive
// left on the retired command source 3 (put right by the first question about "CmdSrc", so a
// later name sees 2) and the logic version byte of the memory window ("DeadBand" is narrow on a
// major version below 3).
struct PropertyState {
  NodeSetup setup;
  int commandSource = -1;   // on the drive only; -1: the setup's
  int windowMajor = 4;
};

class PropertiesBatchTest : public ParameterAvailabilityTest {
 protected:
  // The state on `where`, with node `node` current and, for the drive, its model and units read
  // as a tool reads them when it opens the drive.
  void Prepare(Where where, int node, const PropertyState& state) {
    Connect(where, node);
    Apply(where, node, state.setup);
    if (IsOnline(where)) {
      if (state.commandSource >= 0) SetField(true, 0, kCmdSrc, state.commandSource);
      standard.window().SetByte(511, static_cast<uint8_t>(state.windowMajor));
      int32_t model = 0, units = 0;
      (void)GetModelOnline_Tamrix(&model);
      (void)GetModeOnline_Tamrix(&units);
    }
    ASSERT_EQ(SetNode_Tamrix(node), 1);
    // "DeadBand"'s range is the one of the layout in force when it is asked for, which the
    // previous question about it may have switched: each run starts from the table's.
    registers().SetDeadBandLayout(tamrix::kDeadBandNarrow);
  }
};

std::vector<PropertyState> PropertyStates() {
  std::vector<PropertyState> states;
  for (const NodeSetup& setup : ManyStates()) states.push_back({setup});
  states.push_back({{}, 3});
  states.push_back({{.opMode = 0}, 3});
  states.push_back({{}, -1, 2});
  states.push_back({{.opMode = 0, .logic = 2, .firmware = "2.1A"}, 3, 2});
  return states;
}

TEST_F(PropertiesBatchTest, AnswersAsTheSingleNameExportInEveryState) {
  const std::vector<std::string> names = BatchNames();
  const std::vector<PropertyState> states = PropertyStates();
  std::set<PropertyAnswers, bool (*)(const PropertyAnswers&, const PropertyAnswers&)> distinct(
      [](const PropertyAnswers& a, const PropertyAnswers& b) {
        return std::tie(a.datatypes, a.mins, a.maxs, a.defs, a.units) <
               std::tie(b.datatypes, b.mins, b.maxs, b.defs, b.units);
      });
  std::set<int32_t> statuses;
  for (Where where : kEverywhere) {
    for (size_t k = 0; k < states.size(); ++k) {
      if (!IsOnline(where) && states[k].commandSource >= 0) continue;  // a drive's state only
      const int node = IsOnline(where) ? 0 : static_cast<int>(k % 6) + 1;
      SCOPED_TRACE(testing::Message() << "state " << k << " on " << Describe(where) << ", node "
                                      << node);
      Prepare(where, node, states[k]);
      const PropertyAnswers expected = PropertiesOneByOne(names);
      // The questions change the drive (a retired command source) and the layouts: the same start.
      Prepare(where, node, states[k]);
      EXPECT_EQ(PropertiesAtOnce(names), expected);
      distinct.insert(expected);
      statuses.insert(expected.statuses.begin(), expected.statuses.end());
    }
  }
  // The states do reach the answers: many different tables, unknown names among them.
  EXPECT_GT(distinct.size(), 10u);
  EXPECT_TRUE(statuses.contains(8));
}

TEST_F(PropertiesBatchTest, ADriveThatDoesNotAnswerGivesTheSameAnswersOnce) {
  const std::vector<std::string> names = BatchNames();
  Prepare(Where::kDriveOnSerial, 0, {});
  drive().Inject({.kind = sim::FaultKind::kSilence, .fromExchange = drive().ExchangeCount() + 1});
  const PropertyAnswers expected = PropertiesOneByOne(names);
  EXPECT_NE(expected.status, 1);
  const uint32_t start = NowMs();
  EXPECT_EQ(PropertiesAtOnce(names), expected);
  EXPECT_LT(NowMs() - start, 10 * 300u) << "each reading given up once, not once per name";
}

// Node 0's answers depend on the command source (unit texts, "CmdSrc" itself, the command
// pair), the logic version (current limits, conversions whose format changed), the command pair
// "PWMMinus"/"PWMPlus" ("CmdGain", "CmdOffset") and the logic's major version in the memory
// window ("DeadBand"'s width). Each read once: two frames for each of the one-byte settings, four
// for each two-byte register, five for the window byte (bank saved, bank and address written,
// data read, bank put back); its writes change only the window's own address registers.
TEST_F(PropertiesBatchTest, NodeZeroReadsEachRegisterTheAnswersDependOnOnce) {
  const std::vector<std::string> names = BatchNames();
  Prepare(Where::kDriveOnSerial, 0, {});
  drive().ClearFrameLog();
  ASSERT_EQ(PropertiesAtOnce(names).statuses.size(), names.size());
  std::map<std::string, size_t> read;
  for (const auto& f : drive().FrameLog()) {
    ++read[std::string(f.IsWrite() ? "W" : "R") + std::to_string(f.Register())];
  }
  const std::map<std::string, size_t> derived = {
      {"R1", 2},  {"R30", 2}, {"R5", 2}, {"R6", 2}, {"R7", 2}, {"R8", 2},
      {"R43", 1},     {"W43", 2},     {"W42", 1}, {"R44", 1},
  };
  EXPECT_EQ(read, derived);

  drive().ClearFrameLog();
  (void)PropertiesOneByOne(names);
  EXPECT_GT(drive().FrameLog().size(), 2 * names.size()) << "name by name: the source each time";
}

// In a span of remembered reads, a window byte read leaves the readings of other registers
// standing, and forgets the window's own address, which it changed.
TEST_F(PropertiesBatchTest, AWindowReadForgetsOnlyTheWindowsRegisters) {
  Prepare(Where::kDriveOnSerial, 0, {});
  const tamrix::RegisterMap::RememberedReads span(registers());
  int32_t source = -1, address = -1;
  ASSERT_EQ(registers().ReadRegister("CmdSrc", source), 1);
  ASSERT_EQ(registers().ReadRegister("MTRAddress", address), 1);
  uint8_t major = 0;
  ASSERT_EQ(registers().ReadMtrByte(511, major), 1);
  EXPECT_EQ(major, 4);
  drive().ClearFrameLog();
  uint8_t again = 0;
  ASSERT_EQ(registers().ReadMtrByte(511, again), 1);
  EXPECT_EQ(again, major);
  ASSERT_EQ(registers().ReadRegister("CmdSrc", source), 1);
  EXPECT_TRUE(Frames().empty()) << "the byte and the command source stand as read";
  int32_t after = -1;
  ASSERT_EQ(registers().ReadRegister("MTRAddress", after), 1);
  EXPECT_EQ(after, 255) << "the bank put back, the low address the byte's";
  EXPECT_FALSE(Frames().empty());
}

TEST_F(PropertiesBatchTest, ArgumentsAreChecked) {
  Prepare(Where::kDriveOnSerial, 0, {});
  const char* const names[] = {"KVP", nullptr, "NoSuchVariable"};
  int32_t datatypes[3] = {42, 42, 42}, statuses[3] = {42, 42, 42};
  double mins[3] = {}, maxs[3] = {}, defs[3] = {};
  char units[3 * TAMRIX_UNIT_SIZE] = {};
  EXPECT_EQ(GetProps_Tamrix(names, 3, datatypes, mins, maxs, defs, units, TAMRIX_UNIT_SIZE,
                            statuses), 8);
  EXPECT_EQ(statuses[0], 1);
  EXPECT_EQ(datatypes[0], 27);
  EXPECT_STREQ(units, " Arms/rad/sec");
  EXPECT_EQ(statuses[1], 8) << "a null name, as GetProp_Tamrix answers it";
  EXPECT_EQ(statuses[2], 8);
  EXPECT_EQ(GetProps_Tamrix(names, 1, datatypes, mins, maxs, defs, nullptr, 0, statuses), 1)
      << "no unit texts wanted";

  int32_t untouched[3] = {42, 42, 42};
  const auto refused = [&](const char* const* n, int32_t count, int32_t* types, double* lo,
                           double* hi, double* def, char* u, int32_t size, int32_t* s) {
    return GetProps_Tamrix(n, count, types, lo, hi, def, u, size, s);
  };
  drive().ClearFrameLog();
  EXPECT_EQ(refused(nullptr, 3, datatypes, mins, maxs, defs, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, nullptr, mins, maxs, defs, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, datatypes, nullptr, maxs, defs, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, datatypes, mins, nullptr, defs, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, datatypes, mins, maxs, nullptr, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, datatypes, mins, maxs, defs, units, 16, nullptr), 8);
  EXPECT_EQ(refused(names, -1, datatypes, mins, maxs, defs, units, 16, untouched), 8);
  EXPECT_EQ(refused(names, 3, datatypes, mins, maxs, defs, units, TAMRIX_UNIT_SIZE - 1,
                    untouched), 8)
      << "unit buffers too small for a unit text";
  EXPECT_EQ(refused(names, 0, datatypes, mins, maxs, defs, units, 16, untouched), 1);
  EXPECT_EQ(untouched[0], 42);
  EXPECT_TRUE(Frames().empty()) << "nothing asked of the drive";
}

// ---- Settings and live readings ----------------------------------------------------------------

// The live readings, whatever the link.
const char* const kDynamicNames[] = {
    "HSOT",        "CmdIn",         "DInp1 (EnbHWInp)", "DInp2 (InhibitCW)", "DInp3 (InhibitCCW)",
    "DInp4 (MSInp1)", "DInp1",      "DInp2",         "DInp3",         "DInp4",
    "HSInp1",      "DriveOK",       "EMUAI",         "EMUBI",         "Enabled",
    "ExtFaults",   "FaultCode",     "FoldBack",      "HallInp",       "HSTemp",
    "IdFB",        "IFB",           "LogicVer",      "Model",         "MTemp",
    "PosFB",       "PosFBMTrn",     "PWMLo",         "SerialNum",     "SetupS1",
    "SetupS2",     "QRVExtFaults",  "QRVPosMT",      "SixStep",       "SetupS2-1",
    "SetupS2-2",   "VBus",          "VelFB",         "Velocity",      "VerLW",
    "AuxFBComAng", "AuxFBEnDatFlt", "AuxFBHallFlt",  "AuxFBPTCFlt",   "AuxFBSCDFlt",
    "EnDatDistMT", "EnDatPPR",
};
// Live on the network, where the controller commands the drive.
const char* const kDynamicOnNetwork[] = {"Command", "OpMode", "SWEnable"};

int32_t StaticOrDynamic(const std::string& name) {
  int32_t type = 42;
  EXPECT_EQ(GetParamStaticOrDynamic_Tamrix(name.c_str(), &type), 1) << name;
  return type;
}

TEST_F(ParameterAvailabilityTest, EveryVariableIsASettingOrALiveReading) {
  ASSERT_EQ(std::size(kDynamicNames), 47u);
  const std::set<std::string> dynamic(std::begin(kDynamicNames), std::end(kDynamicNames));
  const std::set<std::string> dynamicOnNetwork(std::begin(kDynamicOnNetwork),
                                               std::end(kDynamicOnNetwork));
  const std::vector<std::string> catalogue = CatalogueNames();
  const std::set<std::string> known(catalogue.begin(), catalogue.end());
  for (const std::string& name : dynamic) EXPECT_TRUE(known.contains(name)) << name;

  std::vector<std::string> names = catalogue;
  names.insert(names.end(), {"command", "OPMODE", "velocity", "NoSuchVariable", "", "VBus "});
  for (int32_t linkType : {1, 2}) {
    if (linkType == 2) {
      link().UseNetworkTransport(nullptr, commtamrix::RinglinkGeneration::kV4);
    }
    ASSERT_EQ(GetCommType(), linkType);
    for (const std::string& name : names) {
      SCOPED_TRACE(testing::Message() << name << " on link type " << linkType);
      const bool live =
          dynamic.contains(name) || (linkType == 2 && dynamicOnNetwork.contains(name));
      EXPECT_EQ(StaticOrDynamic(name), live ? 1 : 0);
    }
  }
  EXPECT_EQ(GetParamStaticOrDynamic_Tamrix(nullptr, nullptr), 8);
  int32_t type = 42;
  EXPECT_EQ(GetParamStaticOrDynamic_Tamrix(nullptr, &type), 8);
  EXPECT_EQ(type, 42);
  EXPECT_EQ(GetParamStaticOrDynamic_Tamrix("Velocity", nullptr), 8);
}

// ---- The logic-version check -----------------------------------------------------------------

TEST_F(ParameterAvailabilityTest, LogicVersionCheckReadsTheDrive) {
  struct {
    uint8_t version;
    bool atLeast2;
  } const cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, true}, {15, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.version});
    standard.logic().SetVersion(c.version);
    drive().ClearFrameLog();
    bool yesno = !c.atLeast2;
    EXPECT_EQ(CKLogicVersion_Tamrix(&yesno), 1);
    EXPECT_EQ(yesno, c.atLeast2);
    bool readsLogicVersion = false;
    for (const auto& f : drive().FrameLog()) readsLogicVersion |= f.Register() == 30;
    EXPECT_TRUE(readsLogicVersion);
  }
}

TEST_F(ParameterAvailabilityTest, LogicVersionCheckWithoutAnswerSaysNo) {
  standard.logic().SetVersion(4);
  drive().Inject({.kind = sim::FaultKind::kSilence, .fromExchange = drive().ExchangeCount() + 1});
  bool yesno = true;
  EXPECT_EQ(CKLogicVersion_Tamrix(&yesno), 0) << "no response";
  EXPECT_FALSE(yesno);
  drive().ClearFaults();

  link().UseNetworkTransport(nullptr, commtamrix::RinglinkGeneration::kV4);
  yesno = true;
  EXPECT_EQ(CKLogicVersion_Tamrix(&yesno), 29) << "no network node";
  EXPECT_FALSE(yesno);

  EXPECT_EQ(CKLogicVersion_Tamrix(nullptr), 8);
}

}  // namespace
