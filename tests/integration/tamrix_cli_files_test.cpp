// The tool and the files its verbs read and write, as a user meets them: a parameter file the
// library refuses is reported with its line, variable and reason; a path that cannot be written
// is told before the drive is read; a motor database file is checked before a drive is asked; "-"
// stands for standard input or output; params diff compares a file on what it holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/other_user.h"
#include "support/sim_process.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;

using testing_support::Lines;

std::string ReadFile(const fs::path& path) { return testing_support::ReadText(path.string()); }

void WriteFile(const fs::path& path, const std::string& text) {
  testing_support::WriteText(path.string(), text);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The 1-based number of the first line of `text` that starts with `start`; 0 when none does.
int LineStarting(const std::string& text, const std::string& start) {
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i + 1);
  }
  return 0;
}

// `text` with the line that starts with "NAME " replaced by `line`.
std::string Replaced(const std::string& text, const std::string& name, const std::string& line) {
  return std::regex_replace(text, std::regex("(^|\n)" + name + " [^\r\n]*"), "$1" + line);
}

class TamrixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
    fs::create_directory(temporaries());
    // The drive's user set as the tool saves it: the file the cases below start from.
    const Outcome saved = OnDrive("params save " + Path("user.txt"));
    ASSERT_EQ(saved.status, 0) << saved.out << errors;
    user = ReadFile(Path("user.txt"));
    ASSERT_NE(LineStarting(user, "KVP "), 0) << user;
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(temporaries())) << "the tool left a temporary file behind";
  }

  std::string Path(const std::string& name) const { return (files.Path() / name).string(); }
  // Where the tool makes its temporary files in these runs, so that a leftover shows.
  fs::path temporaries() const { return files.Path() / "tmp"; }

  // The tool with `arguments`; standard output is returned, standard error kept in `errors`.
  // `environment` is for env ("-u A B=1 "), `input` goes after it ("< FILE").
  Outcome Run(const std::string& arguments, const std::string& environment = "",
              const std::string& input = "") {
    const std::string command = wrapper + "env " + environment + "TMPDIR=" + temporaries().string() + " " +
                                TAMRIX_CLI_PATH + " " + arguments + " " + input + " 2>" +
                                Path("stderr");
    const Outcome run = testing_support::RunProgram(command);
    errors = ReadFile(Path("stderr"));
    return run;
  }
  // With no drive to be had: a verb that gets as far as opening one fails with "no drive chosen".
  Outcome NoDrive(const std::string& arguments, const std::string& input = "") {
    return Run(arguments, "-u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent ", input);
  }
  // On the test's one simulated drive, which keeps its registers between runs.
  Outcome OnDrive(const std::string& arguments, const std::string& input = "") {
    return Run("--device " + sim.DevicePath() + " " + arguments, "", input);
  }

  testing_support::ScratchDirectory files;
  testing_support::SimProcess sim{{}};
  std::string wrapper;  // a program the tool is run through, such as setpriv
  std::string user;
  std::string errors;
};

