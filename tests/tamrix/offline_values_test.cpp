// The offline copy of each node in user values, the properties a parameter editor shows, and the
// per-model default tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "support/simulated_drive.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/default_tables.h"
#include "tamrix/catalogue/value_strings.h"

namespace {

using testing_support::SimulatedDriveTest;

class OfflineValuesTest : public SimulatedDriveTest {
 protected:
  // An offline node prepared as a front end does it.
  void UseOfflineNode(int node) {
    ASSERT_EQ(SetupOfflineNode_Tamrix(node), 1);
    ASSERT_EQ(SetNode_Tamrix(node), 1);
  }
  double Get(const char* name) {
    double value = std::nan("");
    EXPECT_EQ(GetVariable_Tamrix(name, &value), 1) << name;
    return value;
  }
  int32_t Raw(const char* name, int node) {
    int32_t raw = 0;
    EXPECT_EQ(registers().GetNodeRaw(name, node, raw), 1);
    return raw;
  }
};

TEST_F(OfflineValuesTest, PutsConvertAndGetsGiveWhatTheRawValueHolds) {
  UseOfflineNode(3);
  ASSERT_EQ(PutVariable_Tamrix("KVP", 0.0515), 1);
  // 0.0515 is 25.9 steps of 9 A x 0.000221: the nearest number the format holds is 26.
  EXPECT_DOUBLE_EQ(Get("KVP"), tamrix::Round(9 * 0.000221 * 26, 3));
  EXPECT_NE(Get("KVP"), 0.0515);
  EXPECT_EQ(Raw("KVP", 0), 64) << "other nodes keep theirs";

  ASSERT_EQ(PutVariable_Tamrix("OpMode", 1.9), 1);
  EXPECT_EQ(Raw("OpMode", 3), 1);
  EXPECT_EQ(configuration().Node(3).activeUnits, 1);
  EXPECT_EQ(PutVariable_Tamrix("OpMode", 4.0), 23);
  EXPECT_EQ(Raw("OpMode", 3), 1);

  ASSERT_EQ(PutVariable_Tamrix("Model", 29), 1);
  EXPECT_DOUBLE_EQ(Get("Model"), 29);
  ASSERT_EQ(PutVariable_Tamrix("Model", 99), 1) << "any number is a model here";
  double value = 0;
  EXPECT_EQ(GetVariable_Tamrix("KVP", &value), 9) << "but has no scaling data";
  ASSERT_EQ(PutVariable_Tamrix("Model", 31), 1);

  EXPECT_EQ(PutVariable_Tamrix("DPoles", 32), 23);
  EXPECT_EQ(PutVariable_Tamrix("NoSuch", 1), 8);
  EXPECT_EQ(GetVariable_Tamrix("ExtFaults", &value), 21);
  EXPECT_EQ(GetVariable_Tamrix("HSOT", &value), 21);
  EXPECT_EQ(GetVariable_Tamrix(nullptr, &value), 8);
  EXPECT_TRUE(Frames().empty()) << "offline work never talks to a drive";
}

TEST_F(OfflineValuesTest, AuxFeedbackTypeAndTheMitutoyoFirmware) {
  UseOfflineNode(2);
  ASSERT_EQ(PutVariable_Tamrix("AuxFBType", 6), 1);
  EXPECT_EQ(Raw("AFBMitEn", 2), 0);
  EXPECT_EQ(Raw("AFBHallsDis", 2), 1);
  catalogue().firmwareVersion = "3.2J";
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 6);
  catalogue().firmwareVersion = "3.2I";
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 0) << "without Mitutoyo support the encoder bit counts as set";
  catalogue().firmwareVersion = "";
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 0);
  ASSERT_EQ(PutVariable_Tamrix("AuxFBType", 4.7), 1);
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 4);
  EXPECT_EQ(PutVariable_Tamrix("AuxFBType", 7), 22);
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 4);
}

TEST_F(OfflineValuesTest, CommandGainAndOffsetKeepEachOther) {
  UseOfflineNode(1);
  ASSERT_EQ(PutVariable_Tamrix("OpMode", 1), 1);  // velocity units
  ASSERT_EQ(PutVariable_Tamrix("CmdOffset", 1.5), 1);
  const double gain = Get("CmdGain");
  ASSERT_EQ(PutVariable_Tamrix("CmdGain", gain / 2), 1);
  EXPECT_NEAR(Get("CmdGain"), gain / 2, 1e-6);
  EXPECT_NEAR(Get("CmdOffset"), 1.5, 0.002);
}

