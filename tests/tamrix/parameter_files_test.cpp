// Parameter files: the exact text the writer produces for a known node, the lists it draws from
// the catalogue, the reader's header and variable-line rules, its limits and early ends, the set
// routine shared with the default tables, and the replacement of a file as a whole.
#include "tamrix/access/parameter_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/simulated_drive.h"
#include "support/text_files.h"
#ifndef _WIN32
#include "support/other_user.h"
#endif
#include "support/waiting_inputs.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/variable_definition.h"

namespace {

namespace fs = std::filesystem;
using tamrix::FileKind;
using testing_support::SimulatedDriveTest;

// The reference files, written out by hand from the format rules (see GoldenFiles below).
const fs::path kDataDirectory = fs::path(__FILE__).parent_path().parent_path() / "data";

// The user-file variables in catalogue order, and the factory-only ones a manufacturer file adds.
const std::vector<std::string> kUserFileVariables = {
    "ARF0",      "ARF1",      "AuxFBDivisor",  "AuxFBType",    "BatFDis",     "BQ0B2",
    "BQ0K1",     "BQ0B1",     "BQ0K2",         "BQ1B2",        "BQ1K1",       "BQ1B1",
    "BQ1K2",     "BQ2B2",     "BQ2K1",         "BQ2B1",        "BQ2K2",       "BQ3B2",
    "BQ3K1",     "BQ3B1",     "BQ3K2",         "CmdF0",        "CmdGain",     "CmdInNullEnb",
    "CmdOffset", "CmdSrc",    "Command",       "CommMode",     "CommOff",     "DInp1Pol",
    "DInp2Pol",  "DInp3Pol",  "DInp4Pol",      "DM1Map",       "DM2Map",      "DPoles",
    "EncOut",    "EncOutPPR", "EncOutZOffset", "EnInhibitCCW", "EnInhibitCW", "FBDivisor",
    "FBSrc",     "FbType",    "FilterType",    "FltDiag",      "FltRstMode",  "GearIn",
    "GearOut",   "HSInp1Pol", "I2TF0",         "I2TTrip",      "ILmtMinus",   "ILmtPlus",
    "ITMode",    "KIP",       "KPP",           "KVFF",         "KVI",         "KVP",
    "OpMode",    "PosCmdSrc", "PosErrorMax",   "SelQRVParam",  "QRVSpan"};
const std::vector<std::string> kFactoryOnlyVariables = {
    "DeadBand",   "EMUFunc",       "HstSet",  "IdCmd",   "ITF0",   "IUOffset", "IVOffset",
    "MTempLimit", "MTempLimitPol", "PWMFreq", "QRVDiag", "VBusOV", "VBusRG",   "VBusUV"};

constexpr const char* kUserHeader = "Drive--M7Q_Base_Unit";
constexpr const char* kModelB = "M7Q-B_240Vac_3/9Arms";

std::vector<std::string> NamesOf(const std::vector<const tamrix::VariableDefinition*>& list) {
  std::vector<std::string> names;
  for (const auto* definition : list) names.emplace_back(definition->name);
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A variable line as the column rule lays it out, from the test's own side.
std::string Line(const std::string& name, const std::string& value, const std::string& unit) {
  auto pad = [](std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  };
  return pad(name, 16) + " = " + pad(value, 48) + " " + pad(unit, 16) + "\r\n";
}

// The four header lines of a user file, LF-ended as a person would type them.
std::string Header(const std::string& version = "3",
                   const std::string& model = std::string(kModelB) + " (-XA)",
                   const std::string& units = "Torque/Current",
                   const std::string& kind = kUserHeader) {
  return kind + "\nFileVersion " + version + "\nDriveModel " + model + "\nActiveCMDUnits " + units +
         "\n";
}

class ParameterFileTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    directory_ = testing_support::MakeScratchDirectory("parameter-files");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
    SimulatedDriveTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(testing_support::WriteText(path, text)) << path;
  }
  static std::string ReadText(const std::string& path) { return testing_support::ReadText(path); }
  // What the test directory holds, by name.
  std::vector<std::string> Entries() const { return testing_support::EntryNames(directory_); }

  // Each row of a table starts from the library as loaded.
  void Fresh() { tamrix::ReloadLibrary(); }

  void UseOfflineNode(int node) {
    ASSERT_EQ(SetupOfflineNode_Tamrix(node), 1);
    ASSERT_EQ(SetNode_Tamrix(node), 1);
  }
  void Put(const char* name, double value) {
    ASSERT_EQ(PutVariable_Tamrix(name, value), 1) << name << " = " << value;
  }
  double Offline(const std::string& name, int node) {
    double value = std::nan("");
    EXPECT_EQ(library().offline.GetOfflineValue(name, node, value), 1) << name;
    return value;
  }
  int32_t Raw(const char* name, int node) {
    int32_t raw = 0;
    EXPECT_EQ(registers().GetNodeRaw(name, node, raw), 1) << name;
    return raw;
  }
  tamrix::ParameterFiles& Files() { return library().files; }

  // A user file of the given header and variable lines, read into node 3 through the export.
  int32_t ReadUser(const std::string& text) {
    const std::string path = Path("read.txt");
    WriteText(path, text);
    return RDFromFileUser_Tamrix(path.c_str());
  }

  // The known node the reference files were worked out for: node 2 prepared offline (logic 3,
  // M7Q-B, serial variant), in torque/current units, with PWM command input and a few settings.
  void PrepareKnownNode() {
    UseOfflineNode(2);
    Put("OpMode", 0);        // torque/current units
    Put("CmdSrc", 1);        // PWM input: the percent unit texts
    Put("KVP", 0.05);        // raw 73: 9 A x 0.000221 x 25 = 0.049725, shown as 0.050
    Put("DPoles", 2);        // the choice "4" (value k means 2k poles)
    Put("FBDivisor", 4096);  // a divisor, not the default none
    Put("Command", 1.5);     // raw 3223: 9 A x 3223 / 19336 = 1.5002
    Put("EncOut", 14);       // the programmable choice, filed as "32768" on this node
    Put("ILmtPlus", 67);     // raw 101: 101 x 100 / 151 = 66.9, shown as 67
    Put("GearOut", -128);
  }

  fs::path directory_;
};

// ---- The writer -----------------------------------------------------------------------------

// The reference files were written by hand. Every variable line is the name padded with blanks to
// 16 columns, " = ", the value padded to 48 columns, one blank, and the unit text (which carries
// its own leading blank, " Hz") padded to 16 columns, then CR LF: 86 characters in all for each
// line whose texts fit their columns (all of them here). So "ARF0" is followed by 12 blanks,
// "194.304000" by 38, " Hz" by 13. A variable without a unit has the two-blank unit text: the
// separating blank and its 16 columns are 17 blanks after the value's column. The header lines
// carry one blank after the kind, after the version and after the model (before "(-XA)"), and none
// after the units.
//
// The values are node 2's raw values through the conversion rules, with model M7Q-B (peak 9 A) and
// logic 3 (the newer gain formats): ARF0 raw 112 = 2^7 x 1.518 = 194.304; ARF1 raw 148 = 2^9 x
// 1.25 x 1.518 = 971.52; CmdF0 raw 158 = 2^9 x 1.875 x 1.518 = 1457.28; CmdGain from the PWM pair
// +/-5174 on PWM input: 10348 x 9 x 4 / 19336 / 100 = 0.1926603; CmdOffset -5174 x 100 / 10348 =
// -50; I2TF0 raw 113 = 136 x 0.00002316 = 0.00314976; I2TTrip raw 20 = sqrt(20 / 178.98) x 9 =
// 3.01; ILmtMinus raw 105 = 151 x 100 / 151 = 100; KIP raw 19 = 5.5 x 79.226 / 9 = 48.4159; KPP
// raw 64 = 16 x 0.3795 = 6.07; KVI raw 138 = 416 x 0.0118 = 4.909; PosErrorMax raw 32768 =
// 128000 / 1000; DeadBand raw 9 in the 5-bit layout = (31 - 9) / 10; HstSet raw -88 = 37.24 /
// 0.6768 + 25 = 80.0; ITF0 raw 4 = 1.25 x 0.00296 = 0.0037; MTempLimit raw 32 = 6810 / 3;
// PWMFreq raw 17 = 1000 / 96 = 10.42; VBusOV, VBusRG, VBusUV raw -274, -267, 5 x -1.4855 = 407.0,
// 396.6, -7.4. Choices are their file texts ("Disable", "PWM_Input", "IFB_7.627_Arms/V" of the
// torque/current monitor list of the M7Q-B). Drive type 1 leaves out AuxFBDivisor and AuxFBType.
TEST_F(ParameterFileTest, GoldenFilesOfAKnownOfflineNode) {
  PrepareKnownNode();
  struct {
    int32_t (TAMRIX_CALL* write)(const char*);
    const char* reference;
  } const cases[] = {
      {WRToFileUser_Tamrix, "parameter_files/node2_user.txt"},
      {WRToFileMfg_Tamrix, "parameter_files/node2_mfg.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    const std::string expected = ReadText((kDataDirectory / c.reference).string());
    ASSERT_FALSE(expected.empty()) << "reference file missing";
    const std::string path = Path("written.txt");
    ASSERT_EQ(c.write(path.c_str()), 1);
    EXPECT_EQ(ReadText(path), expected);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"written.txt"}) << "no temporary left behind";
  EXPECT_TRUE(Frames().empty()) << "an offline node's file needs no drive";
}

