// Value strings: the choices of every enumerated variable through the four exported lookups and
// the two file-text lookups, the model- and unit-dependent monitor-output texts, the
// programmable encoder output, fault code 8 on newer logic, the Mitutoyo choice, combined
// auxiliary-encoder faults, and bad input.
#include "tamrix/catalogue/value_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/simulated_drive.h"
#include "tamrix/catalogue/enumeration_tables.h"

namespace {

using tamrix::EnumerationEntry;
using tamrix::IsEndOfList;
using testing_support::SimulatedDriveTest;

constexpr char kFill = '\x7f';
constexpr const char* kCombinedFaultKey = "AuxFBMitFlt";

std::vector<EnumerationEntry> Entries(const EnumerationEntry* list) {
  std::vector<EnumerationEntry> entries;
  for (; !IsEndOfList(*list); ++list) entries.push_back(*list);
  return entries;
}

std::string Underscored(std::string text) {
  std::replace(text.begin(), text.end(), ' ', '_');
  return text;
}

class ValueStringsTest : public SimulatedDriveTest {
 protected:
  tamrix::ValueStrings Strings() { return tamrix::ValueStrings(library().facts); }

  // A text export into a buffer full of fill bytes: the text when it answers true. A failed
  // lookup must leave the buffer as it was, a successful one must write nothing past its
  // terminator and stay within the length the caller was promised.
  std::optional<std::string> TextLookup(bool (TAMRIX_CALL* lookup)(const char*, int32_t, char*),
                                        const char* name, int32_t argument) {
    std::array<char, 320> buffer;
    buffer.fill(kFill);
    const bool found = lookup(name, argument, buffer.data());
    if (!found) {
      EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kFill; }))
          << "valstr written by a failed lookup";
      return std::nullopt;
    }
    const auto terminator = std::find(buffer.begin(), buffer.end(), '\0');
    EXPECT_NE(terminator, buffer.end());
    if (terminator == buffer.end()) return std::nullopt;
    EXPECT_TRUE(std::all_of(terminator + 1, buffer.end(), [](char c) { return c == kFill; }))
        << "written past the terminator";
    const size_t length = static_cast<size_t>(terminator - buffer.begin());
    const bool combined = name != nullptr && std::strcmp(name, kCombinedFaultKey) == 0;
    EXPECT_LE(length, combined ? tamrix::kMaxCombinedFaultText : tamrix::kMaxDisplayText);
    return std::string(buffer.data(), length);
  }
  std::optional<std::string> ValStr(const char* name, int32_t value) {
    return TextLookup(GetValStr_Tamrix, name, value);
  }
  std::optional<std::string> IdxStr(const char* name, int32_t index) {
    return TextLookup(GetIdxStr_Tamrix, name, index);
  }
  // The number exports, checking that the answer is also the one stored.
  int32_t ValIdx(const char* name, int32_t value) {
    int32_t stored = 12345;
    const int32_t result = GetValIdx_Tamrix(name, value, &stored);
    EXPECT_EQ(stored, result);
    return result;
  }
  int32_t IdxVal(const char* name, int32_t index) {
    int32_t stored = 12345;
    const int32_t result = GetIdxVal_Tamrix(name, index, &stored);
    EXPECT_EQ(stored, result);
    return result;
  }
  std::optional<std::string> FileText(const char* name, int32_t value, int node) {
    const auto text = Strings().FileTextOfValue(name, value, node);
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
  }

  // A node other than 0 whose drive offers the programmable encoder output: no node-dependent
  // exception applies there, every answer is the list's own.
  void UsePlainNode() {
    configuration().Node(1).programmableOutput = 1;
    configuration().SetCurrentNode(1);
  }
  void SetNode0LogicVersion(int32_t version) {
    ASSERT_EQ(registers().SetNodeRaw("LogicVer", version, 0, 0), 1);
  }
};

// ---- The tables --------------------------------------------------------------------------------