TEST_F(OfflineValuesTest, EveryVariableOnAnOfflineNode) {
  UseOfflineNode(5);
  int accepted = 0;
  for (int position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    ASSERT_TRUE(GetVarName_Tamrix(position, name));
    SCOPED_TRACE(name);
    double value = std::nan("");
    const int32_t read = GetVariable_Tamrix(name, &value);
    if (read != 1) {
      EXPECT_TRUE(read == 21 || read == 9 || read == 8) << read;
      continue;
    }
    // A value just inside the raw range's top, written and read back.
    int32_t datatype = 0;
    double min = 0, max = 0, def = 0;
    char unit[TAMRIX_UNIT_SIZE] = {};
    const int32_t props = GetProp_Tamrix(name, &datatype, &min, &max, &def, unit);
    ASSERT_TRUE(props == 1 || props == 21) << props;
    if (props != 1 || !std::isfinite(min) || !std::isfinite(max)) continue;
    const double candidate = max;
    const int32_t put = PutVariable_Tamrix(name, candidate);
    double after = std::nan("");
    ASSERT_EQ(GetVariable_Tamrix(name, &after), 1);
    if (put == 1) {
      ++accepted;
      // What is read back is the value of the stored raw number, not necessarily what was put.
      const tamrix::VariableDefinition* d = catalogue().find(name);
      const auto code = static_cast<int32_t>(d->conversion);
      if (code >= 10 && code <= 599) {
        const tamrix::RegisterEntry* entry = registers().FindRegister(name);
        double expected = 0;
        ASSERT_EQ(library().scaling.RawToEng(d->conversion, configuration().Node(5).activeUnits,
                                             31, entry->nodeValue[5], 5, expected),
                  1);
        EXPECT_EQ(after, expected);
      }
    } else {
      EXPECT_EQ(after, value) << "a refused value leaves the copy as it was";
    }
  }
  EXPECT_GT(accepted, 100);
}