TEST_F(ParameterFileTest, WrittenListsFollowTheCatalogueSelections) {
  UseOfflineNode(2);
  EXPECT_EQ(NamesOf(Files().UserFileList(2)), kUserFileVariables);
  std::vector<std::string> manufacturer = kUserFileVariables;
  manufacturer.insert(manufacturer.end(), kFactoryOnlyVariables.begin(),
                      kFactoryOnlyVariables.end());
  EXPECT_EQ(NamesOf(Files().MfgFileList(2)), manufacturer);

  // Node 0 takes only what the firmware knows, by the logic version its copy holds; the firmware
  // text counts from logic 3 on.
  struct {
    int32_t logicVersion;
    const char* firmware;
    size_t count;
    std::vector<std::string> in, out;
  } const cases[] = {
      {2, "4.0A", 33, {"GearIn", "KVP", "ILmtPlus"}, {"BQ0B2", "FBDivisor", "FbType", "DInp1Pol"}},
      {0, "4.0A", 33, {"ARF0"}, {"EncOutPPR", "PosErrorMax", "CmdInNullEnb"}},
      {4, "4.0A", 48, {"FbType", "FilterType", "EncOutPPR"}, {"BQ3K2", "FBDivisor"}},
      {3, "102.0A", 47, {"FBDivisor", "AuxFBType"}, {"FbType", "BQ0K1"}},
      {3, "9.9Z", 65, {"BQ0K1", "FBDivisor", "FbType"}, {}},
      {4, "4.0", 0, {}, {"KVP"}},  // a text too short to name a firmware supports nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.logicVersion) + " " + c.firmware);
    ASSERT_EQ(registers().SetNodeRaw("LogicVer", c.logicVersion, 0, 0), 1);
    catalogue().firmwareVersion = c.firmware;
    const std::vector<std::string> user = NamesOf(Files().UserFileList(0));
    EXPECT_EQ(user.size(), c.count);
    for (const auto& name : c.in) EXPECT_TRUE(Contains(user, name)) << name;
    for (const auto& name : c.out) EXPECT_FALSE(Contains(user, name)) << name;
    const std::vector<std::string> mfg = NamesOf(Files().MfgFileList(0));
    ASSERT_EQ(mfg.size(), c.count + kFactoryOnlyVariables.size());
    EXPECT_TRUE(std::equal(kFactoryOnlyVariables.begin(), kFactoryOnlyVariables.end(),
                           mfg.begin() + static_cast<std::ptrdiff_t>(c.count)))
        << "the factory-only variables follow the user ones, unfiltered";
  }
  EXPECT_EQ(Files().UserFileList(3).size(), kUserFileVariables.size()) << "nodes 1-6 take all";
}

TEST_F(ParameterFileTest, DriveTypeDecidesTheVariantAndWhichLinesAreWritten) {
  struct {
    int32_t driveType;
    const char* modelLine;
    std::vector<std::string> written, leftOut;
  } const cases[] = {
      {1,
       "DriveModel M7Q-B_240Vac_3/9Arms (-XA)\r\n",
       {"GearIn", "GearOut"},
       {"AuxFBDivisor", "AuxFBType"}},
      {2,
       "DriveModel M7Q-B_240Vac_3/9Arms (-XN)\r\n",
       {"AuxFBDivisor", "AuxFBType"},
       {"GearIn", "GearOut"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driveType);
    Fresh();
    UseOfflineNode(2);
    ASSERT_EQ(SetDriveType_Tamrix(c.driveType), 1);
    Put("AuxFBType", 5);
    const std::string path = Path("variant.txt");
    ASSERT_EQ(WRToFileUser_Tamrix(path.c_str()), 1);
    const std::string text = ReadText(path);
    EXPECT_NE(text.find(c.modelLine), std::string::npos);
    for (const auto& name : c.written) {
      EXPECT_NE(text.find("\r\n" + name + " "), std::string::npos) << name;
    }
    for (const auto& name : c.leftOut) {
      EXPECT_EQ(text.find("\r\n" + name + " "), std::string::npos) << name;
    }
  }
  // The network variant's lines: the divisor in fixed point, the encoder type by its file text.
  const std::string text = ReadText(Path("variant.txt"));
  EXPECT_NE(text.find(Line("AuxFBDivisor", "16777216.000000", "  ")), std::string::npos);
  EXPECT_NE(text.find(Line("AuxFBType", "EnDat_2.1_Linear", "  ")), std::string::npos);
}

TEST_F(ParameterFileTest, UnitTextsFollowTheCommandSourceAndUnits) {
  UseOfflineNode(2);
  // Records whose four unit texts differ, so that it shows which one is taken: a choice, the
  // gearing, the feedback divisor and a scaled variable.
  const auto withUnits = [&](const char* name) {
    tamrix::VariableDefinition record = *catalogue().find(name);
    record.unitTexts = {" u0", " u1", " u2", " u3"};
    return record;
  };
  const tamrix::VariableDefinition poles = withUnits("DPoles"), gear = withUnits("GearIn"),
                                   divisor = withUnits("FBDivisor"), gain = withUnits("KVP");
  const std::vector<const tamrix::VariableDefinition*> records = {
      catalogue().find("CmdGain"), catalogue().find("Command"), &gain, &poles, &gear, &divisor};
  struct {
    int32_t source, units;
    const char* gainUnit;  // empty: not written
    const char* commandUnit;
    const char* scaledUnit;
  } const cases[] = {
      {0, 1, " kRPM/V", " RPM", " u0"},  {0, 0, " Arms/V", " Arms", " u1"},
      {2, 1, " kRPM/V", " RPM", " u0"},  {1, 1, " kRPM/%", " RPM", " u2"},
      {1, 0, " Arms/%", " Arms", " u3"}, {3, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.units));
    const std::string path = Path("units.txt");
    ASSERT_EQ(Files().WriteFile(path, records, FileKind::kUser, 31, c.units, 1, c.source, 2),
              tamrix::kWriteDone + 6)
        << "records left out count too";
    const std::string text = ReadText(path);
    for (auto [name, unit] :
         {std::pair{"CmdGain", c.gainUnit}, {"Command", c.commandUnit}, {"KVP", c.scaledUnit}}) {
      const size_t at = text.find(std::string("\r\n") + name + " ");
      if (*unit == '\0') {
        EXPECT_EQ(at, std::string::npos) << name << " has no unit text for this source";
        continue;
      }
      ASSERT_NE(at, std::string::npos) << name;
      EXPECT_EQ(text.substr(at + 2 + 16 + 3 + 48 + 1, 16), Line("", "", unit).substr(68, 16))
          << name;
    }
    // Choices, the gearing and the feedback divisor take the first unit text whatever the source.
    EXPECT_NE(text.find(Line("DPoles", "6", " u0")), std::string::npos);
    EXPECT_NE(text.find(Line("GearIn", "5000.000000", " u0")), std::string::npos);
    EXPECT_NE(text.find(Line("FBDivisor", "0", " u0")), std::string::npos);
  }
}

TEST_F(ParameterFileTest, ColumnsAndValueForms) {
  UseOfflineNode(2);
  // Texts longer than their columns are written whole: a name of 18 characters, a unit text of 35.
  tamrix::VariableDefinition longUnit = *catalogue().find("KVP");
  longUnit.unitTexts = {
      " a unit text longer than its column", " a unit text longer than its column",
      " a unit text longer than its column", " a unit text longer than its column"};
  // A divisor above 2^31 (the drive holds it unsigned), a raw value that no choice has, a choice
  // of 41 characters.
  registers().FindRegister("FBDivisor")->nodeValue[2] = -1294967296;  // 3000000000
  registers().FindRegister("CommMode")->nodeValue[2] = 3;
  registers().FindRegister("EncOut")->nodeValue[2] = 16;
  registers().FindRegister("ITMode")->nodeValue[2] = 1;
  const std::vector<const tamrix::VariableDefinition*> records = {
      catalogue().find("DInp3 (InhibitCCW)"),
      &longUnit,
      catalogue().find("FBDivisor"),
      catalogue().find("CommMode"),
      catalogue().find("EncOut"),
      catalogue().find("ITMode")};
  const std::string path = Path("columns.txt");
  ASSERT_EQ(Files().WriteFile(path, records, FileKind::kUser, 31, 0, 1, 0, 2),
            tamrix::kWriteDone + 6);
  EXPECT_EQ(ReadText(path),
            "Drive--M7Q_Base_Unit \r\nFileVersion 3 \r\nDriveModel M7Q-B_240Vac_3/9Arms (-XA)\r\n"
            "ActiveCMDUnits Torque/Current\r\n" +
                Line("DInp3 (InhibitCCW)", "Active", "  ") +
                Line("KVP", "0.032000", " a unit text longer than its column") +
                Line("FBDivisor", "3000000000", "  ") + Line("CommMode", "Brush", "  ") +
                Line("EncOut", "(null)", "  ") +
                Line("ITMode", "IT_trip_clamps_current_limits_to_IFIdBack", "  "));

  // A model without a name is filed as "(null)" too; a variant other than 1 and 2 has no suffix.
  const std::vector<const tamrix::VariableDefinition*> encoder = {catalogue().find("EncOut")};
  ASSERT_EQ(Files().WriteFile(path, encoder, FileKind::kManufacturer, 99, 1, 3, 0, 2),
            tamrix::kWriteDone + 1);
  EXPECT_EQ(ReadText(path),
            "Drive--M7Q_Base_Unit--Mfg \r\nFileVersion 3 \r\nDriveModel (null) \r\n"
            "ActiveCMDUnits Velocity\r\n" +
                Line("EncOut", "(null)", "  "));
  ASSERT_EQ(Files().WriteFile(path, encoder, FileKind::kUser, 31, 0, 2, 0, 2),
            tamrix::kWriteDone + 1);
  EXPECT_EQ(ReadText(path).substr(23 + 16, 39), "DriveModel M7Q-B_240Vac_3/9Arms (-XN)\r\n");
}