TEST_F(ValueStringsTest, PlainEnumerationsAreTheDrivesSeventyOneInOrder) {
  struct {
    const char* key;
    size_t entries;
  } const expected[] = {
      {"BatFDis", 2},
      {"CmdSrc", 3},
      {"CommMode", 4},
      {"DInp1Pol", 2},
      {"DInp2Pol", 2},
      {"DInp3Pol", 2},
      {"DInp4Pol", 2},
      {"EncOut", 16},
      {"EnInhibitCW", 2},
      {"EnInhibitCCW", 2},
      {"FltDiag", 2},
      {"ILmtMinus", 4},
      {"ILmtPlus", 4},
      {"ITMode", 2},
      {"DPoles", 32},
      {"SelQRVParam", 2},
      {"QRVSpan", 2},
      {"PosCmdSrc", 2},
      {"FltRstMode", 2},
      {"FbType", 5},
      {"FilterType", 2},
      {"DriveOK", 2},
      {"DInp1", 2},
      {"DInp1 (EnbHWInp)", 2},
      {"Enabled", 2},
      {"EnbHWInp", 2},
      {"EMUAI", 2},
      {"EMUBI", 2},
      {"ExtFaults", 31},
      {"FaultCode", 20},
      {"FoldBack", 2},
      {"HSInp1", 2},
      {"HSInp1Pol", 2},
      {"DInp2", 2},
      {"DInp2 (InhibitCW)", 2},
      {"InhibitCW", 2},
      {"DInp3", 2},
      {"DInp3 (InhibitCCW)", 2},
      {"InhibitCCW", 2},
      {"Model", 8},
      {"DInp4", 2},
      {"DInp4 (MSInp1)", 2},
      {"MSInp1", 2},
      {"PWMLo", 2},
      {"QRVExtFaults", 8},
      {"SetupS2-1", 2},
      {"SetupS2-2", 2},
      {"SixStep", 2},
      {"SWClrFlt", 2},
      {"SWEnable", 2},
      {"AuxFBType", 7},
      {"AuxFBMitFlt", 8},
      {"AFBHallsDis", 2},
      {"AFBDivisorSrc", 2},
      {"AFBEnDatEnb", 2},
      {"AFBMitEn", 2},
      {"AFBSrc", 2},
      {"CmdInNullEnb", 2},
      {"AuxFBEnDatFlt", 2},
      {"AuxFBPTCFlt", 2},
      {"AuxFBHallFlt", 2},
      {"AuxFBSCDFlt", 2},
      {"EMUFunc", 4},
      {"MTempLimitPol", 2},
      {"FBSrc", 2},
      {"QRVDiag", 2},
      {"EEFuncDone", 2},
      {"KII", 2},
      {"QRVDiagEnb", 2},
      {"QRVRcv", 2},
      {"QRVRdy", 2},
  };
  static_assert(std::size(expected) == tamrix::kPlainEnumerationCount);
  for (size_t i = 0; i < std::size(expected); ++i) {
    const tamrix::PlainEnumeration& plain = tamrix::kPlainEnumerations[i];
    ASSERT_NE(plain.key, nullptr) << i;
    EXPECT_STREQ(plain.key, expected[i].key) << "position " << i;
    ASSERT_NE(plain.list, nullptr);
    EXPECT_EQ(Entries(plain.list).size(), expected[i].entries) << plain.key;
  }
  const tamrix::PlainEnumeration& end = tamrix::kPlainEnumerations[tamrix::kPlainEnumerationCount];
  EXPECT_EQ(end.key, nullptr);
  EXPECT_EQ(end.list, nullptr);
  EXPECT_EQ(Entries(tamrix::kOperatingModes).size(), 4u);
  for (size_t m = 0; m < tamrix::kMonitorOutputMapCount; ++m) {
    for (const EnumerationEntry* list : tamrix::kMonitorOutputMaps[m].lists) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(Entries(list).size(), 8u);
    }
  }
  EXPECT_EQ(tamrix::kMonitorOutputMaps[2].key, nullptr);
}

// Every choice of every plain list, through every lookup: display text by value and by index,
// index by value, value by index, file text by value and back.
TEST_F(ValueStringsTest, EveryPlainChoiceAnswersEveryLookup) {
  UsePlainNode();
  for (const tamrix::PlainEnumeration* plain = tamrix::kPlainEnumerations; plain->list != nullptr;
       ++plain) {
    SCOPED_TRACE(plain->key);
    const std::vector<EnumerationEntry> entries = Entries(plain->list);
    std::set<int32_t> values;
    for (const EnumerationEntry& entry : entries) values.insert(entry.value);
    EXPECT_EQ(values.size(), entries.size()) << "two choices with one value";
    for (size_t i = 0; i < entries.size(); ++i) {
      const EnumerationEntry& entry = entries[i];
      SCOPED_TRACE(entry.displayText);
      EXPECT_EQ(entry.index, static_cast<int32_t>(i));
      EXPECT_EQ(ValStr(plain->key, entry.value), entry.displayText);
      EXPECT_EQ(IdxStr(plain->key, entry.index), entry.displayText);
      EXPECT_EQ(ValIdx(plain->key, entry.value), entry.index);
      EXPECT_EQ(IdxVal(plain->key, entry.index), entry.value);
      EXPECT_EQ(FileText(plain->key, entry.value, 1), entry.fileText);
      // A file text shared with an earlier choice reads back as that one.
      const auto first = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
        return std::strcmp(e.fileText, entry.fileText) == 0;
      });
      EXPECT_EQ(Strings().ValueOfFileText(plain->key, entry.fileText, 1), first->value);
    }
  }
}

