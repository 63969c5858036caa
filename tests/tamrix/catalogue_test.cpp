// An independent copy on purpose: the size, names and rows below are written out by hand.
// The variable catalogue: its size and order, the selections the transfers draw, the name index,
// the flag queries and the unit-text rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/simulated_drive.h"
#include "tamrix/catalogue/variable_definition.h"

namespace {

using testing_support::SimulatedDriveTest;
using tamrix::Flag;
using tamrix::Selection;

class CatalogueTest : public SimulatedDriveTest {};

TEST_F(CatalogueTest, HoldsItsVariablesInOrder) {
  EXPECT_EQ(GetVarNum_Tamrix(), 159);
  EXPECT_EQ(catalogue().count(), 160);
  char name[TAMRIX_NAME_SIZE] = "untouched";
  ASSERT_TRUE(GetVarName_Tamrix(1, name));
  EXPECT_STREQ(name, "AFBDivisorSrc");
  ASSERT_TRUE(GetVarName_Tamrix(159, name));
  EXPECT_STREQ(name, "VerLW");
  ASSERT_TRUE(GetVarName_Tamrix(45, name));
  EXPECT_STREQ(name, "DInp1 (EnbHWInp)");
  strcpy(name, "untouched");
  EXPECT_FALSE(GetVarName_Tamrix(0, name));
  EXPECT_FALSE(GetVarName_Tamrix(160, name)) << "the terminator has no name";
  EXPECT_FALSE(GetVarName_Tamrix(-3, name));
  EXPECT_FALSE(GetVarName_Tamrix(5, nullptr));
  EXPECT_STREQ(name, "untouched");

  const tamrix::VariableDefinition* terminator = catalogue().at(160);
  ASSERT_NE(terminator, nullptr);
  EXPECT_EQ(terminator->id, 0xFFFFFFFFu);
  EXPECT_EQ(terminator->name, nullptr);
  EXPECT_STREQ(terminator->description, "Table terminator");
}

TEST_F(CatalogueTest, SelectionsHaveTheirSizes) {
  struct {
    Selection selection;
    size_t size;
  } const cases[] = {
      {Selection::kTransferSet, 83},        {Selection::kUserWriteSet, 69},
      {Selection::kUserNetworkWriteSet, 65}, {Selection::kMfgTransferSet, 14},
      {Selection::kMfgFileSet, 14},          {Selection::kUserFileCandidates, 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.selection));
    EXPECT_EQ(catalogue().select(c.selection).size(), c.size);
  }
  // Composite variables are presented but never transferred themselves.
  const auto transfer = catalogue().select(Selection::kTransferSet);
  for (const auto* d : transfer) EXPECT_STRNE(d->name, "AuxFBType");
  EXPECT_STREQ(transfer.front()->name, "AFBDivisorSrc") << "catalogue order";
}

struct Row {
  const char* name;
  uint32_t id;
  uint16_t flags;
  int32_t version;
  int32_t code;
  const char* units[4];
};