// ---- Replacing the file ---------------------------------------------------------------------

TEST_F(ParameterFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string old = "the user's own file\r\n";
  // A record whose conversion has no file form, placed after a variable that was written fine.
  tamrix::VariableDefinition unwritable = *catalogue().find("KVP");
  unwritable.conversion = static_cast<tamrix::Conversion>(5);
  struct Case {
    const char* label;
    std::function<int32_t(const std::string&)> write;
    int32_t expected;
  };
  const Case cases[] = {
      {"a variable without a file form, part-way through",
       [&](const std::string& path) {
         const std::vector<const tamrix::VariableDefinition*> records = {
             catalogue().find("KVP"), &unwritable, catalogue().find("KIP")};
         return Files().WriteFile(path, records, FileKind::kUser, 31, 0, 1, 0, 2);
       },
       21},
      {"command units the file has no word for",
       [&](const std::string& path) {
         return Files().WriteFile(path, Files().UserFileList(2), FileKind::kUser, 31, 2, 1, 0, 2);
       },
       22},
      {"a node outside 0-6",
       [&](const std::string& path) {
         return Files().WriteFile(path, Files().UserFileList(2), FileKind::kUser, 31, 0, 1, 0, 7);
       },
       23},
      {"a model without scaling data, through the export",
       [&](const std::string& path) {
         EXPECT_EQ(SetModel_Tamrix(99), 1);
         return WRToFileUser_Tamrix(path.c_str());
       },
       60009},
      {"the manufacturer export likewise",
       [&](const std::string& path) {
         EXPECT_EQ(SetModel_Tamrix(16), 1);
         return WRToFileMfg_Tamrix(path.c_str());
       },
       60009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    UseOfflineNode(2);
    const std::string path = Path("kept.txt");
    WriteText(path, old);
    EXPECT_EQ(c.write(path), c.expected);
    EXPECT_EQ(ReadText(path), old) << "the old file is byte for byte as it was";
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.txt"}) << "no temporary left behind";
  }
}

TEST_F(ParameterFileTest, FilesThatCannotBeOpened) {
  UseOfflineNode(2);
  fs::create_directory(Path("a directory"));
  WriteText(Path("a directory/inside.txt"), "x");
  struct {
    const char* label;
    const char* path;  // null: a null pointer
    int32_t written, read;
  } const cases[] = {
      {"null name", nullptr, 60031, 50031},
      {"empty name", "", 60031, 50031},
      {"a directory", "a directory", 60031, 50031},
      {"in a directory that does not exist", "missing/file.txt", 60031, 50031},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = c.path != nullptr && *c.path != '\0' ? Path(c.path) : std::string();
    const char* name = c.path == nullptr ? nullptr : path.c_str();
    EXPECT_EQ(WRToFileUser_Tamrix(name), c.written);
    EXPECT_EQ(WRToFileMfg_Tamrix(name), c.written);
    EXPECT_EQ(RDFromFileUser_Tamrix(name), c.read);
    EXPECT_EQ(RDFromFileMfg_Tamrix(name), c.read);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a directory"});
    EXPECT_EQ(ReadText(Path("a directory/inside.txt")), "x");
  }
  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(60031, message);
  EXPECT_STREQ(message, "Can't open file when writing file");
  ErrorMessage_Tamrix(50031, message);
  EXPECT_STREQ(message, "Can't open file when reading file at No.0 variable");
}

// Only a regular file is read: a FIFO without a writer (a pipe without data on Windows) would
// keep every reader waiting for one, and a device is no parameter file. Each is refused at once as
// a file that cannot be opened.
TEST_F(ParameterFileTest, ReadersRefuseAFifoOrADeviceWithoutWaiting) {
  UseOfflineNode(3);
  const testing_support::Fifo fifo(Path("fifo.txt"));
  std::vector<std::string> inputs = testing_support::kDevices;
  inputs.push_back(fifo.Path());
#ifndef _WIN32
  ASSERT_EQ(symlink(fifo.Path().c_str(), Path("fifo-link.txt").c_str()), 0);
  inputs.push_back(Path("fifo-link.txt"));
#endif
  const struct {
    const char* label;
    int32_t(TAMRIX_CALL* read)(const char*);
  } readers[] = {
      {"RDFromFileUser_Tamrix", RDFromFileUser_Tamrix},
      {"RDFromFileMfg_Tamrix", RDFromFileMfg_Tamrix},
      {"SetUserParamsNV_TamrixT", SetUserParamsNV_TamrixT},
      {"SetMfgParamsNV_TamrixT", SetMfgParamsNV_TamrixT},
  };
  for (const std::string& input : inputs) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(reader.label) + " of " + input);
      const std::optional<int32_t> result = testing_support::WithinTime<int32_t>(
          [&] { return reader.read(input.c_str()); }, std::chrono::seconds(5),
          [&] { fifo.Release(); });
      ASSERT_TRUE(result.has_value()) << "still waiting after 5 s";
      EXPECT_EQ(*result, 50031);
    }
  }
}

// Permission bits, the umask and symbolic links are POSIX's; Windows files have none of them.
#ifndef _WIN32
TEST_F(ParameterFileTest, AReplacedFileKeepsItsModeAndALinkStaysALink) {
  UseOfflineNode(2);
  struct UmaskFor {
    explicit UmaskFor(mode_t mask) : previous(umask(mask)) {}
    ~UmaskFor() { umask(previous); }
    mode_t previous;
  } const umask022(022);
  const std::string fresh = Path("fresh.txt");
  ASSERT_EQ(WRToFileUser_Tamrix(fresh.c_str()), 1);
  struct stat info {};
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a new file: 0666 less the umask";

  const std::string own = Path("own.txt");
  WriteText(own, "old");
  ASSERT_EQ(chmod(own.c_str(), 0640), 0);
  ASSERT_EQ(WRToFileUser_Tamrix(own.c_str()), 1);
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its mode";
  EXPECT_EQ(ReadText(own), ReadText(fresh));

  const std::string link = Path("link.txt");
  ASSERT_EQ(symlink("own.txt", link.c_str()), 0);
  Put("KVP", 0.1);
  ASSERT_EQ(WRToFileUser_Tamrix(link.c_str()), 1);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadText(own), ReadText(fresh)) << "the file the link names was replaced";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.txt", "link.txt", "own.txt"}));
}
#else
// A file that is read-only on Windows stays as it is, and nothing is left beside it.
TEST_F(ParameterFileTest, OnWindowsAReadOnlyFileIsNotReplaced) {
  UseOfflineNode(2);
  const std::string own = Path("own.txt");
  WriteText(own, "old");
  ASSERT_TRUE(SetFileAttributesA(own.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(WRToFileUser_Tamrix(own.c_str()), 60031) << "cannot open the file for writing";
  EXPECT_EQ(ReadText(own), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"own.txt"}));
  // Writable again, so that the scratch directory can be removed.
  ASSERT_TRUE(SetFileAttributesA(own.c_str(), FILE_ATTRIBUTE_NORMAL));
}
#endif