// File texts are the display texts with blanks as "_", except these, which the drive's files have
// always carried.
TEST_F(ValueStringsTest, FileTextsFollowTheBlankRuleExceptWhereFilesDiffer) {
  struct Exception {
    std::string key;
    int32_t value;
    std::string fileText;
  };
  const std::vector<Exception> exceptions = {
      {"FilterType", 2, "BIQuad"},
      {"ExtFaults", 17, "QRV_UART_Overrun_Error"},
      {"ExtFaults", 18, "QRV_UART_Framing_Error"},
      {"ExtFaults", 19, "QRV_Frame_Timeout"},
      {"ExtFaults", 20, "QRV_Transfer_Incomplete"},
      {"ExtFaults", 21, "CRC_Error"},
      {"ExtFaults", 22, "QRV_Motor_Data_Timeout"},
      {"ExtFaults", 23, "Drive_Over_Temp"},
      {"ExtFaults", 24, "Drive_Under_Temp"},
      {"ExtFaults", 25, "Drive_Short_Circuit"},
      {"ExtFaults", 26, "Drive_Output_Over_Current"},
      {"ExtFaults", 27, "Option_Card_Read_Timeout"},
      {"ExtFaults", 28, "Watch_Dog_Timeout"},
      {"ExtFaults", 29, "StepSize_Overflow"},
      {"ExtFaults", 30, "PosErr_Overflow"},
      {"FaultCode", 19, "Option Card Fault"},
      {"Model", 15, "M7Q-D_90Vdc_6/18Arms"},
      {"Model", 14, "M7Q-E_90Vdc_3/9Arms"},
      {"Model", 27, "M7Q-G_240Vac_24/48Arms"},
      {"Model", 26, "M7Q-H_240Vac_48/96Arms"},
      {"SWClrFlt", 0, "Not Clear"},
      {"AuxFBMitFlt", 0, "NoFaults"},
      {"AuxFBMitFlt", 1, "MitCRC"},
      {"AuxFBMitFlt", 2, "MitTransIncomp"},
      {"AuxFBMitFlt", 4, "MitFE"},
      {"AuxFBMitFlt", 8, "MitOR"},
      {"AuxFBMitFlt", 16, "MitTimeout"},
      {"AuxFBMitFlt", 32, "MitSysErr"},
      {"AuxFBMitFlt", 64, "MitRegErr"},
  };
  size_t exceptionsSeen = 0;
  for (const tamrix::PlainEnumeration* plain = tamrix::kPlainEnumerations; plain->list != nullptr;
       ++plain) {
    for (const EnumerationEntry& entry : Entries(plain->list)) {
      SCOPED_TRACE(std::string(plain->key) + " " + entry.displayText);
      const auto exception = std::find_if(exceptions.begin(), exceptions.end(), [&](const auto& e) {
        return e.key == plain->key && e.value == entry.value;
      });
      if (exception != exceptions.end()) {
        ++exceptionsSeen;
        EXPECT_EQ(entry.fileText, exception->fileText);
      } else {
        EXPECT_EQ(entry.fileText, Underscored(entry.displayText));
      }
    }
  }
  EXPECT_EQ(exceptionsSeen, exceptions.size());
  for (const EnumerationEntry& entry : Entries(tamrix::kOperatingModes)) {
    EXPECT_STREQ(entry.fileText, entry.displayText);
  }
}

// Rows as the drive's set-up tools have always listed them: index, value, file text, display text.
TEST_F(ValueStringsTest, ChoicesReadAsTheSetUpToolsListThem) {
  UsePlainNode();
  struct {
    const char* key;
    int32_t index;
    int32_t value;
    const char* fileText;
    const char* displayText;
  } const rows[] = {
      {"BatFDis", 1, 1, "Disable", "Disable"},
      {"CmdSrc", 0, 0, "Analog_Input", "Analog Input"},
      {"CmdSrc", 2, 2, "Command_Variable", "Command Variable"},
      {"CommMode", 2, 2, "6-Step", "6-Step"},
      {"EncOut", 0, 10, "125", "125"},
      {"EncOut", 1, 11, "128", "128"},
      {"EncOut", 2, 0, "500", "500"},
      {"EncOut", 7, 5, "2048", "2048"},
      {"EncOut", 8, 15, "2500", "2500"},
      {"EncOut", 9, 6, "4096", "4096"},
      {"EncOut", 13, 12, "16384", "16384"},
      {"EncOut", 14, 13, "20000", "20000"},
      {"EncOut", 15, 14, "Programmable_(32768)", "Programmable (32768)"},
      {"ITMode", 1, 1, "IT_trip_clamps_current_limits_to_IFIdBack",
       "IT trip clamps current limits to IFIdBack"},
      {"ILmtPlus", 2, 2, "67", "67"},
      {"DPoles", 0, 0, "0", "0"},
      {"DPoles", 3, 3, "6", "6"},
      {"DPoles", 31, 31, "62", "62"},
      {"FbType", 0, 15, "QRV", "QRV"},
      {"FbType", 3, 12, "EnDat_2.2", "EnDat 2.2"},
      {"FbType", 4, 11, "Tamagawa", "Tamagawa"},
      {"FilterType", 0, 3, "ARfx", "ARfx"},
      {"FilterType", 1, 2, "BIQuad", "BiQuad"},
      {"DInp1 (EnbHWInp)", 1, 1, "Off", "Off"},
      {"DInp4 (MSInp1)", 0, 0, "Active", "Active"},
      {"EMUAI", 0, 0, "CH_A_Out-_More_Positive", "CH_A_Out- More Positive"},
      {"EMUBI", 1, 1, "CH_B_Out+_More_Positive", "CH_B_Out+ More Positive"},
      {"ExtFaults", 0, 0, "No_Extended_Fault", "No Extended Fault"},
      {"ExtFaults", 16, 16, "AuxFB_Fault", "AuxFB Fault"},
      {"ExtFaults", 21, 21, "CRC_Error", "QRV CRC Error, More"},
      {"ExtFaults", 29, 29, "StepSize_Overflow", "StepSize Overflow, More"},
      {"FaultCode", 3, 3, "Drive_I*t_Too_High", "Drive I*t Too High"},
      {"FaultCode", 12, 12, "J3_FB_+5V_Short_Circuit*", "J3 FB +5V Short Circuit*"},
      {"FaultCode", 19, 19, "Option Card Fault", "Option Card Fault"},
      {"Model", 0, 30, "M7Q-A_240Vac_1.5/4.5Arms", "M7Q-A 240Vac 1.5/4.5Arms"},
      {"Model", 1, 31, "M7Q-B_240Vac_3/9Arms", "M7Q-B 240Vac 3/9Arms"},
      {"Model", 2, 28, "M7Q-C_240Vac_6/18Arms", "M7Q-C 240Vac 6/18Arms"},
      {"Model", 3, 15, "M7Q-D_90Vdc_6/18Arms", "M7Q-D 90Vdc  6/18Arms"},
      {"Model", 4, 14, "M7Q-E_90Vdc_3/9Arms", "M7Q-E 90Vdc  3/9Arms"},
      {"Model", 5, 29, "M7Q-F_240Vac_12/30Arms", "M7Q-F 240Vac 12/30Arms"},
      {"Model", 6, 27, "M7Q-G_240Vac_24/48Arms", "M7Q-G 240Vac  24/48Arms"},
      {"Model", 7, 26, "M7Q-H_240Vac_48/96Arms", "M7Q-H 240Vac  48/96Arms"},
      {"QRVExtFaults", 3, 3, "QRV_Multi-turn_Fault", "QRV Multi-turn Fault"},
      {"SetupS2-1", 1, 1, "Torque/Current", "Torque/Current"},
      {"SWClrFlt", 0, 0, "Not Clear", "Not Clear"},
      {"AuxFBType", 3, 3, "1_Vpp_Sin_Cos_Incremental_+_Halls", "1 Vpp Sin Cos Incremental + Halls"},
      {"AuxFBType", 6, 6, "Mitutoyo", "Mitutoyo"},
      {"AuxFBMitFlt", 0, 0, "NoFaults", "No Faults"},
      {"AuxFBMitFlt", 1, 1, "MitCRC", "Detected a CRC error on last data transfer"},
      {"AuxFBMitFlt", 3, 4, "MitFE", "UART frame error"},
      {"AuxFBMitFlt", 7, 64, "MitRegErr", "Mitutoyo reported a request error"},
      {"EMUFunc", 3, 3, "DirAOutDirBOut", "DirAOutDirBOut"},
      {"EEFuncDone", 0, 0, "Incompleted", "Incompleted"},
      {"QRVRcv", 0, 0, "No_Received", "No Received"},
      {"QRVRdy", 1, 1, "Ready", "Ready"},
      {"OpMode", 0, 0, "Torque/Current", "Torque/Current"},
      {"OpMode", 2, 2, "SetupS2-1", "SetupS2-1"},
      {"OpMode", 3, 3, "Position", "Position"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + row.displayText);
    EXPECT_EQ(ValStr(row.key, row.value), row.displayText);
    EXPECT_EQ(IdxStr(row.key, row.index), row.displayText);
    EXPECT_EQ(ValIdx(row.key, row.value), row.index);
    EXPECT_EQ(IdxVal(row.key, row.index), row.value);
    EXPECT_EQ(FileText(row.key, row.value, 1), row.fileText);
    EXPECT_EQ(Strings().ValueOfFileText(row.key, row.fileText, 1), row.value);
  }
}