TEST_F(TamrixFiles, ARefusedParameterFileIsReportedWithItsLineVariableAndReason) {
  // Two comment lines first: the line numbers are the file's own, not the reader's count.
  const std::string commented = "# edited by hand\r\n\r\n" + user;
  const int kvpLine = LineStarting(commented, "KVP ");
  const int cmdSrcLine = LineStarting(commented, "CmdSrc ");
  const std::string kvp = "line " + std::to_string(kvpLine);
  const std::string manufacturer = std::regex_replace(user, std::regex("^Drive--M7Q_Base_Unit "),
                                                      "Drive--M7Q_Base_Unit--Mfg ");
  fs::create_directory(Path("folder"));
  struct {
    const char* label;
    std::string file;  // its text, or none for a path of its own
    std::string path;
    std::vector<std::string> said;
  } const cases[] = {
      {"a value beyond the range",
       Replaced(commented, "KVP", "KVP              = 900"),
       "",
       {"Invalid parameter when reading file at No.", kvp + ", KVP = 900: out of range (0.002 to "
                                                            "126.278 Arms/rad/sec)"}},
      {"a name that is no variable",
       Replaced(commented, "KVP", "KVPP = 0.05"),
       "",
       {kvp + ", KVPP = 0.05: there is no variable \"KVPP\" (did you mean", "KVP?)"}},
      {"a choice that is none",
       Replaced(commented, "CmdSrc", "CmdSrc = Nowhere"),
       "",
       {"Data is out of range when reading file",
        "line " + std::to_string(cmdSrcLine) +
            ", CmdSrc = Nowhere: \"Nowhere\" is not one of the choices of CmdSrc"}},
      {"a line without blanks around =",
       Replaced(commented, "KVP", "KVP=0.05"),
       "",
       {"Wrong file format", kvp + " is not NAME = VALUE"}},
      {"a model that is none",
       std::regex_replace(commented, std::regex("DriveModel [^ ]+"), "DriveModel M7Q-Z"),
       "",
       {"Wrong model", "line 5: \"M7Q-Z\" is not a drive model"}},
      {"units that are none",
       std::regex_replace(commented, std::regex("ActiveCMDUnits [^\r]+"), "ActiveCMDUnits Position"),
       "",
       {"Wrong OpMode", "line 6: the command units are Torque/Current or Velocity"}},
      {"a manufacturer file read as a user file",
       manufacturer,
       "",
       {"Wrong file format", "line 1 should begin with \"Drive--M7Q_Base_Unit\" (this is a "
                             "manufacturer file: --mfg)"}},
      {"a user file for another logic version",
       std::regex_replace(commented, std::regex("FileVersion [0-9]+"), "FileVersion 9"),
       "",
       {"Wrong file version: a user file is made for logic version 2, 3 or 4"}},
      {"more variable lines than a file holds",
       [&] {
         std::string text = commented;
         for (int i = 0; i < 150; ++i) text += "KVP = 0.05\r\n";
         return text;
       }(),
       "",
       // Two comment lines, four header lines, then the 151st variable line.
       {"System Error when reading file at No.0 variable: line " + std::to_string(2 + 4 + 151) +
        " is variable line 151; a file holds at most 150"}},
      // A gigabyte without a line end (a sparse file): the reader and the tool's second look
      // both stop near its start.
      {"a file of zeros", "", files.Zeros("zeros.txt", uintmax_t{1} << 30),
       {"Wrong file format when reading file at No.0 variable: line 1 is longer than 255 "
        "characters"}},
      {"a file that is not there", "", Path("missing.txt"),
       {"Can't open file", "cannot open " + Path("missing.txt") + ": No such file or directory"}},
      {"a directory", "", Path("folder"),
       {"Can't open file", "cannot open " + Path("folder") + ": it is a directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = c.path;
    if (path.empty()) {
      path = Path("edited.txt");
      WriteFile(path, c.file);
    }
    // Two files need no drive; the file is read as params load reads it.
    const Outcome diff = NoDrive("params diff " + path + " " + Path("user.txt"));
    EXPECT_EQ(diff.status, 4) << diff.out << errors;
    for (const std::string& said : c.said) {
      EXPECT_NE(errors.find(said), std::string::npos) << "missing: " << said << "\nin: " << errors;
    }
  }
  // And the same words from the verb that loads a file into the drive.
  WriteFile(Path("edited.txt"), Replaced(commented, "KVP", "KVP              = 900"));
  const Outcome load = OnDrive("params load " + Path("edited.txt"));
  EXPECT_EQ(load.status, 4) << errors;
  EXPECT_NE(errors.find(kvp + ", KVP = 900: out of range"), std::string::npos) << errors;
}

// A path that cannot be written is told at once, before any drive is opened, let alone read.
TEST_F(TamrixFiles, APathThatCannotBeWrittenIsToldBeforeTheDriveIsRead) {
  fs::create_directory(Path("folder"));
  struct {
    std::string arguments;
    std::string said;
  } const cases[] = {
      {"params save --nv " + Path("none/user.txt"),
       "cannot write " + Path("none/user.txt") + ": no directory " + Path("none")},
      {"params save " + Path("user.txt") + "/under.txt",
       "cannot write " + Path("user.txt") + "/under.txt: Not a directory"},
      {"params save --mfg " + Path("folder"), "cannot write " + Path("folder") + ": it is a directory"},
      {"motor save " + Path("none/motor.mdb"),
       "cannot write " + Path("none/motor.mdb") + ": no directory " + Path("none")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = NoDrive(c.arguments);
    EXPECT_EQ(run.status, 4) << run.out << errors;
    EXPECT_NE(errors.find(c.said + "; nothing was done"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no drive chosen"), std::string::npos) << "told before: " << errors;
  }
  EXPECT_FALSE(fs::exists(Path("none")));
}

// A file or a directory that the user may not write: the system's reason, before the drive. Run
// as the user nobody, since root may write anything.
TEST_F(TamrixFiles, AReadOnlyTargetIsRefusedWithTheSystemsReason) {
  const std::optional<testing_support::OtherUser> nobody = testing_support::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody, who may not write root's files";
  fs::permissions(files.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  WriteFile(Path("read-only.txt"), user);
  const std::string asNobody = "setpriv --reuid=" + std::to_string(nobody->uid) +
                               " --regid=" + std::to_string(nobody->gid) + " --clear-groups ";
  struct {
    std::string arguments;
    std::string said;
  } const cases[] = {
      {"params save " + Path("read-only.txt"),
       "cannot write " + Path("read-only.txt") + ": Permission denied; nothing was done"},
      {"params save --nv " + Path("new.txt"),
       "cannot write " + Path("new.txt") + ": Permission denied; nothing was done"},
      {"motor save " + Path("new.mdb"),
       "cannot write " + Path("new.mdb") + ": Permission denied; nothing was done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    wrapper = asNobody;
    const Outcome run = NoDrive(c.arguments);
    wrapper.clear();
    EXPECT_EQ(run.status, 4) << run.out << errors;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
  }
  EXPECT_EQ(ReadFile(Path("read-only.txt")), user) << "left as it was";
  EXPECT_FALSE(fs::exists(Path("new.txt")));
}

TEST_F(TamrixFiles, AMotorDatabaseFileIsCheckedBeforeADriveIsAsked) {
  // A database of the right size whose checksum is wrong (the low byte of the sum must be 0xFF).
  const std::string wrongSum(384, '\x01');
  WriteFile(Path("bad.mdb"), wrongSum);
  WriteFile(Path("short.mdb"), std::string(383, '\0'));
  struct {
    std::string arguments;
    std::string said;
  } const cases[] = {
      {"motor write --yes " + Path("bad.mdb"),
       Path("bad.mdb") + " has a wrong checksum: the low byte of the sum of its bytes is 0x80, of "
                         "a motor database 0xFF; nothing was done"},
      {"motor check " + Path("bad.mdb"), "has a wrong checksum"},
      {"motor check " + Path("short.mdb"),
       Path("short.mdb") + " is not a motor database: it holds 383 bytes, a motor database 384"},
      {"motor write --yes -", "standard input has a wrong checksum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = NoDrive(c.arguments, "< " + Path("bad.mdb"));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 2) << run.out << errors;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no drive chosen"), std::string::npos) << "told before: " << errors;
    EXPECT_LT(took, 2.0) << "no drive was waited for";
  }
}

TEST_F(TamrixFiles, ALogicFileOrAPlotIsNamedWithWhyItIsRefused) {
  WriteFile(Path("bad.isc"), "not a logic file\n");
  struct {
    std::string arguments;
    bool needsDrive;
    int status;
    std::string said;
  } const cases[] = {
      {"update --yes " + Path("missing.isc"), false, 4,
       "cannot open " + Path("missing.isc") + ": No such file or directory"},
      {"update --verify " + Path("missing.i00"), false, 4,
       "cannot open " + Path("missing.i00") + ": No such file or directory"},
      {"update --yes " + Path("bad.isc"), true, 4,
       "programming the drive's logic from " + Path("bad.isc") + ": Wrong file format: " +
           Path("bad.isc") + " is not an ISC logic file"},
      {"monitor VelFB --count 1 --plot " + Path("none/run.svg"), false, 4,
       "cannot write " + Path("none/run.svg") + ": no directory " + Path("none")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = c.needsDrive ? OnDrive(c.arguments) : NoDrive(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out << errors;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("no drive chosen"), std::string::npos) << "told before: " << errors;
  }
}

TEST_F(TamrixFiles, DashIsStandardOutputForASaveAndStandardInputForALoad) {
  // The file on standard output is the file params save writes, and nothing else is there.
  const Outcome saved = OnDrive("params save -");
  ASSERT_EQ(saved.status, 0) << errors;
  EXPECT_EQ(saved.out, user);
  EXPECT_NE(errors.find("to standard output"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(files.Path() / "-")) << "no file named -";

  // Loaded from standard input into the drive, and compared from there.
  WriteFile(Path("faster.txt"), Replaced(user, "KVP", "KVP              = 0.064000"));
  const Outcome loaded = OnDrive("params load -", "< " + Path("faster.txt"));
  ASSERT_EQ(loaded.status, 0) << errors;
  EXPECT_NE(loaded.out.find("from standard input"), std::string::npos) << loaded.out;
  const Outcome kvp = OnDrive("--json get KVP");
  ASSERT_EQ(kvp.status, 0) << errors;
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(kvp.out)["KVP"]["value"].get<double>(), 0.064);
  EXPECT_EQ(OnDrive("params diff - drive", "< " + Path("faster.txt")).status, 0) << errors;
  const Outcome differs = OnDrive("params diff - drive", "< " + Path("user.txt"));
  EXPECT_EQ(differs.status, 5) << errors;
  EXPECT_EQ(Words(Lines(differs.out).at(0)), (std::vector<std::string>{"name", "-", "drive", "unit"}));

  // A refused file from standard input is named so, and its temporary goes too (TearDown).
  const Outcome refused = OnDrive("params load -", "< /dev/null");
  EXPECT_EQ(refused.status, 4) << errors;
  EXPECT_NE(errors.find("reading standard input: Wrong file format when reading file at No.0 "
                        "variable: the file ends after 0 of its four header lines"),
            std::string::npos)
      << errors;
  EXPECT_EQ(NoDrive("params diff - -").status, 2) << errors;

  // A motor database the same way, byte for byte.
  ASSERT_EQ(OnDrive("motor save " + Path("motor.mdb")).status, 0) << errors;
  const Outcome motor = OnDrive("motor save -");
  ASSERT_EQ(motor.status, 0) << errors;
  EXPECT_EQ(motor.out, ReadFile(Path("motor.mdb")));
  EXPECT_EQ(motor.out.size(), 384u);
  const Outcome checked = OnDrive("motor check -", "< " + Path("motor.mdb"));
  EXPECT_EQ(checked.status, 0) << errors;
}

TEST_F(TamrixFiles, DiffComparesAFileOnlyOnTheVariablesItHolds) {
  // A file of the header and one variable.
  const std::vector<std::string> lines = Lines(user);
  std::string header;
  for (size_t i = 0; i < 4; ++i) header += lines[i] + "\n";
  WriteFile(Path("same.txt"), header + lines[LineStarting(user, "KVP ") - 1] + "\n");
  WriteFile(Path("other.txt"), header + "KVP = 0.064\n");

  const Outcome same = OnDrive("params diff " + Path("same.txt") + " drive");
  EXPECT_EQ(same.status, 0) << same.out << errors;
  EXPECT_NE(same.out.find("the 1 user parameter of " + Path("same.txt")), std::string::npos)
      << same.out;
  const Outcome other = OnDrive("params diff drive " + Path("other.txt"));
  EXPECT_EQ(other.status, 5) << errors;
  EXPECT_NE(other.out.find("1 of 1 user parameters differ"), std::string::npos) << other.out;

  // Between two files, what one of them lacks is missing, not 0.
  const Outcome files = NoDrive("--json params diff " + Path("other.txt") + " " + Path("user.txt"));
  EXPECT_EQ(files.status, 5) << errors;
  const auto document = nlohmann::json::parse(files.out);
  bool sawArf0 = false;
  for (const auto& row : document["differences"]) {
    if (row["name"] == "ARF0") {
      sawArf0 = true;
      EXPECT_TRUE(row["a"].is_null()) << row;
      EXPECT_FALSE(row["b"].is_null()) << row;
    }
  }
  EXPECT_TRUE(sawArf0) << files.out;
  const Outcome table = NoDrive("params diff " + Path("other.txt") + " " + Path("user.txt"));
  const std::vector<std::string> rows = Lines(table.out);
  bool arf0Missing = false;
  for (const std::string& row : rows) {
    if (row.rfind("ARF0 ", 0) == 0) arf0Missing = Words(row).at(1) == "missing";
  }
  EXPECT_TRUE(arf0Missing) << table.out;
}

// After the factory defaults a drive's parameters saved to a file load back from it. What the
// defaults table does not hold (the feedback divisor) keeps the drive's own value, whether or not
// a backup was kept on the way.
TEST_F(TamrixFiles, TheSetAfterTheFactoryDefaultsLoadsBackFromItsFile) {
  const std::string eeprom = "--sim --sim-eeprom " + Path("drive.eeprom") + " ";
  const auto divisorLine = [&](const std::string& file) {
    for (const std::string& line : Lines(ReadFile(Path(file)))) {
      if (line.rfind("FBDivisor ", 0) == 0) return line;
    }
    return std::string("no FBDivisor line");
  };
  ASSERT_EQ(Run(eeprom + "params save " + Path("before.txt")).status, 0) << errors;
  for (const std::string defaults : {"--yes defaults", "--yes defaults --no-backup"}) {
    SCOPED_TRACE(defaults);
    ASSERT_EQ(Run(eeprom + defaults).status, 0) << errors;
    ASSERT_EQ(Run(eeprom + "params save " + Path("defaults.txt")).status, 0) << errors;
    EXPECT_EQ(divisorLine("defaults.txt"), divisorLine("before.txt"));
    const Outcome load = Run(eeprom + "params load " + Path("defaults.txt"));
    EXPECT_EQ(load.status, 0) << errors;
    EXPECT_EQ(Run(eeprom + "params diff " + Path("defaults.txt") + " drive").status, 0) << errors;
  }
}

}  // namespace