// Kills, links, owners and hard links are POSIX's.
#ifndef _WIN32
// A writer killed at any moment leaves the file whole, with the old text or the new one, and
// nothing beside it: killed alone, or with its whole process group, as a shell kills a job
// (kill -9 %1), which reaches every process the writer made in its group too. The test takes up
// the orphans of the writers it kills (as their subreaper), so that it can wait for anything a
// killed writer left running before it looks.
TEST_F(ParameterFileTest, AWriterKilledAtAnyMomentLeavesAWholeFileAndNothingElse) {
  UseOfflineNode(2);
  const std::string target = Path("killed.txt");
  ASSERT_EQ(WRToFileUser_Tamrix(target.c_str()), 1);
  const std::string old = ReadText(target);
  Put("KVP", 0.1);
  ASSERT_EQ(WRToFileUser_Tamrix(target.c_str()), 1);
  const std::string fresh = ReadText(target);
  ASSERT_NE(old, fresh);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Restore {
    ~Restore() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } const restore;
  const struct {
    const char* label;
    bool wholeGroup;
  } kills[] = {{"the writer alone", false}, {"the writer's process group", true}};
  for (const auto& kind : kills) {
    SCOPED_TRACE(kind.label);
    std::mt19937 random(7);  // the same moments on every run
    std::uniform_int_distribution<int> delayUs(0, 4000);
    int oldKept = 0;
    int freshInPlace = 0;
    for (int round = 0; round < 300; ++round) {
      WriteText(target, old);
      const pid_t writer = fork();
      ASSERT_GE(writer, 0);
      if (writer == 0) {
        // A group of its own, as a job of a shell has, which the kill then reaches as a whole.
        if (kind.wholeGroup) setpgid(0, 0);
        for (;;) WRToFileUser_Tamrix(target.c_str());
      }
      if (kind.wholeGroup) setpgid(writer, writer);  // so that the group is there for the kill
      usleep(static_cast<useconds_t>(delayUs(random)));
      kill(kind.wholeGroup ? -writer : writer, SIGKILL);
      // The writer, then whatever it left running.
      while (waitpid(-1, nullptr, __WALL) > 0 || errno == EINTR) {
      }
      ASSERT_EQ(Entries(), std::vector<std::string>{"killed.txt"}) << "after kill " << round;
      const std::string text = ReadText(target);
      ASSERT_TRUE(text == old || text == fresh) << "after kill " << round << ": a part of a file";
      ++(text == old ? oldKept : freshInPlace);
    }
    // The kills fell both before a new text was in place and after.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(freshInPlace, 0);
  }
}

// A link is followed, one after another, to the file at its end, which is replaced while every
// link stays as it was; a dangling link gets the file it names. A path that does not end at a
// regular file or at a place for a new one is refused, and nothing changes.
TEST_F(ParameterFileTest, LinksAreFollowedToTheFileAtTheirEnd) {
  UseOfflineNode(2);
  ASSERT_EQ(WRToFileUser_Tamrix(Path("reference.txt").c_str()), 1);
  const std::string written = ReadText(Path("reference.txt"));
  struct Link {
    std::string at, to;
  };
  struct Case {
    const char* label;
    std::vector<std::string> directories;  // made first
    std::vector<std::string> files;        // then these, holding "old"
    std::vector<Link> links;
    std::string path;      // what the writer is given
    const char* replaced;  // the file that then holds the new text; null: refused
  };
  const std::string absolute = Path("case4/other/file.txt");
  const Case cases[] = {
      {"a link to a file beside it", {}, {"own.txt"}, {{"link.txt", "own.txt"}}, "link.txt",
       "own.txt"},
      {"a dangling link", {}, {}, {{"link.txt", "made.txt"}}, "link.txt", "made.txt"},
      {"a relative link into another directory", {"sub", "other"}, {"other/file.txt"},
       {{"sub/link.txt", "../other/file.txt"}}, "sub/link.txt", "other/file.txt"},
      {"a dangling link into another directory", {"sub", "other"}, {},
       {{"sub/link.txt", "../other/file.txt"}}, "sub/link.txt", "other/file.txt"},
      {"an absolute link", {"other"}, {}, {{"link.txt", absolute}}, "link.txt", "other/file.txt"},
      {"a chain of links, each from its own directory", {"sub"}, {"sub/third.txt"},
       {{"first.txt", "sub/second.txt"}, {"sub/second.txt", "third.txt"}}, "first.txt",
       "sub/third.txt"},
      {"a link in a directory reached through a link", {"real"}, {},
       {{"alias", "real"}, {"real/link.txt", "file.txt"}}, "alias/link.txt", "real/file.txt"},
      {"a loop", {}, {}, {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}, "a.txt", nullptr},
      {"a link to a directory", {"sub"}, {}, {{"link.txt", "sub"}}, "link.txt", nullptr},
      {"a link ending in a slash", {"sub"}, {}, {{"link.txt", "sub/"}}, "link.txt", nullptr},
      {"a dangling link into a missing directory", {}, {}, {{"link.txt", "missing/file.txt"}},
       "link.txt", nullptr},
  };
  // Every name below `base`, links not followed.
  const std::function<void(const fs::path&, const fs::path&, std::vector<std::string>&)> walk =
      [&](const fs::path& base, const fs::path& at, std::vector<std::string>& names) {
        for (const fs::directory_entry& entry : fs::directory_iterator(at)) {
          names.push_back(entry.path().lexically_relative(base).string());
          if (!entry.is_symlink() && entry.is_directory()) walk(base, entry.path(), names);
        }
      };
  const auto listing = [&](const fs::path& base) {
    std::vector<std::string> names;
    walk(base, base, names);
    std::sort(names.begin(), names.end());
    return names;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path base = directory_ / ("case" + std::to_string(n++));
    fs::create_directory(base);
    for (const std::string& d : c.directories) fs::create_directory(base / d);
    for (const std::string& f : c.files) WriteText((base / f).string(), "old");
    for (const Link& link : c.links) fs::create_symlink(link.to, base / link.at);
    std::vector<std::string> expected = listing(base);
    if (c.replaced != nullptr && !fs::exists(fs::symlink_status(base / c.replaced))) {
      expected.push_back(c.replaced);
    }
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(WRToFileUser_Tamrix((base / c.path).string().c_str()), c.replaced ? 1 : 60031);
    EXPECT_EQ(listing(base), expected) << "no other file made, none replaced by another kind";
    for (const Link& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(base / link.at)) << link.at;
      EXPECT_EQ(fs::read_symlink(base / link.at), link.to) << link.at;
    }
    if (c.replaced != nullptr) {
      EXPECT_EQ(ReadText((base / c.replaced).string()), written);
    }
    for (const std::string& f : c.files) {
      if (c.replaced == nullptr || f != c.replaced) {
        EXPECT_EQ(ReadText((base / f).string()), "old") << f;
      }
    }
  }
}

// In a directory everyone may write that has the sticky bit, such as /tmp, a link is followed only
// when it is the caller's own or the directory owner's: another user's link there must not point
// the caller's write at a file of that user's choosing, whether the link names the file or a
// directory on the way to it. Elsewhere links are followed whoever owns them.
TEST_F(ParameterFileTest, OtherUsersLinksInASharedStickyDirectoryAreNotFollowed) {
  const std::optional<testing_support::OtherUser> nobody = testing_support::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody, to own another user's link";
  UseOfflineNode(2);
  const std::string victims = Path("victims");
  ASSERT_EQ(mkdir(victims.c_str(), 0700), 0);
  const std::string victim = victims + "/params.txt";
  struct Case {
    const char* label;
    mode_t directoryMode;
    bool directoryOfNobody;
    bool linkOfNobody;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky directory of everyone", 01777, false, true, false},
      {"the caller's own link there", 01777, false, false, true},
      {"the directory owner's link there", 01777, true, true, true},
      {"another user's link in a directory without the sticky bit", 0777, false, true, true},
      {"another user's link in a sticky directory others may not write", 01775, false, true, true},
  };
  // Where the link is on the path written: the file's own name, a directory on the way to it,
  // or the next link after one of the caller's own.
  struct Place {
    const char* label;
    std::string linkName;
    std::string linkTo;
    std::string written;  // below the shared directory
    std::string callersLink;  // a link of the caller's to the link, if any
  };
  const Place places[] = {
      {"the file's name", "params.txt", victim, "params.txt", ""},
      {"a directory on the way", "dirlink", victims, "dirlink/params.txt", ""},
      {"a directory behind the caller's own link", "dirlink", victims, "mine/params.txt",
       "mine"},
  };
  int n = 0;
  for (const Place& place : places) {
    SCOPED_TRACE(place.label);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const std::string shared = Path("shared" + std::to_string(n++));
      ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
      ASSERT_EQ(chmod(shared.c_str(), c.directoryMode), 0);
      if (c.directoryOfNobody) {
        ASSERT_EQ(chown(shared.c_str(), nobody->uid, nobody->gid), 0);
      }
      WriteText(victim, "precious");
      const std::string link = shared + "/" + place.linkName;
      ASSERT_EQ(symlink(place.linkTo.c_str(), link.c_str()), 0);
      if (c.linkOfNobody) {
        ASSERT_EQ(lchown(link.c_str(), nobody->uid, nobody->gid), 0);
      }
      if (!place.callersLink.empty()) {
        ASSERT_EQ(symlink(place.linkName.c_str(), (shared + "/" + place.callersLink).c_str()), 0);
      }
      const std::string written = shared + "/" + place.written;

      EXPECT_EQ(WRToFileUser_Tamrix(written.c_str()), c.followed ? 1 : 60031);
      EXPECT_EQ(ReadText(victim) != "precious", c.followed);
      EXPECT_EQ(testing_support::EntryNames(victims), std::vector<std::string>{"params.txt"})
          << "nothing else made beside the file the link leads to";
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), place.linkTo);
      EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()),
                place.callersLink.empty() ? 1 : 2);
    }
  }
}