TEST_F(ValueStringsTest, SharedFileTextsReadBackAsTheFirstChoice) {
  UsePlainNode();
  for (int32_t value : {0, 2, 4, 5, 6, 7}) {
    EXPECT_EQ(ValStr("QRVExtFaults", value), "No Fault") << value;
    EXPECT_EQ(FileText("QRVExtFaults", value, 1), "No_Fault") << value;
  }
  EXPECT_EQ(Strings().ValueOfFileText("QRVExtFaults", "No_Fault", 1), 0);
  // The repeated extended faults are filed as the first occurrence of the fault.
  struct {
    int32_t value;
    int32_t readsBackAs;
  } const repeats[] = {{17, 2},  {18, 3},  {19, 4},  {20, 5},  {22, 7},
                       {26, 11}, {30, 15}, {21, 21}, {23, 23}, {29, 29}};
  for (const auto& r : repeats) {
    const auto text = FileText("ExtFaults", r.value, 1);
    ASSERT_TRUE(text) << r.value;
    EXPECT_EQ(Strings().ValueOfFileText("ExtFaults", *text, 1), r.readsBackAs) << *text;
  }
}

TEST_F(ValueStringsTest, FileTextLookupsMatchWholeTokensOnly) {
  UsePlainNode();
  tamrix::ValueStrings strings = Strings();
  struct {
    const char* key;
    const char* text;
    int32_t value;
  } const cases[] = {
      {"CmdSrc", "Analog_Input", 0},
      {"CmdSrc", "Analog Input", -2},   // the display text is not a file text
      {"CmdSrc", "analog_input", -2},   // letter case counts
      {"CmdSrc", "Analog_Input ", -2},  // no trimming
      {"CmdSrc", "", -2},
      {"SWClrFlt", "Not Clear", 0},
      {"SWClrFlt", "Not_Clear", -2},
      {"FaultCode", "Option Card Fault", 19},
      {"FaultCode", "Option_Card_Fault", -2},
      {"FilterType", "BiQuad", -2},
      {"FilterType", "BIQuad", 2},
      {"AuxFBMitFlt", "MitOR", 8},
      {"AuxFBMitFlt", "UART_over_run_error", -2},
      {"NoSuchVariable", "Analog_Input", -1},
      {"cmdsrc", "Analog_Input", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strings.ValueOfFileText(c.key, c.text, 1), c.value) << c.key << " " << c.text;
  }
  EXPECT_EQ(strings.FileTextOfValue("CmdSrc", 3, 1), std::nullopt);
  EXPECT_EQ(strings.FileTextOfValue("CmdSrc", -1, 1), std::nullopt) << "the terminator's value";
  EXPECT_EQ(strings.FileTextOfValue("KVP", 0, 1), std::nullopt);
}