TEST_F(CatalogueTest, RowsMatchTheDrivesVariables) {
  // Bit k of the flags is flag k, spelt by number here as the drive numbers them.
  constexpr auto F = [](int flag) { return static_cast<uint16_t>(1u << flag); };
  const Row rows[] = {
      {"AuxFBComAng", 7, F(0) | F(1) | F(3) | F(5) | F(6) | F(11) | F(12) | F(13), 3, 244,
       {"  ", "\t  ", "  ", "  "}},
      {"CmdGain", 16, F(1) | F(2) | F(3) | F(4) | F(5) | F(10) | F(11) | F(12), 2, 601,
       {" kRPM/V", " Arms/V", " kRPM/%", " Arms/%"}},
      {"ExtFaults", 56, F(0) | F(1) | F(3) | F(4) | F(5) | F(6) | F(10) | F(11) | F(12), 2, 701,
       {"\t", "  ", "  ", "  "}},
      {"KVP", 95, F(1) | F(2) | F(3) | F(4) | F(5) | F(7) | F(10) | F(11) | F(12) | F(13), 2, 27,
       {" Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec"}},
      {"PWMMinus", 111, F(1) | F(2) | F(3) | F(4) | F(5) | F(10) | F(11) | F(13), 2, 603,
       {" RPM", "\tArms", " RPM", " Arms"}},
      {"FbType", 140, F(1) | F(2) | F(3) | F(4) | F(5) | F(10) | F(11) | F(12) | F(13), 4, 1,
       {"  ", "  ", "  ", "  "}},
      {"EnDatNumClks", 52, F(0) | F(3) | F(5) | F(11) | F(13), 3, 247,
       {"  ", "\t  ", "  ", "  "}},
      {"PWMFreq", 109, F(2) | F(3) | F(4) | F(5) | F(9) | F(10) | F(11) | F(12) | F(13), 2, 15,
       {" KHz", " KHz", " KHz", " KHz"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const tamrix::VariableDefinition* d = catalogue().find(row.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, row.id);
    EXPECT_EQ(d->flags, row.flags);
    EXPECT_EQ(d->minLogicVersion, row.version);
    EXPECT_EQ(static_cast<int32_t>(d->conversion), row.code);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(d->unitTexts[i], row.units[i]) << i;
  }
  EXPECT_STREQ(catalogue().find("Model")->description, "Drive model number");
}

TEST_F(CatalogueTest, EveryRecordIsListedAndNoUnitTextIsLongerThanThirteen) {
  for (int position = 1; position <= static_cast<int>(tamrix::kVariableCount); ++position) {
    const tamrix::VariableDefinition* d = catalogue().at(position);
    SCOPED_TRACE(d->name);
    EXPECT_TRUE(d->Has(Flag::kListed));
    EXPECT_LE(std::strlen(d->name), 18u);
    for (const char* unit : d->unitTexts) EXPECT_LE(std::strlen(unit), 13u);
    EXPECT_EQ(catalogue().find(d->name), d) << "every name finds its own record";
  }
}

TEST_F(CatalogueTest, NamesAreFoundInAnyCaseButExactlyOtherwise) {
  char name[TAMRIX_NAME_SIZE] = {};
  struct {
    const char* given;
    const char* canonical;  // null: unknown
  } const cases[] = {
      {"kvp", "KVP"},
      {"KVP ", nullptr},
      {"dinp1 (enbhwinp)", "DInp1 (EnbHWInp)"},
      {"DInp1", "DInp1"},
      {"EnbHWInp", "EnbHWInp"},
      {"DInp1 (EnbHWInp", nullptr},
      {"", nullptr},
      {"ExtFaults1", nullptr},  // the register map's own entry, not a catalogue variable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(GetStdVarName_Tamrix(c.given, name), c.canonical != nullptr);
    if (c.canonical) {
      EXPECT_STREQ(name, c.canonical);
    }
  }
  EXPECT_FALSE(GetStdVarName_Tamrix(nullptr, name));
  EXPECT_FALSE(GetStdVarName_Tamrix("KVP", nullptr));
  const std::string longName(5000, 'K');
  EXPECT_FALSE(GetStdVarName_Tamrix(longName.c_str(), name));
}

TEST_F(CatalogueTest, CommandIsWritableOnlyOnTheSerialLink) {
  bool readOnly = true;
  ASSERT_TRUE(ReadOnly_Tamrix("Command", &readOnly));
  EXPECT_FALSE(readOnly);

  link().UseNetworkTransport(nullptr, commtamrix::RinglinkGeneration::kV4);
  ASSERT_TRUE(ReadOnly_Tamrix("Command", &readOnly));
  EXPECT_TRUE(readOnly);

  // Another spelling reports the flag as last rewritten, without rewriting it.
  ASSERT_EQ(InitComPort(0, 19200), 1);
  ASSERT_TRUE(ReadOnly_Tamrix("COMMAND", &readOnly));
  EXPECT_TRUE(readOnly);
  ASSERT_TRUE(ReadOnly_Tamrix("Command", &readOnly));
  EXPECT_FALSE(readOnly);

  ASSERT_TRUE(ReadOnly_Tamrix("Velocity", &readOnly));
  EXPECT_TRUE(readOnly);
  readOnly = true;
  EXPECT_FALSE(ReadOnly_Tamrix("NoSuchVariable", &readOnly));
  EXPECT_TRUE(readOnly) << "unwritten for an unknown name";
}

TEST_F(CatalogueTest, ForUserFollowsTheLink) {
  struct {
    const char* name;
    bool serial;
    bool network;
  } const cases[] = {
      {"AFBSrc", false, false},   // not presented
      {"AuxFBType", false, true}, {"BQ0K1", false, false}, {"KVP", true, true},
      {"Model", true, true},      {"FBDivisor", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool forUser = true;
    ASSERT_EQ(InitComPort(0, 19200), 1);
    ASSERT_TRUE(ForUser_Tamrix(c.name, &forUser));
    EXPECT_EQ(forUser, c.serial);
    link().UseNetworkTransport(nullptr, commtamrix::RinglinkGeneration::kV4);
    ASSERT_TRUE(ForUser_Tamrix(c.name, &forUser));
    EXPECT_EQ(forUser, c.network);
  }
  bool forUser = true;
  EXPECT_FALSE(ForUser_Tamrix("nonsense", &forUser));
  EXPECT_FALSE(forUser) << "written false first";
}

TEST_F(CatalogueTest, PlainFlagQueries) {
  struct {
    bool (TAMRIX_CALL* query)(const char*, bool*);
    const char* name;
    bool expected;
  } const cases[] = {
      {QRVSelect_Tamrix, "KVP", true},         {QRVSelect_Tamrix, "KPP", false},
      {QRVSelect_Tamrix, "mtemplimitpol", true}, {EnabledUnchange_Tamrix, "PWMFreq", true},
      {EnabledUnchange_Tamrix, "KVP", false},  {StatVar_Tamrix, "Velocity", true},
      {StatVar_Tamrix, "KVP", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool value = !c.expected;
    ASSERT_TRUE(c.query(c.name, &value));
    EXPECT_EQ(value, c.expected);
    bool untouched = true;
    EXPECT_FALSE(c.query("Unknown", &untouched));
    EXPECT_TRUE(untouched);
    EXPECT_FALSE(c.query(nullptr, &untouched));
  }
}

TEST_F(CatalogueTest, UnitTextFollowsCommandSourceAndUnits) {
  const tamrix::VariableDefinition& gain = *catalogue().find("CmdGain");
  EXPECT_STREQ(tamrix::VariableCatalogue::unitText(gain, false, false), " kRPM/V");
  EXPECT_STREQ(tamrix::VariableCatalogue::unitText(gain, false, true), " Arms/V");
  EXPECT_STREQ(tamrix::VariableCatalogue::unitText(gain, true, false), " kRPM/%");
  EXPECT_STREQ(tamrix::VariableCatalogue::unitText(gain, true, true), " Arms/%");
}

TEST_F(CatalogueTest, NonVolatileQueriesNeedTheDrivesLogicVersion) {
  bool nv = true;
  // No link: the logic version cannot be read.
  EXPECT_TRUE(UserNVPara_Tamrix("KVP", &nv));
  EXPECT_FALSE(nv);
  nv = true;
  EXPECT_FALSE(MfgNVPara_Tamrix("VBusOV", &nv));
  EXPECT_TRUE(nv) << "unwritten";

  OpenLink();  // the simulated drive runs logic version 4
  ASSERT_TRUE(UserNVPara_Tamrix("FbType", &nv));
  EXPECT_TRUE(nv);
  ASSERT_TRUE(MfgNVPara_Tamrix("VBusOV", &nv));
  EXPECT_TRUE(nv);
  ASSERT_TRUE(MfgNVPara_Tamrix("KVP", &nv));
  EXPECT_FALSE(nv);
  standard.logic().SetVersion(3);
  ASSERT_TRUE(UserNVPara_Tamrix("FbType", &nv));
  EXPECT_FALSE(nv) << "FbType came with logic version 4";
  ASSERT_TRUE(UserNVPara_Tamrix("AFBSrc", &nv));
  EXPECT_FALSE(nv) << "not presented";
  EXPECT_FALSE(UserNVPara_Tamrix("NoSuch", &nv));
  EXPECT_FALSE(MfgNVPara_Tamrix("NoSuch", &nv));
}

// The answers for a given logic version are the ones the single-name queries give against a drive
// running that version, for every variable, and come without a word on the line.
TEST_F(CatalogueTest, NonVolatileQueriesForAKnownLogicVersionMatchTheDrivesAnswers) {
  OpenLink();
  for (const int32_t version : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(version);
    standard.logic().SetVersion(static_cast<uint8_t>(version));
    for (int32_t position = 1; position <= GetVarNum_Tamrix(); ++position) {
      char name[TAMRIX_NAME_SIZE] = {};
      ASSERT_TRUE(GetVarName_Tamrix(position, name));
      SCOPED_TRACE(name);
      bool userLive = false, mfgLive = false;
      ASSERT_TRUE(UserNVPara_Tamrix(name, &userLive));
      ASSERT_TRUE(MfgNVPara_Tamrix(name, &mfgLive));
      drive().ClearFrameLog();
      bool user = !userLive, mfg = !mfgLive;
      ASSERT_TRUE(NVParaForLogic_Tamrix(name, version, &user, &mfg));
      EXPECT_EQ(user, userLive);
      EXPECT_EQ(mfg, mfgLive);
      EXPECT_TRUE(drive().FrameLog().empty());
    }
  }
  bool user = true, mfg = true;
  EXPECT_TRUE(NVParaForLogic_Tamrix("VBusOV", 4, nullptr, &mfg));
  EXPECT_TRUE(mfg);
  EXPECT_TRUE(NVParaForLogic_Tamrix("VBusOV", 4, &user, nullptr));
  EXPECT_FALSE(user);
  mfg = false;
  EXPECT_FALSE(NVParaForLogic_Tamrix("NoSuch", 4, &user, &mfg));
  EXPECT_FALSE(NVParaForLogic_Tamrix(nullptr, 4, &user, &mfg));
  EXPECT_FALSE(user) << "unwritten";
  EXPECT_FALSE(mfg) << "unwritten";
}

}  // namespace