// The new file takes the replaced one's owner and group where the caller may give them (root
// may), and its permission bits. Where the caller may not, the file is the caller's, without the
// set-user and set-group bits, which were for the other owner.
TEST_F(ParameterFileTest, AReplacedFileKeepsItsOwnerWhereTheCallerMayGiveIt) {
  const std::optional<testing_support::OtherUser> nobody = testing_support::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody, to own a file of another user";
  UseOfflineNode(2);
  for (const mode_t mode : {0640u, 04750u, 02640u}) {
    SCOPED_TRACE(mode);
    const std::string path = Path("nobodys.txt");
    WriteText(path, "old");
    ASSERT_EQ(chown(path.c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(WRToFileUser_Tamrix(path.c_str()), 1);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->uid);
    EXPECT_EQ(info.st_gid, nobody->gid);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_NE(ReadText(path), "old");
  }

  // nobody replaces root's file in a directory nobody may write.
  ASSERT_EQ(chmod(directory_.c_str(), 0711), 0);
  const std::string open = Path("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string roots = open + "/roots.txt";
  WriteText(roots, "old");
  ASSERT_EQ(chmod(roots.c_str(), 06666), 0);
  EXPECT_EQ(testing_support::RunAs(*nobody, [&] { return WRToFileUser_Tamrix(roots.c_str()); }),
            1);
  struct stat info {};
  ASSERT_EQ(stat(roots.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody->uid);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_NE(ReadText(roots), "old");
}

// A replaced file is a new file: another name of the old one (a hard link) keeps the old text.
TEST_F(ParameterFileTest, AReplacedFileIsANewFileAndItsHardLinksKeepTheOldText) {
  UseOfflineNode(2);
  const std::string path = Path("params.txt");
  const std::string other = Path("other-name.txt");
  WriteText(path, "old");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_EQ(WRToFileUser_Tamrix(path.c_str()), 1);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(ReadText(other), "old");
}

// ---- Round trips ----------------------------------------------------------------------------

#endif

TEST_F(ParameterFileTest, AFileCarriesANodeToAnotherNode) {
  PrepareKnownNode();
  ASSERT_EQ(SetSetupS21_Tamrix(1), 1);
  struct {
    int32_t (TAMRIX_CALL* write)(const char*);
    int32_t (TAMRIX_CALL* read)(const char*);
    int target;
    std::vector<const tamrix::VariableDefinition*> (tamrix::ParameterFiles::*list)(int);
  } const cases[] = {
      {WRToFileUser_Tamrix, RDFromFileUser_Tamrix, 4, &tamrix::ParameterFiles::UserFileList},
      {WRToFileMfg_Tamrix, RDFromFileMfg_Tamrix, 5, &tamrix::ParameterFiles::MfgFileList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(SetNode_Tamrix(2), 1);
    const std::string path = Path("carried.txt");
    ASSERT_EQ(c.write(path.c_str()), 1);
    UseOfflineNode(c.target);
    tamrix::ParameterFiles& files = Files();
    // Every register the file names holds something else on the target node before the file is
    // read, so that a line that is not applied shows.
    for (const auto* definition : (files.*c.list)(2)) {
      tamrix::RegisterEntry* entry = registers().FindRegister(definition->name);
      if (entry == nullptr) continue;
      int32_t& raw = entry->nodeValue[c.target];
      raw = raw != entry->minA ? entry->minA : entry->minA + 1;
    }
    registers().FindRegister("PWMPlus")->nodeValue[c.target] = 1;
    registers().FindRegister("PWMMinus")->nodeValue[c.target] = -1;
    ASSERT_EQ(c.read(path.c_str()), 1);
    for (const auto* definition : (files.*c.list)(2)) {
      const std::string name = definition->name;
      if (name == "AuxFBDivisor" || name == "AuxFBType") continue;  // not on the serial variant
      // Within the six decimals the file holds; the raw values are the same.
      EXPECT_NEAR(Offline(name, c.target), Offline(name, 2), 5e-7) << name;
    }
    const auto& from = configuration().Node(2);
    const auto& to = configuration().Node(c.target);
    EXPECT_EQ(to.model, from.model);
    EXPECT_EQ(to.activeUnits, 0);
    EXPECT_EQ(to.setupS21, 1);
    EXPECT_EQ(to.driveType, 1);
    EXPECT_EQ(Raw("PWMPlus", c.target), Raw("PWMPlus", 2));
    EXPECT_EQ(Raw("PWMMinus", c.target), Raw("PWMMinus", 2));
    EXPECT_EQ(Raw("EncOut", c.target), 14) << "\"32768\" reads back as the programmable choice";
  }
  EXPECT_TRUE(Frames().empty());
}

TEST_F(ParameterFileTest, NodeZeroReadsBackWhatItWrote) {
  OpenLink();  // the drive's logic 4 decides the current limits and gain formats
  ASSERT_EQ(registers().SetNodeRaw("LogicVer", 4, 0, 0), 1);
  catalogue().firmwareVersion = "4.0A";
  ASSERT_EQ(SetNode_Tamrix(0), 1);
  Put("KVP", 0.05);
  Put("ILmtMinus", 50);
  Put("FbType", 12);
  const std::string path = Path("node0.txt");
  ASSERT_EQ(WRToFileUser_Tamrix(path.c_str()), 1);
  const std::string text = ReadText(path);
  EXPECT_EQ(text.substr(0, 39), "Drive--M7Q_Base_Unit \r\nFileVersion 4 \r\n");
  EXPECT_EQ(text.find("\r\nBQ0B2 "), std::string::npos) << "firmware 4.0 has no biquads";

  std::map<std::string, double> written;
  for (const auto* definition : Files().UserFileList(0)) {
    written[definition->name] = Offline(definition->name, 0);
  }
  EXPECT_EQ(written.size(), 48u);
  Put("KVP", 0.1);
  Put("ILmtMinus", 100);
  Put("FbType", 15);
  ASSERT_EQ(RDFromFileUser_Tamrix(path.c_str()), 1);
  for (const auto& [name, value] : written) EXPECT_NEAR(Offline(name, 0), value, 5e-7) << name;
  EXPECT_EQ(configuration().Node(0).logicVersion, 4);
}

// Whatever state a node is in, the file the library writes for it reads back into the same
// values: a node as prepared (at the offline logic version), and one given the factory defaults
// of every logic version, for every model and variant. Both leave the feedback divisor at 0, no
// divisor, which is filed as 0.
TEST_F(ParameterFileTest, EveryNodeStateReadsBackFromItsOwnFile) {
  constexpr int32_t kModels[] = {30, 31, 28, 15, 14, 29, 27, 26};
  constexpr int kSource = 2;
  constexpr int kTarget = 4;
  struct {
    int32_t (TAMRIX_CALL* write)(const char*);
    int32_t (TAMRIX_CALL* read)(const char*);
    std::vector<const tamrix::VariableDefinition*> (tamrix::ParameterFiles::*list)(int);
  } const kinds[] = {
      {WRToFileUser_Tamrix, RDFromFileUser_Tamrix, &tamrix::ParameterFiles::UserFileList},
      {WRToFileMfg_Tamrix, RDFromFileMfg_Tamrix, &tamrix::ParameterFiles::MfgFileList},
  };
  const std::string path = Path("own.txt");
  for (const bool defaults : {false, true}) {
    for (const int32_t driveType : {1, 2}) {
      // 0: the logic version a prepared node has.
      for (const int32_t logic : defaults ? std::vector<int32_t>{1, 2, 3, 4} : std::vector<int32_t>{0}) {
        for (const int32_t model : kModels) {
          for (const auto& kind : kinds) {
            SCOPED_TRACE(testing::Message() << (defaults ? "defaults" : "as prepared") << ", type "
                                            << driveType << ", logic " << logic << ", model "
                                            << model << (kind.write == WRToFileMfg_Tamrix
                                                             ? ", manufacturer file" : ", user file"));
            Fresh();
            for (const int n : {kSource, kTarget}) {
              ASSERT_EQ(SetupOfflineNode_Tamrix(n), 1);
              tamrix::NodeConfiguration& node = configuration().Node(n);
              node.driveType = driveType;
              node.model = model;
              if (logic != 0) {
                node.logicVersion = logic;
                registers().FindRegister("LogicVer")->nodeValue[n] = logic;
              }
            }
            ASSERT_EQ(SetNode_Tamrix(kSource), 1);
            if (defaults) {
              ASSERT_EQ(SetDefaultUser_Tamrix(), 1);
              // Some factory tables do not fit every model (a value beyond its range stops the
              // loading there): what was loaded is the node's state all the same.
              (void)SetDefaultMfg_Tamrix();
            }
            ASSERT_EQ(kind.write(path.c_str()), 1);
            ASSERT_EQ(SetNode_Tamrix(kTarget), 1);
            // The target holds other values wherever it can, so that a line not applied shows.
            tamrix::ParameterFiles& files = Files();
            const auto list = (files.*kind.list)(kSource);
            for (const auto* definition : list) {
              tamrix::RegisterEntry* entry = registers().FindRegister(definition->name);
              if (entry == nullptr) continue;
              int32_t& raw = entry->nodeValue[kTarget];
              raw = raw != entry->minA ? entry->minA : entry->minA + 1;
            }
            // The values are applied whatever the version; a user file reports a logic version
            // it was not made for once it has been read.
            const bool knownVersion = logic != 1 || kind.read == RDFromFileMfg_Tamrix;
            ASSERT_EQ(kind.read(path.c_str()), knownVersion ? 1 : 33) << ReadText(path);
            for (const auto* definition : list) {
              const std::string name = definition->name;
              const bool network = driveType == 2;
              if (name == (network ? "GearIn" : "AuxFBDivisor") ||
                  name == (network ? "GearOut" : "AuxFBType")) {
                continue;  // not filed for this variant
              }
              EXPECT_NEAR(Offline(name, kTarget), Offline(name, kSource), 5e-7) << name;
            }
            EXPECT_EQ(Raw("FBDivisor", kTarget), Raw("FBDivisor", kSource));
          }
        }
      }
    }
  }
}

// The drive's own set after the factory defaults, saved to a file, loads back from it.
TEST_F(ParameterFileTest, TheDrivesSetAfterTheDefaultsReadsBack) {
  OpenLink();
  ASSERT_EQ(SetNode_Tamrix(0), 1);
  char firmware[TAMRIX_STRING_SIZE] = {};
  ASSERT_EQ(GetStringOnline_Tamrix("VerLW", nullptr, firmware), 1);
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  // The defaults go into the node's copy as they go into the drive.
  ASSERT_EQ(SetDefaultUser_Tamrix(), 1);
  const std::string path = Path("defaults.txt");
  ASSERT_EQ(WRToFileUser_Tamrix(path.c_str()), 1);
  ASSERT_NE(ReadText(path).find("\r\nFBDivisor        = 0 "), std::string::npos)
      << "the defaults leave no divisor, with firmware " << firmware << ":\n" << ReadText(path);
  std::map<std::string, double> written;
  for (const auto* definition : Files().UserFileList(0)) {
    written[definition->name] = Offline(definition->name, 0);
  }
  Put("KVP", 0.1);
  ASSERT_EQ(RDFromFileUser_Tamrix(path.c_str()), 1) << ReadText(path);
  for (const auto& [name, value] : written) EXPECT_NEAR(Offline(name, 0), value, 5e-7) << name;
  ASSERT_EQ(WRToDriveUser_Tamrix(), 1) << "and goes into the drive as it came";
}

// ---- The reader -----------------------------------------------------------------------------

TEST_F(ParameterFileTest, CommentsAndBlankLinesArePassedOverEverywhere) {
  UseOfflineNode(3);
  const std::string text =
      "# written by hand\r\n\r\n   \t \r\n" + std::string(kUserHeader) +
      " \r\n  # version next\n\n" +
      "FileVersion 3\r\n\t#\r\nDriveModel M7Q-A_240Vac_1.5/4.5Arms (-XN)\n   \n" +
      "ActiveCMDUnits Velocity   \r\n# first variable\r\nKVP = 0.031\n\n  # between\r\n" +
      "\t DPoles\t=\t8   Poles and more words\r\n   \r\n#last\n";
  ASSERT_EQ(ReadUser(text), 1);
  EXPECT_EQ(configuration().Node(3).model, 30);
  EXPECT_EQ(configuration().Node(3).driveType, 2);
  EXPECT_EQ(configuration().Node(3).activeUnits, 1);
  EXPECT_EQ(configuration().Node(3).setupS21, 0);
  EXPECT_EQ(Raw("DPoles", 3), 4);
  // 0.031 / (4.5 A x 0.000221) = 31.2 in the newer format: 2^4 x (1 + 15/16) = 31.
  EXPECT_EQ(Raw("KVP", 3), 79);
}

TEST_F(ParameterFileTest, HeaderLines) {
  struct Case {
    const char* label;
    std::string text;
    int32_t user;  // RDFromFileUser_Tamrix
    int32_t driveType;
  };
  const std::string variant = std::string(kModelB);
  const Case cases[] = {
      {"three tokens (-XN)", Header("3", variant + " (-XN)"), 1, 2},
      {"three tokens (-XA)", Header("3", variant + " (-XA)"), 1, 1},
      {"another third token keeps the variant", Header("3", variant + " (-XQ)"), 1, 2},
      {"two tokens: the serial variant", Header("3", variant), 1, 1},
      {"more tokens than needed", Header("3 later", variant + " (-XA) tail"), 1, 1},
      {"one token", Header("3", ""), 50032, 2},
      {"DriveModel misspelt, after the variant took effect",
       std::string(kUserHeader) + "\nFileVersion 3\nDriveModl " + variant + " (-XA)\n", 50032, 1},
      {"unknown model", Header("3", "M7Q-Z_240Vac (-XA)"), 50009, 1},
      {"model with blanks instead of underscores", Header("3", "M7Q-B 240Vac 3/9Arms"), 50009, 2},
      {"version keyword missing", std::string(kUserHeader) + "\nVersion 3\n", 50032, 2},
      {"version without its value", std::string(kUserHeader) + "\nFileVersion\n", 50032, 2},
      {"units keyword misspelt",
       std::string(kUserHeader) + "\nFileVersion 3\nDriveModel " + variant +
           " (-XA)\nActiveUnits Velocity\n",
       50032, 1},
      {"units without their value", Header("3", variant + " (-XA)", ""), 50032, 1},
      {"units the file has no word for", Header("3", variant + " (-XA)", "Position"), 50022, 1},
      {"the manufacturer kind", Header("3", variant, "Velocity", "Drive--M7Q_Base_Unit--Mfg"),
       50032, 2},
      {"the kind in other letter case", Header("3", variant, "Velocity", "drive--m7q_base_unit"),
       50032, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    UseOfflineNode(3);
    ASSERT_EQ(SetDriveType_Tamrix(2), 1);
    EXPECT_EQ(ReadUser(c.text), c.user);
    EXPECT_EQ(configuration().Node(3).driveType, c.driveType);
  }
  // The manufacturer reader wants its own kind.
  const std::string path = Path("kinds.txt");
  WriteText(path, Header("3", kModelB));
  EXPECT_EQ(RDFromFileMfg_Tamrix(path.c_str()), 50032);
  WriteText(path, Header("3", kModelB, "Velocity", "Drive--M7Q_Base_Unit--Mfg"));
  EXPECT_EQ(RDFromFileMfg_Tamrix(path.c_str()), 1);
  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(50032, message);
  EXPECT_STREQ(message, "Wrong file format when reading file at No.0 variable");
}

TEST_F(ParameterFileTest, VariableLines) {
  const std::string zeros47(47, '0');
  struct Case {
    std::string line;
    int32_t result;
    const char* name;  // the raw value checked when the line was taken
    int32_t raw;
  };
  const Case cases[] = {
      {"KVP = 0.05", 1, "KVP", 73},
      {"KVP =0.05", 1, "KVP", 73},
      {"  KVP\t=   0.05 Arms/rad/sec and anything else", 1, "KVP", 73},
      {"KVP=0.05", 50032, nullptr, 0},
      {"KVP= 0.05", 50032, nullptr, 0},  // the name token runs on to the blank
      {"KVP 0.05", 50032, nullptr, 0},
      {"KVP =", 50032, nullptr, 0},
      {"= 0.05", 50032, nullptr, 0},
      {"ABCDEFGHIJKLMNOPQ = 1", 50032, nullptr, 0},  // 17 characters: the name stops at 16
      {"ABCDEFGHIJKLMNOP = 1", 50108, nullptr, 0},   // 16: parsed, but no such variable
      {"kvp = 0.05", 1, "KVP", 73},                  // names in any letter case
      {"cmdsrc = PWM_Input", 50108, nullptr, 0},     // but choices are looked up exactly
      {"CmdSrc = PWM Input", 50123, nullptr, 0},     // the value ends at the blank
      {"CmdSrc = PWM_Input", 1, "CmdSrc", 1},
      // The value stops after 48 characters: 1, not 15 (which would be out of range).
      {"Command = " + zeros47 + "15", 1, "Command", 2148},
      // A line holds up to 255 characters, its line end (CR LF here) not counted.
      {"KVP = 0.05" + std::string(243, ' '), 1, "KVP", 73},
      {"KVP = 0.05" + std::string(244, ' '), 1, "KVP", 73},
      // A longer one is refused, whatever it holds.
      {"KVP =" + std::string(251, ' ') + "0.05", 50032, nullptr, 0},
      {"#" + std::string(299, 'x'), 50032, nullptr, 0},
      {"KVP = 1000", 50108, nullptr, 0},     // beyond the gain format: refused
      {"FBDivisor = 4096", 1, "FBDivisor", 4096},
      {"FBDivisor = 0", 1, "FBDivisor", 0},  // no divisor, as the writer files it
      {"FBDivisor = -0.5", 1, "FBDivisor", 0},
      {"FBDivisor = none", 50108, nullptr, 0},  // not a number: refused as before
      {"PWMPlus = 5", 50108, nullptr, 0},    // only the end step sets the PWM pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size() > 60 ? c.line.substr(0, 20) + "... (" +
                                          std::to_string(c.line.size()) + " characters)"
                                    : c.line);
    Fresh();
    UseOfflineNode(3);
    EXPECT_EQ(ReadUser(Header() + c.line + "\r\n"), c.result);
    if (c.name != nullptr) {
      EXPECT_EQ(Raw(c.name, 3), c.raw);
    }
  }
  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(50108, message);
  EXPECT_STREQ(message, "Invalid parameter when reading file at No.1 variable");
}

// A line of more than 255 characters makes the file one of the wrong format wherever it is, even
// when all it holds beyond the 255th is blanks: the reader stops at its 256th character instead of
// reading the line to its end, however far that is.
TEST_F(ParameterFileTest, ALineLongerThan255CharactersIsRefused) {
  const std::string variable = "KVP = 0.05";
  const std::string blanks256(256, ' ');
  struct Case {
    const char* label;
    std::string text;
    int32_t result;
  };
  const Case cases[] = {
      {"a header line of 255", kUserHeader + std::string(255 - 20, ' ') + "\r\n" +
                                   Header().substr(Header().find('\n') + 1) + variable + "\r\n",
       1},
      {"a header line of 256", kUserHeader + std::string(256 - 20, ' ') + "\n" +
                                   Header().substr(Header().find('\n') + 1) + variable + "\n",
       50032},
      {"a blank line of 255 between the header and a variable",
       Header() + std::string(255, ' ') + "\n" + variable + "\n", 1},
      {"a blank line of 256 there", Header() + blanks256 + "\n" + variable + "\n", 50032},
      {"a blank line of 256 between the header lines",
       kUserHeader + std::string("\n") + blanks256 + "\n" +
           Header().substr(Header().find('\n') + 1) + variable + "\n",
       50032},
      {"a variable line of 256, blanks at its end",
       Header() + variable + std::string(256 - variable.size(), ' ') + "\n", 50032},
      {"a last line of 256 without a line end", Header() + variable + "\n" + blanks256, 50032},
      {"a megabyte of blanks on one line", Header() + std::string(1 << 20, ' '), 50032},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    UseOfflineNode(3);
    EXPECT_EQ(ReadUser(c.text), c.result);
  }
}

TEST_F(ParameterFileTest, FailuresNameTheLineAndKeepWhatCameBefore) {
  // Good lines alternate between two gains so that it shows which line took effect last: 0.05 is
  // raw 73, 0.1 raw 89 (9 A x 0.000221 x 2^5 x 1.5625 = 0.0994). The gain put before is raw 105.
  const auto lines = [](int good, const char* last) {
    std::string text = Header("3", std::string(kModelB) + " (-XN)");
    for (int i = 1; i <= good; ++i) text += i % 2 ? "KVP = 0.05\n" : "KVP = 0.1\n";
    if (last != nullptr) text += std::string(last) + "\n";
    return text;
  };
  struct {
    int good;
    const char* last;
    int32_t result;
    int32_t kvp;
  } const cases[] = {
      {0, "KVP = 1000", 50108, 105},
      {1, "KVP = 1000", 50208, 73},
      {97, "DPoles = 70", 59823, 73},
      {98, "KVP = 1000", 59908, 89},
      // From the 100th line on the line number no longer fits: the failure is reported at line 99
      // and never as a finished file.
      {99, "KVP = 1000", 59908, 73},
      {120, "CmdSrc = Nowhere", 59923, 89},
      {149, "KVP = 1000", 59908, 73},
      {149, "KVP = 0.05", 1, 73},
      {150, nullptr, 1, 89},
      {150, "KVP = 0.05", 50012, 89},  // the 151st line is refused before it is read
      {200, nullptr, 50012, 89},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.good) + " good lines, then " + (c.last ? c.last : "none"));
    Fresh();
    UseOfflineNode(3);
    Put("KVP", 0.2);
    EXPECT_EQ(ReadUser(lines(c.good, c.last)), c.result);
    EXPECT_EQ(Raw("KVP", 3), c.kvp) << "lines before the failure stay applied";
    EXPECT_EQ(configuration().Node(3).driveType, 2) << "and so does the header";
  }
  // The routine itself: every failure is below the success mark.
  Fresh();
  UseOfflineNode(3);
  WriteText(Path("late.txt"), lines(120, "KVP = 1000"));
  tamrix::AppliedHeader applied;
  const int32_t result = Files().ReadFile(Path("late.txt"), FileKind::kUser, true, 3, applied);
  EXPECT_EQ(result, 9908);
  EXPECT_LT(result, tamrix::kWriteDone);
}

TEST_F(ParameterFileTest, FilesThatEndEarly) {
  const std::string head = std::string(kUserHeader) + "\n";
  struct {
    const char* label;
    std::string text;
    int32_t result;
    int32_t logicVersion, units, model;
  } const cases[] = {
      {"empty", "", 50032, 3, 0, 31},
      {"only comments", "# nothing\n\n   \n", 50032, 3, 0, 31},
      // No version line: no version is applied.
      {"before the version", head, 50032, 3, 0, 31},
      {"before the version, after comments", head + "# FileVersion 4\n", 50032, 3, 0, 31},
      {"before the model", head + "FileVersion 4\n", 50009, 4, 0, 31},
      // After the model line the node goes to velocity units and the end step runs.
      {"before the units", head + "FileVersion 2\nDriveModel M7Q-C_240Vac_6/18Arms\n", 1, 2, 1, 28},
      {"before the variables", Header("4", "M7Q-F_240Vac_12/30Arms"), 1, 4, 0, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    UseOfflineNode(3);
    ASSERT_EQ(SetSetupS21_Tamrix(1), 1);
    // Pending command values from an earlier text put: the end step makes the PWM pair of them.
    ASSERT_EQ(Files().PutNodeText("CmdSrc", 0, 31, "Analog_Input", 3), 1);
    ASSERT_EQ(Files().PutNodeText("CmdGain", 0, 31, "0.9", 3), 1);
    ASSERT_EQ(Files().PutNodeText("CmdOffset", 0, 31, "1.0", 3), 1);
    registers().FindRegister("PWMPlus")->nodeValue[3] = 77;
    EXPECT_EQ(ReadUser(c.text), c.result);
    const auto& node = configuration().Node(3);
    EXPECT_EQ(node.logicVersion, c.logicVersion);
    EXPECT_EQ(node.activeUnits, c.units);
    EXPECT_EQ(node.setupS21, c.result == 1 ? 1 - c.units : 1);
    EXPECT_EQ(node.model, c.model);
    int32_t plus = 0;
    ASSERT_EQ(tamrix::PWMPlusFromCmd(0.9, 1.0, 0, c.units, c.model, plus), 1);
    EXPECT_EQ(Raw("PWMPlus", 3), c.result == 1 ? plus : 77) << "the end step runs at the end only";
  }
}

TEST_F(ParameterFileTest, UserFileVersions) {
  struct {
    const char* version;
    int32_t result;
    int32_t stored;
  } const cases[] = {
      {"2", 1, 2},  {"3", 1, 3},  {"4", 1, 4},    {"3.9", 1, 3},  {"4x", 1, 4},
      {"5", 33, 5}, {"1", 33, 1}, {"-3", 33, -3}, {"abc", 33, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Fresh();
    UseOfflineNode(3);
    EXPECT_EQ(ReadUser(Header(c.version) + "KVP = 0.05\nILmtPlus = 67.000000\n"), c.result);
    EXPECT_EQ(configuration().Node(3).logicVersion, c.stored);
    // The file is applied before its version is judged, with the version it states: logic 2 and
    // below keep the gains in the older format (0.05 / (9 A x 0.000442) = 12.6: 2^3 x 1.5625, raw
    // 57) and the current limits as steps ("67" is step 2).
    EXPECT_EQ(Raw("KVP", 3), c.stored <= 2 ? 57 : 73);
    EXPECT_EQ(Raw("ILmtPlus", 3), c.stored < 3 ? 2 : 101);
    EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, c.stored < 3 ? 13 : 85)
        << "the current limits take the file's layout";
  }
  // A manufacturer file goes with the node's own logic, whatever it states.
  Fresh();
  UseOfflineNode(3);
  const std::string path = Path("mfg.txt");
  WriteText(path, Header("9", kModelB, "Velocity", "Drive--M7Q_Base_Unit--Mfg") + "KVP = 0.05\n");
  EXPECT_EQ(RDFromFileMfg_Tamrix(path.c_str()), 1);
  EXPECT_EQ(configuration().Node(3).logicVersion, 3);
  EXPECT_EQ(Raw("KVP", 3), 73) << "in the node's own (newer) gain format";
  tamrix::AppliedHeader applied;
  EXPECT_EQ(Files().ReadFile(path, FileKind::kManufacturer, false, 3, applied), tamrix::kReadDone);
  EXPECT_EQ(applied.version, 1);
  EXPECT_EQ(applied.model, 31);
  EXPECT_EQ(applied.units, 1);
}

TEST_F(ParameterFileTest, TheEncoderLineCountLineOffersTheProgrammableOutput) {
  struct {
    int node;
    const char* line;
    int32_t result;
    uint8_t flag;
  } const cases[] = {
      {3, "EncOutPPR = 4096", 1, 1},
      {3, "EncOutPPR = 99999", 50108, 1},  // set whether or not the value is taken
      {3, "KVP = 0.05", 1, 0},             // a file without it clears the flag
      {3, "encoutppr = 4096", 1, 0},       // the name as the writer spells it
      {0, "EncOutPPR = 4096", 1, 7},       // node 0 has no flag of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.node) + ": " + c.line);
    Fresh();
    if (c.node == 0) {
      ASSERT_EQ(SetNode_Tamrix(0), 1);
    } else {
      UseOfflineNode(c.node);
    }
    configuration().Node(c.node).programmableOutput = 7;
    EXPECT_EQ(ReadUser(Header("3") + c.line + "\n"), c.result);
    EXPECT_EQ(configuration().Node(c.node).programmableOutput, c.flag);
  }
}

// ---- Setting a variable from its text -------------------------------------------------------

TEST_F(ParameterFileTest, PutNodeTextByConversion) {
  struct Case {
    const char* name;
    const char* text;
    int32_t logicVersion;
    int32_t result;
    const char* checked;  // the register looked at afterwards
    int32_t raw;          // its raw value (the initial one when the put fails)
  };
  const Case cases[] = {
      {"ILmtPlus", "67.000000", 2, 1, "ILmtPlus", 2},  // the step "67"
      {"ILmtPlus", "67.000000", 3, 1, "ILmtPlus", 101},
      {"ILmtPlus", "100", 2, 1, "ILmtPlus", 3},
      {"ILmtPlus", "50.000000", 2, 23, "ILmtPlus", 151},   // no such step
      {"ILmtPlus", "percent", 2, 1, "ILmtPlus", 0},        // no number: the step "0"
      {"ILmtMinus", "50.000000", 3, 1, "ILmtMinus", 181},  // RoundToInt(-75.5) AND 255
      {"ILmtMinus", "33.9", 2, 1, "ILmtMinus", 1},
      {"ilmtplus", "67.000000", 3, 1, "ILmtPlus", 101},  // another spelling: by its catalogue code
      {"KVP", "0.05", 3, 1, "KVP", 73},
      {"KVP", "0.05 Arms", 3, 1, "KVP", 73},  // the leading number
      {"KVP", "0.05", 2, 1, "KVP", 57},       // the older gain format
      {"KVP", "1000", 3, 8, "KVP", 64},       // out of the register's range: unchanged
      {"Command", "100", 3, 8, "Command", 0},
      {"DPoles", "8", 3, 1, "DPoles", 4},
      {"DPoles", "7", 3, 23, "DPoles", 3},  // no such choice
      {"OpMode", "Position", 3, 1, "OpMode", 3},
      {"EncOut", "32768", 3, 1, "EncOut", 14},
      {"CmdSrc", "Command_Variable", 3, 1, "CmdSrc", 2},
      {"AuxFBType", "EnDat_2.1_Linear", 3, 1, "AFBEnDatEnb", 1},
      {"AuxFBType", "EnDat 2.1", 3, 23, "AFBEnDatEnb", 0},
      {"PWMPlus", "5", 3, 8, "PWMPlus", 5174},
      {"PWMMinus", "-5", 3, 8, "PWMMinus", -5174},
      {"ExtFaults", "0", 3, 8, "KVP", 64},
      {"HSOT", "80", 3, 8, "KVP", 64},
      {"NoSuchName", "1", 3, 8, "KVP", 64},
      {"FBDivisor", "4096", 3, 1, "FBDivisor", 4096},
      {"CmdGain", "0.5", 3, 1, "PWMPlus", 5174},  // pending until the end step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.text + " on logic " +
                 std::to_string(c.logicVersion));
    Fresh();
    UseOfflineNode(3);
    configuration().Node(3).logicVersion = c.logicVersion;
    registers().SetILmtPlusLayout(c.logicVersion);
    registers().SetILmtMinusLayout(c.logicVersion);
    EXPECT_EQ(Files().PutNodeText(c.name, 0, 31, c.text, 3), c.result);
    EXPECT_EQ(Raw(c.checked, 3), c.raw);
  }
  // The other AuxFBType bits of "EnDat 2.1 Linear" (5), read back as 5.
  Fresh();
  UseOfflineNode(3);
  ASSERT_EQ(Files().PutNodeText("AuxFBType", 0, 31, "EnDat_2.1_Linear", 3), 1);
  EXPECT_EQ(Offline("AuxFBType", 3), 5.0);
  EXPECT_EQ(Files().PutNodeText("KVP", 0, 31, "0.05", 7), 8) << "a node outside 0-6";

  // Node 0 takes the logic version from the drive; without an answer the limits are steps, and
  // the register is laid out for steps whatever layout it had.
  Fresh();
  ASSERT_EQ(registers().LayoutNow("ILmtMinus")->fpgaAddress, 84);
  EXPECT_EQ(Files().PutNodeText("ILmtMinus", 0, 31, "100.000000", 0), 1);
  EXPECT_EQ(Raw("ILmtMinus", 0), 3);
  EXPECT_EQ(registers().LayoutNow("ILmtMinus")->fpgaAddress, 13);
  OpenLink();  // logic 4
  EXPECT_EQ(Files().PutNodeText("ILmtMinus", 0, 31, "100.000000", 0), 1);
  EXPECT_EQ(Raw("ILmtMinus", 0), 105);
  EXPECT_EQ(registers().LayoutNow("ILmtMinus")->fpgaAddress, 84);
}

TEST_F(ParameterFileTest, TheEndStepMakesThePwmPairOfThePendingValues) {
  UseOfflineNode(3);
  EXPECT_EQ(library().pendingCommand.gain, 0.0);
  EXPECT_EQ(library().pendingCommand.offset, 0.0);
  EXPECT_EQ(library().pendingCommand.source, 1.0);
  struct {
    const char* source;
    double gain, offset;
    int32_t units, model;
    int32_t result;
  } const cases[] = {
      {"Analog_Input", 0.9, 1.0, 1, 31, 1},
      {"PWM_Input", 0.2, -50.0, 0, 31, 1},
      {"Command_Variable", 4.8, 0.0, 0, 27, 1},
      {"Analog_Input", 0.9, 1.0, 2, 31, 22},    // units without a formula
      {"Analog_Input", 0.9, 1.0, 1, 99, 9},     // a model without scaling data
      {"Analog_Input", 1000.0, 0.0, 1, 31, 8},  // a pair beyond the registers' range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.gain));
    registers().FindRegister("PWMPlus")->nodeValue[3] = 1;
    registers().FindRegister("PWMMinus")->nodeValue[3] = -1;
    tamrix::ParameterFiles& files = Files();
    ASSERT_EQ(files.PutNodeText("CmdSrc", 0, c.model, c.source, 3), 1);
    ASSERT_EQ(files.PutNodeText("CmdGain", c.units, c.model, std::to_string(c.gain), 3), 1);
    ASSERT_EQ(files.PutNodeText("CmdOffset", c.units, c.model, std::to_string(c.offset), 3), 1);
    EXPECT_EQ(Raw("PWMPlus", 3), 1) << "gain and offset wait for the end step";
    EXPECT_EQ(files.PutNodeText("END", c.units, c.model, "ignored", 3), c.result);
    if (c.result != 1) {
      EXPECT_EQ(Raw("PWMPlus", 3), 1);
      continue;
    }
    const int32_t source = tamrix::TruncToInt(library().pendingCommand.source);
    int32_t plus = 0, minus = 0;
    ASSERT_EQ(tamrix::PWMPlusFromCmd(c.gain, c.offset, source, c.units, c.model, plus), 1);
    ASSERT_EQ(tamrix::PWMMinusFromCmd(c.gain, c.offset, source, c.units, c.model, minus), 1);
    EXPECT_EQ(Raw("PWMPlus", 3), plus);
    EXPECT_EQ(Raw("PWMMinus", 3), minus);
    EXPECT_NE(plus, minus);
  }
  // "end" in other letters is no end step but an unknown variable.
  EXPECT_EQ(Files().PutNodeText("end", 0, 31, "", 3), 8);

  // A file whose end step fails reports it at line 99.
  Fresh();
  UseOfflineNode(3);
  EXPECT_EQ(ReadUser(Header() + "CmdSrc = Analog_Input\nCmdGain = 1000\nCmdOffset = 0\n"), 59908);
  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(59908, message);
  EXPECT_STREQ(message, "Invalid parameter when reading file at No.99 variable");
}

// ---- What the exports fetch first -----------------------------------------------------------

TEST_F(ParameterFileTest, TheNodesConfigurationMustBeKnownBeforeWriting) {
  struct {
    const char* label;
    std::function<void()> spoil;
    int32_t result;
  } const cases[] = {
      {"operating mode 2 with a setup switch of neither 0 nor 1",
       [&] { configuration().Node(2).setupS21 = 5; }, 80023},
      {"a command source the drive does not have",
       [&] { registers().FindRegister("CmdSrc")->nodeValue[2] = 3; }, 80023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh();
    UseOfflineNode(2);
    c.spoil();
    const std::string path = Path("never.txt");
    EXPECT_EQ(WRToFileUser_Tamrix(path.c_str()), c.result);
    EXPECT_EQ(WRToFileMfg_Tamrix(path.c_str()), c.result);
    EXPECT_FALSE(fs::exists(path));
  }
  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(80023, message);
  EXPECT_STREQ(message, "Data is out of range when geting drive mode or model");
}

}  // namespace