TEST_F(OfflineValuesTest, PropertiesOfAnOfflineNode) {
  UseOfflineNode(3);
  struct {
    const char* name;
    int32_t datatype;
    double min, max, def;
    const char* unit;
  } const cases[] = {
      {"AuxFBType", 3, 0.0, 6.0, 1.0, "  "},
      {"ILmtPlus", 44, 0.0, 100.0, 100.0, " %"},
      {"DPoles", 1, 0.0, 31.0, 3.0, " Poles"},
      {"ExtFaults", 1, 0.0, 31.0, 0.0, "  "},  // its tab text is the velocity one
      {"HSOT", 51, tamrix::Round((-50.76 + 127) / 0.6768 + 25, 1), tamrix::Round(-50.76 / 0.6768 + 25, 1),
       tamrix::Round((-50.76 + 88) / 0.6768 + 25, 1), " degrees C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t datatype = 0;
    double min = -1, max = -1, def = -1;
    char unit[TAMRIX_UNIT_SIZE] = "unchanged";
    ASSERT_EQ(GetProp_Tamrix(c.name, &datatype, &min, &max, &def, unit), 1);
    EXPECT_EQ(datatype, c.datatype);
    EXPECT_DOUBLE_EQ(min, c.min);
    EXPECT_DOUBLE_EQ(max, c.max);
    EXPECT_DOUBLE_EQ(def, c.def);
    EXPECT_STREQ(unit, c.unit);
  }
  configuration().Node(3).logicVersion = 2;
  int32_t datatype = 0;
  double min = -1, max = -1, def = -1;
  ASSERT_EQ(GetProp_Tamrix("ILmtMinus", &datatype, &min, &max, &def, nullptr), 1);
  EXPECT_EQ(datatype, 1);
  EXPECT_DOUBLE_EQ(max, 3.0);
  EXPECT_EQ(library().layouts.ConversionOf(*catalogue().find("ILmtMinus")),
            tamrix::Conversion::kChoice);
  EXPECT_EQ(registers().LayoutNow("ILmtMinus")->fpgaAddress, 13);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(OfflineValuesTest, NodeZeroTakesItsPropertiesFromTheDrive) {
  int32_t datatype = 0;
  double min = -1, max = -1, def = -1;
  char unit[TAMRIX_UNIT_SIZE] = "unchanged";
  // No link: the numbers are written, but without the command source there is no unit text.
  EXPECT_EQ(GetProp_Tamrix("KVP", &datatype, &min, &max, &def, unit), 99);
  EXPECT_EQ(datatype, 27);
  EXPECT_STREQ(unit, "unchanged");
  EXPECT_EQ(GetProp_Tamrix("CmdSrc", &datatype, &min, &max, &def, unit), 3) << "the link's status";

  OpenLink();
  drive().SetRegister(1, static_cast<uint8_t>((drive().Register(1) & ~0x30) | (3 << 4)));
  ASSERT_EQ(GetProp_Tamrix("CmdSrc", &datatype, &min, &max, &def, unit), 1);
  EXPECT_EQ((drive().Register(1) >> 4) & 3, 2) << "a command source of 3 is put right";
  ASSERT_EQ(GetProp_Tamrix("KVP", &datatype, &min, &max, &def, unit), 1);
  EXPECT_STREQ(unit, " Arms/rad/sec");

  standard.logic().SetVersion(2);
  ASSERT_EQ(GetProp_Tamrix("ILmtPlus", &datatype, &min, &max, &def, unit), 1);
  EXPECT_EQ(datatype, 1);
  EXPECT_DOUBLE_EQ(def, 3.0) << "a cached 151 above the old range reads as 3";
  standard.logic().SetVersion(4);
  ASSERT_EQ(GetProp_Tamrix("ILmtPlus", &datatype, &min, &max, &def, unit), 1);
  EXPECT_EQ(datatype, 44);
  EXPECT_DOUBLE_EQ(max, 100.0);
}

TEST_F(OfflineValuesTest, DefaultTablesPickTheNodesLinkLogicAndModel) {
  auto& offline = library().offline;
  const tamrix::DefaultTable* table = nullptr;
  int column = -1;
  configuration().Node(2).driveType = 2;
  configuration().Node(2).model = 26;
  ASSERT_EQ(registers().SetNodeRaw("LogicVer", 4, 0, 2), 1);
  ASSERT_EQ(offline.SelectDefaultTable(tamrix::DefaultSet::kUser, 2, table, column), 1);
  EXPECT_STREQ(table->name, "UserNetworkDefaults4");
  EXPECT_EQ(column, 6);
  int found = 0;
  for (const auto& entry : table->entries) {
    const std::string name = entry.name;
    if (name == "CmdGain" || name == "I2TTrip") {
      EXPECT_STREQ(entry.texts[6], name == "CmdGain" ? "9.600000" : "48.16000");
      ++found;
    }
  }
  EXPECT_EQ(found, 2);
  configuration().Node(2).model = 16;
  EXPECT_EQ(offline.SelectDefaultTable(tamrix::DefaultSet::kUser, 2, table, column), 9);
  configuration().Node(2).driveType = 1;
  configuration().Node(2).model = 31;
  ASSERT_EQ(registers().SetNodeRaw("LogicVer", 3, 0, 2), 1);
  ASSERT_EQ(offline.SelectDefaultTable(tamrix::DefaultSet::kManufacturer, 2, table, column), 1);
  EXPECT_STREQ(table->name, "MfgSerialDefaults");
  EXPECT_EQ(column, 0);

  OpenLink();  // node 0: the drive's link, logic version and model
  ASSERT_EQ(offline.SelectDefaultTable(tamrix::DefaultSet::kUser, 0, table, column), 1);
  EXPECT_STREQ(table->name, "UserSerialDefaults4");
  EXPECT_EQ(column, 0);
}

TEST_F(OfflineValuesTest, DefaultTablesNameCatalogueVariablesInOrder) {
  const tamrix::DefaultTable* tables[] = {
      &tamrix::UserSerialDefaults(),  &tamrix::UserSerialDefaults4(),
      &tamrix::UserNetworkDefaults(), &tamrix::UserNetworkDefaults4(),
      &tamrix::MfgSerialDefaults(),   &tamrix::MfgSerialDefaults4(),
      &tamrix::MfgNetworkDefaults(),  &tamrix::MfgNetworkDefaults4()};
  const size_t sizes[] = {44, 46, 47, 49, 13, 13, 12, 12};
  for (size_t t = 0; t < std::size(tables); ++t) {
    SCOPED_TRACE(tables[t]->name);
    EXPECT_EQ(tables[t]->entries.size(), sizes[t]);
    for (size_t i = 0; i < tables[t]->entries.size(); ++i) {
      const tamrix::DefaultEntry& entry = tables[t]->entries[i];
      EXPECT_EQ(entry.number, static_cast<int32_t>(i + 1));
      EXPECT_NE(catalogue().find(entry.name), nullptr) << entry.name;
      for (const char* text : entry.texts) EXPECT_GT(std::strlen(text), 0u);
    }
  }
  // Every enumerated default is a file text of its variable for the model of its column.
  tamrix::ValueStrings strings(library().facts);
  int enumerated = 0;
  for (const tamrix::DefaultTable* table : tables) {
    for (const tamrix::DefaultEntry& entry : table->entries) {
      const char* name = catalogue().find(entry.name)->name;
      for (int column = 0; column < tamrix::kDefaultModelColumns; ++column) {
        configuration().Node(6).model = tamrix::kDefaultColumnModels[static_cast<size_t>(column)];
        bool found = false, isEnumerated = false;
        for (int32_t units : {0, 1}) {
          configuration().Node(6).activeUnits = units;
          const int32_t value = strings.ValueOfFileText(name, entry.texts[column], 6);
          isEnumerated = isEnumerated || value != tamrix::kNotEnumerated;
          found = found || (value != tamrix::kNotEnumerated && value != tamrix::kNoSuchEntry);
        }
        if (!isEnumerated) continue;
        ++enumerated;
        EXPECT_TRUE(found) << table->name << " " << name << " " << entry.texts[column];
      }
    }
  }
  EXPECT_GT(enumerated, 100);

  // The tables keep the drive's own irregular spellings, untidied.
  EXPECT_STREQ(tamrix::UserNetworkDefaults().entries[33].texts[7], "6.0200000");
  EXPECT_STREQ(tamrix::MfgSerialDefaults().entries[8].texts[5], "8.22000");
  EXPECT_STREQ(tamrix::UserSerialDefaults().entries[34].name, "Kip");
  EXPECT_EQ(tamrix::DefaultColumnOf(28), 7);
  EXPECT_EQ(tamrix::DefaultColumnOf(16), -1);
}

}  // namespace