// Every "AuxFBType" choice written to a file reads back as itself, whatever firmware node 0 has.
TEST_F(ValueStringsTest, AuxiliaryEncoderTypeFileTextsReadBack) {
  for (const char* firmware : {"", "3.2J", "3.1A"}) {
    catalogue().firmwareVersion = firmware;
    for (int node : {0, 4}) {
      for (int32_t value = 0; value <= 6; ++value) {
        const auto text = FileText("AuxFBType", value, node);
        ASSERT_TRUE(text) << value;
        EXPECT_EQ(Strings().ValueOfFileText("AuxFBType", *text, node), value) << *text;
      }
    }
  }
}

// ---- Monitor outputs ---------------------------------------------------------------------------

struct ModelNumbers {
  int32_t model;
  const char *ia, *ic, *it, *vq, *vb, *vu;
};
const ModelNumbers kModelNumbers[] = {
    {29, "25.42", "20.33", "643.68", "134.5", "380", "812"},
    {28, "15.25", "15.25", "231.7", "134.5", "380", "812"},
    {31, "7.627", "7.627", "57.93", "134.5", "380", "812"},
    {30, "3.813", "3.813", "14.48", "134.5", "380", "812"},
    {15, "15.25", "15.25", "231.7", "33.63", "95", "203"},
    {14, "7.627", "7.627", "57.93", "33.63", "95", "203"},
    {27, "40.68", "40.656", "1647.82", "134.5", "380", "812"},
    {26, "81.35", "81.312", "6591.2832", "134.5", "380", "812"},
};

std::string Dm1Text(const ModelNumbers& m, int32_t value) {
  const std::string s[] = {"VelErr 286 RPM/V",
                           "PosFB 0.25 Rev/V",
                           std::string("IdFB ") + m.ia + " Arms/V",
                           "VelFB 2288 RPM/V",
                           "VelFB 9155 RPM/V",
                           "PosErr 0.0625 Rev/V",
                           std::string("VdCmd ") + m.vq + " V/V",
                           "PosFB 244e-6 Rev/V"};
  return s[value];
}

std::string Dm2Text(const ModelNumbers& m, bool velocity, int32_t value) {
  const std::string s[] = {std::string("VBus ") + m.vb + " V/V",
                           velocity ? "CmdIn 9155 RPM/V" : std::string("CmdIn ") + m.ic + " Arms/V",
                           std::string("IFB ") + m.ia + " Arms/V",
                           "VelFB 1144 RPM/V",
                           std::string("I2TFilt ") + m.it + " A^2/V",
                           std::string("VU ") + m.vu + " V/V",
                           std::string("VqCmd ") + m.vq + " Vrms/V",
                           std::string("ICmd ") + m.ia + " Arms/V"};
  return s[value];
}

// Node 0 takes the drive's model and units as last read, nodes 1-6 their own; units 2 (position)
// count as velocity.
TEST_F(ValueStringsTest, MonitorOutputTextsFollowTheNodesModelAndUnits) {
  for (int node : {0, 4}) {
    configuration().SetCurrentNode(node);
    for (const ModelNumbers& m : kModelNumbers) {
      for (int32_t units : {0, 1, 2}) {
        if (node == 0) {
          configuration().onlineModel = m.model;
          configuration().onlineUnits = units;
        } else {
          configuration().Node(node).model = m.model;
          configuration().Node(node).activeUnits = units;
        }
        SCOPED_TRACE(testing::Message()
                     << "node " << node << " model " << m.model << " units " << units);
        for (int32_t value = 0; value < 8; ++value) {
          const std::string dm1 = Dm1Text(m, value);
          const std::string dm2 = Dm2Text(m, units != 0, value);
          EXPECT_EQ(ValStr("DM1Map", value), dm1);
          EXPECT_EQ(IdxStr("DM1Map", value), dm1);
          EXPECT_EQ(ValStr("DM2Map", value), dm2);
          EXPECT_EQ(IdxStr("DM2Map", value), dm2);
          EXPECT_EQ(ValIdx("DM2Map", value), value);
          EXPECT_EQ(IdxVal("DM2Map", value), value);
          EXPECT_EQ(FileText("DM1Map", value, node), Underscored(dm1));
          EXPECT_EQ(FileText("DM2Map", value, node), Underscored(dm2));
          EXPECT_EQ(Strings().ValueOfFileText("DM2Map", Underscored(dm2), node), value);
        }
      }
    }
  }
}

TEST_F(ValueStringsTest, MonitorOutputsOfAnM7QAInBothUnits) {
  configuration().onlineModel = 30;
  configuration().onlineUnits = 0;
  EXPECT_EQ(ValStr("DM2Map", 1), "CmdIn 3.813 Arms/V");
  EXPECT_EQ(ValStr("DM2Map", 4), "I2TFilt 14.48 A^2/V");
  EXPECT_EQ(FileText("DM2Map", 2, 0), "IFB_3.813_Arms/V");
  configuration().onlineUnits = 1;
  EXPECT_EQ(ValStr("DM2Map", 1), "CmdIn 9155 RPM/V");
  configuration().onlineModel = 26;
  EXPECT_EQ(ValStr("DM2Map", 4), "I2TFilt 6591.2832 A^2/V");
  EXPECT_EQ(FileText("DM1Map", 0, 0), "VelErr_286_RPM/V");
}

// A model without monitor scales takes list 0 (the M7Q-F's torque texts) in torque/current units
// and list 6 (the M7Q-G's torque texts) in velocity units.
TEST_F(ValueStringsTest, UnknownModelsFallBackOnFixedLists) {
  EXPECT_EQ(tamrix::MonitorListFor(0, 0), 0u);
  EXPECT_EQ(tamrix::MonitorListFor(1, 0), 6u);
  EXPECT_EQ(tamrix::MonitorListFor(2, 99), 6u);
  EXPECT_EQ(tamrix::MonitorListFor(0, 30), 3u);
  EXPECT_EQ(tamrix::MonitorListFor(1, 30), 11u);
  EXPECT_EQ(tamrix::MonitorListFor(-1, 26), 15u) << "any units but 0 are velocity";
  configuration().onlineModel = 0;
  configuration().onlineUnits = 0;
  EXPECT_EQ(ValStr("DM2Map", 1), "CmdIn 20.33 Arms/V");
  EXPECT_EQ(ValStr("DM1Map", 2), "IdFB 25.42 Arms/V");
  configuration().onlineUnits = 1;
  EXPECT_EQ(ValStr("DM2Map", 1), "CmdIn 40.656 Arms/V");
  EXPECT_EQ(ValStr("DM2Map", 7), "ICmd 40.68 Arms/V");
}

// Node 0 reads the drive's model, not the model stored for node 0; node 3 its own.
TEST_F(ValueStringsTest, MonitorOutputsTakeTheRightNodesModel) {
  configuration().onlineModel = 15;
  configuration().Node(0).model = 26;
  configuration().Node(3).model = 27;
  configuration().Node(3).activeUnits = 0;
  EXPECT_EQ(ValStr("DM2Map", 0), "VBus 95 V/V");
  configuration().SetCurrentNode(3);
  EXPECT_EQ(ValStr("DM2Map", 0), "VBus 380 V/V");
  EXPECT_EQ(ValStr("DM2Map", 1), "CmdIn 40.656 Arms/V");
  // A file text of one model is not a choice of another.
  EXPECT_EQ(Strings().ValueOfFileText("DM2Map", "IFB_40.68_Arms/V", 3), 2);
  EXPECT_EQ(Strings().ValueOfFileText("DM2Map", "IFB_40.68_Arms/V", 0), -2);
}

// ---- Programmable encoder output ---------------------------------------------------------------

// Node 0 offers a programmable line count when its firmware and logic support "EncOutPPR"; the
// logic version is the one the register map holds for the drive.
TEST_F(ValueStringsTest, ProgrammableEncoderOutputOnNodeZeroFollowsFirmware) {
  struct {
    int32_t logicVersion;
    const char* firmware;
    bool offered;
  } const cases[] = {
      {0, "", false},      // a fresh library: old logic
      {2, "3.2A", false},  // logic 2 and below answers for old logic
      {3, "3.0A", false}, {3, "3.1A", true}, {4, "3.2A", true},
      {4, "4.0B", true},  {4, "9.9A", true},  // firmware without a record supports everything
      {4, "3.2", false},                      // too short to name a version
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.logicVersion << " " << c.firmware);
    SetNode0LogicVersion(c.logicVersion);
    catalogue().firmwareVersion = c.firmware;
    const char* shown = c.offered ? "Programmable (32768)" : "32768";
    EXPECT_EQ(Strings().OffersProgrammableEncoderOutput(0), c.offered);
    EXPECT_EQ(ValStr("EncOut", 14), shown);
    EXPECT_EQ(IdxStr("EncOut", 15), shown);
    EXPECT_EQ(FileText("EncOut", 14, 0), c.offered ? "Programmable_(32768)" : "32768");
    EXPECT_EQ(Strings().ValueOfFileText("EncOut", "32768", 0), c.offered ? -2 : 14);
    EXPECT_EQ(Strings().ValueOfFileText("EncOut", "Programmable_(32768)", 0), 14);
    EXPECT_EQ(ValIdx("EncOut", 14), 15);
    EXPECT_EQ(IdxVal("EncOut", 15), 14);
    EXPECT_EQ(ValStr("EncOut", 13), "20000") << "the other choices stay";
    EXPECT_EQ(FileText("EncOut", 13, 0), "20000");
  }
}

// Nodes 1-6 offer it when the last parameter file read for them had an "EncOutPPR" line; reading
// "32768" back follows node 0's drive, whose firmware the file came from.
TEST_F(ValueStringsTest, ProgrammableEncoderOutputOnOtherNodesFollowsTheirFlag) {
  configuration().SetCurrentNode(3);
  for (const bool node0Offers : {false, true}) {
    SetNode0LogicVersion(node0Offers ? 4 : 0);
    catalogue().firmwareVersion = "3.2A";
    for (const uint8_t flag : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "node 0 offers " << node0Offers << ", flag " << +flag);
      configuration().Node(3).programmableOutput = flag;
      EXPECT_EQ(Strings().OffersProgrammableEncoderOutput(3), flag != 0);
      EXPECT_EQ(ValStr("EncOut", 14), flag ? "Programmable (32768)" : "32768");
      EXPECT_EQ(IdxStr("EncOut", 15), flag ? "Programmable (32768)" : "32768");
      EXPECT_EQ(FileText("EncOut", 14, 3), flag ? "Programmable_(32768)" : "32768");
      EXPECT_EQ(Strings().ValueOfFileText("EncOut", "32768", 3), node0Offers ? -2 : 14);
    }
  }
  configuration().Node(5).programmableOutput = 1;
  EXPECT_FALSE(Strings().OffersProgrammableEncoderOutput(2)) << "the flag is per node";
}

// ---- Fault code 8 ------------------------------------------------------------------------------

TEST_F(ValueStringsTest, FaultCodeEightNamesNewerCausesOnLogicFour) {
  struct {
    double logicVersion;  // node 0's offline "LogicVer"
    const char* text;
  } const cases[] = {
      {0, "Motor l-l or l-n Short"},
      {3.9, "Motor l-l or l-n Short"},  // held as the integer 3
      {4, "Motor or Regen Short or HW OT"},
      {5, "Motor or Regen Short or HW OT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logicVersion);
    ASSERT_EQ(library().offline.PutOfflineValue("LogicVer", c.logicVersion, 0), 1);
    configuration().SetCurrentNode(0);
    EXPECT_EQ(ValStr("FaultCode", 8), c.text);
    EXPECT_EQ(IdxStr("FaultCode", 8), "Motor l-l or l-n Short") << "by index: the list's text";
    EXPECT_EQ(FileText("FaultCode", 8, 0), "Motor_l-l_or_l-n_Short");
    EXPECT_EQ(ValStr("FaultCode", 9), "Output Over Current");
    // Other nodes give the list's text whatever their logic or node 0's.
    ASSERT_EQ(library().offline.PutOfflineValue("LogicVer", c.logicVersion, 2), 1);
    configuration().SetCurrentNode(2);
    EXPECT_EQ(ValStr("FaultCode", 8), "Motor l-l or l-n Short");
  }
}

// ---- The Mitutoyo choice -----------------------------------------------------------------------

TEST_F(ValueStringsTest, MitutoyoChoiceByIndexNeedsFirmwareThatDrivesIt) {
  struct {
    const char* firmware;
    bool offered;
  } const cases[] = {
      {"3.2J", true},  {"3.2K", true},  {"4.0J", true},  {"10.1Z", true},
      {"3.2A", false}, {"3.1K", false}, {"3.21", false}, {"3.2", false},
      {"3.", false},   {"", false},     {"J.2J", false}, {"3.2\xC9", false},  // a signed char
      {" 3.2J", true},  // the number is read as the C library reads it, leading blanks skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    catalogue().firmwareVersion = c.firmware;
    EXPECT_EQ(tamrix::FirmwareDrivesMitutoyo(c.firmware), c.offered);
    configuration().SetCurrentNode(0);
    EXPECT_EQ(IdxStr("AuxFBType", 6),
              c.offered ? std::optional<std::string>("Mitutoyo") : std::nullopt);
    EXPECT_EQ(ValStr("AuxFBType", 6), "Mitutoyo") << "by value it is always shown";
    EXPECT_EQ(IdxStr("AuxFBType", 5), "EnDat 2.1 Linear");
    EXPECT_EQ(IdxVal("AuxFBType", 6), 6);
    configuration().SetCurrentNode(5);
    EXPECT_EQ(IdxStr("AuxFBType", 6), "Mitutoyo") << "only node 0 asks the firmware";
  }
}

// ---- Combined auxiliary-encoder faults ---------------------------------------------------------

TEST_F(ValueStringsTest, SeveralAuxiliaryEncoderFaultsShowAllTheirTexts) {
  const std::string all =
      "Detected a CRC error on last data transfer;Data transfer started but did not complete;"
      "UART frame error;UART over run error;Data transfer did not start;"
      "Mitutoyo encoder reported a system error;Mitutoyo reported a request error";
  struct {
    int32_t value;
    std::optional<std::string> text;
  } const cases[] = {
      {5, "Detected a CRC error on last data transfer;UART frame error"},
      {3, "Detected a CRC error on last data transfer;Data transfer started but did not complete"},
      {96, "Mitutoyo encoder reported a system error;Mitutoyo reported a request error"},
      {4, "UART frame error"},  // a single fault is its choice
      {0, "No Faults"},
      {128, ""},  // no known bit: an empty text, still found
      {256 + 8, "UART over run error"},
      {127, all},
      {-1, all},
      {INT_MIN, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValStr(kCombinedFaultKey, c.value), c.text) << c.value;
  }
  EXPECT_EQ(all.size(), tamrix::kMaxCombinedFaultText);
  // Combinations are shown, not filed or indexed.
  EXPECT_EQ(FileText(kCombinedFaultKey, 5, 0), std::nullopt);
  EXPECT_EQ(ValIdx(kCombinedFaultKey, 5), -2);
  EXPECT_EQ(Strings().ValueOfFileText(kCombinedFaultKey, "MitCRC;MitFE", 0), -2);
  EXPECT_EQ(IdxStr(kCombinedFaultKey, 8), std::nullopt);
  // Only node 0 combines; elsewhere, and for any other variable, a missing value has no text.
  EXPECT_EQ(ValStr("ExtFaults", 31), std::nullopt);
  configuration().SetCurrentNode(3);
  EXPECT_EQ(ValStr(kCombinedFaultKey, 5), std::nullopt);
  EXPECT_EQ(ValStr(kCombinedFaultKey, 128), std::nullopt);
  EXPECT_EQ(ValStr(kCombinedFaultKey, 4), "UART frame error");
}

// The longest combined text and its terminator fill the header's buffer
// (TAMRIX_COMBINED_FAULTS_SIZE) exactly.
TEST_F(ValueStringsTest, LongestCombinedFaultTextFitsItsBuffer) {
  std::array<char, tamrix::kMaxCombinedFaultText + 1 + 8> buffer;
  buffer.fill(kFill);
  ASSERT_TRUE(GetValStr_Tamrix(kCombinedFaultKey, 127, buffer.data()));
  EXPECT_EQ(buffer[tamrix::kMaxCombinedFaultText], '\0');
  EXPECT_TRUE(std::all_of(buffer.begin() + tamrix::kMaxCombinedFaultText + 1, buffer.end(),
                          [](char c) { return c == kFill; }));
}

// ---- Edge cases and bad input ------------------------------------------------------------------

TEST_F(ValueStringsTest, MissingChoicesAndUnknownNamesGiveTheirFixedAnswers) {
  struct {
    const char* name;
    int32_t argument;
    int32_t valIdx;       // GetValIdx_Tamrix(name, argument)
    int32_t idxVal;       // GetIdxVal_Tamrix(name, argument)
    const char* byValue;  // GetValStr_Tamrix, null when it fails
    const char* byIndex;  // GetIdxStr_Tamrix, null when it fails
  } const cases[] = {
      {"CmdSrc", 2, 2, 2, "Command Variable", "Command Variable"},
      {"CmdSrc", 5, -2, 2, nullptr, nullptr},   // no index 5: 2, just like index 2
      {"CmdSrc", -1, -2, 2, nullptr, nullptr},  // the terminator's -1 matches nothing
      {"CmdSrc", INT_MAX, -2, 2, nullptr, nullptr},
      {"CmdSrc", INT_MIN, -2, 2, nullptr, nullptr},
      {"EncOut", 15, 8, 14, "2500", "32768"},  // "2500" holds value 15 at index 8
      {"EncOut", 16, -2, 2, nullptr, nullptr},
      {"DM1Map", 8, -2, 2, nullptr, nullptr},
      {"OpMode", 1, 1, 1, "Velocity", "Velocity"},
      {"OpMode", 4, -2, 2, nullptr, nullptr},
      {"opmode", 1, -1, -1, nullptr, nullptr},  // names are compared with letter case
      {"OPMODE", 1, -1, -1, nullptr, nullptr},
      {"encout", 1, -1, -1, nullptr, nullptr},
      {"dm1map", 1, -1, -1, nullptr, nullptr},
      {"OpMode ", 1, -1, -1, nullptr, nullptr},  // and whole
      {"DInp1 (EnbHWInp", 1, -1, -1, nullptr, nullptr},
      {"DInp1 (EnbHWInp)", 1, 1, 1, "Off", "Off"},
      {"", 0, -1, -1, nullptr, nullptr},
      {"KVP", 0, -1, -1, nullptr, nullptr},  // a catalogue variable without choices
  };
  const auto Text = [](const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" " << c.argument);
    EXPECT_EQ(ValIdx(c.name, c.argument), c.valIdx);
    EXPECT_EQ(IdxVal(c.name, c.argument), c.idxVal);
    EXPECT_EQ(ValStr(c.name, c.argument), Text(c.byValue));
    EXPECT_EQ(IdxStr(c.name, c.argument), Text(c.byIndex));
  }
}

TEST_F(ValueStringsTest, NullArgumentsAreRefusedOrLeftUnwritten) {
  EXPECT_EQ(ValStr(nullptr, 0), std::nullopt);
  EXPECT_EQ(IdxStr(nullptr, 0), std::nullopt);
  EXPECT_FALSE(GetValStr_Tamrix("CmdSrc", 0, nullptr));
  EXPECT_FALSE(GetIdxStr_Tamrix("CmdSrc", 0, nullptr));
  EXPECT_EQ(ValIdx(nullptr, 0), -1);
  EXPECT_EQ(IdxVal(nullptr, 0), -1);
  // Without an output the answer is still the result.
  EXPECT_EQ(GetValIdx_Tamrix("CmdSrc", 2, nullptr), ValIdx("CmdSrc", 2));
  EXPECT_EQ(GetIdxVal_Tamrix("CmdSrc", 2, nullptr), IdxVal("CmdSrc", 2));
  EXPECT_EQ(GetValIdx_Tamrix("CmdSrc", 99, nullptr), -2);
  EXPECT_EQ(GetValIdx_Tamrix(nullptr, 1, nullptr), -1);
}

// The internal lookups take a node; one outside 0-6 counts as node 0, as in the configuration.
TEST_F(ValueStringsTest, NodesOutsideTheSevenCountAsNodeZero) {
  configuration().onlineModel = 30;
  configuration().Node(0).programmableOutput = 1;  // not node 0's test: its firmware is
  for (int node : {-1, 7, 1000}) {
    EXPECT_EQ(FileText("EncOut", 14, node), "32768") << node;
    EXPECT_EQ(FileText("DM2Map", 2, node), "IFB_3.813_Arms/V") << node;
    EXPECT_EQ(Strings().DisplayTextOfValue(kCombinedFaultKey, 5, node),
              "Detected a CRC error on last data transfer;UART frame error");
  }
}

}  // namespace
