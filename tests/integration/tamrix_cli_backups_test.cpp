// The backups the tamrix tool keeps of what it overwrites, end to end against the simulated
// drive: every verb that overwrites the drive's NV, its motor database or its logic first saves
// what is there, `params restore` and `motor write` put it back, `params store` keeps the working
// values, and a backup that cannot be made stops the verb before the drive is touched. Each test
// has a state folder of its own; a drive that keeps its EEPROM in a file comes up on it again as
// after a power cycle.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Outcome;

// The tool's runs in every test of this program keep their backups in a folder of the program's
// own, not in the user's state folder, however the program is started; the tests here give each
// run a folder of its own too. The folder goes when the program ends.
class ScratchStateFolder : public testing::Environment {
 public:
  void SetUp() override {
    folder_ = testing_support::MakeScratchDirectory("tool-state");
    ASSERT_EQ(setenv("XDG_STATE_HOME", folder_.c_str(), 1), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  fs::path folder_;
};
[[maybe_unused]] const testing::Environment* const kStateFolder =
    testing::AddGlobalTestEnvironment(new ScratchStateFolder);

// Every simulated drive has this serial number unless it is given another.
constexpr const char* kSerial = "M7QB-000123";

std::string ReadFile(const std::string& path) { return testing_support::ReadText(path); }

// The parameter file's text with the value of `name` replaced.
std::string WithValue(const std::string& text, const std::string& name, const std::string& value) {
  const std::regex line("(^|\n)" + name + " +=[^\r\n]*");
  EXPECT_TRUE(std::regex_search(text, line)) << "no line for " << name;
  return std::regex_replace(text, line, "$1" + name + " = " + value);
}

class ToolBackups : public testing::Test {
 protected:
  // The folder the tool is to keep its backups in.
  std::string Folder() const { return (files_.Path() / "state" / "tamrix" / "backups").string(); }
  std::string Path(const std::string& name) const { return (files_.Path() / name).string(); }
  // The simulated drive that keeps its EEPROM in this test's file, started for one command.
  std::string Drive() const { return "--sim --sim-eeprom " + Path("drive.eeprom") + " "; }

  // The tool with this test's state folder, or with XDG_STATE_HOME as `state` gives it; standard
  // error with standard output, standard input not a terminal.
  Outcome Run(const std::string& arguments, const std::string& state = "") const {
    return testing_support::RunProgram("env XDG_STATE_HOME=" +
                                       (state.empty() ? Path("state") : state) + " " +
                                       TAMRIX_CLI_PATH + " " + arguments + " 2>&1 </dev/null");
  }
  // The one JSON document of a run with --json, its standard error in `stderrText`.
  json RunJson(const std::string& arguments, std::string* stderrText = nullptr) const {
    const Outcome run = testing_support::RunProgram(
        "env XDG_STATE_HOME=" + Path("state") + " " + TAMRIX_CLI_PATH + " --json " + arguments +
        " 2>" + Path("stderr.txt") + " </dev/null");
    if (stderrText != nullptr) *stderrText = ReadFile(Path("stderr.txt"));
    json document = json::parse(run.out, nullptr, false);
    EXPECT_EQ(run.status, 0) << run.out << ReadFile(Path("stderr.txt"));
    return document;
  }
  // A run that is to succeed; its output shows when it does not.
  void Succeed(const std::string& arguments) const {
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.out;
  }
  // The user set (or with "--mfg" the manufacturer set) in the drive's NV, as a parameter file.
  std::string Nv(const std::string& set = "") const {
    const std::string file = Path("nv.txt");
    const Outcome save = Run(Drive() + "-q params save --nv " + set + " " + file);
    EXPECT_EQ(save.status, 0) << save.out;
    return ReadFile(file);
  }
  // The files `tamrix backups --json` lists for the drive, newest first.
  std::vector<std::string> Listed(const std::string& serial = kSerial) const {
    std::vector<std::string> files;
    const json listing = RunJson("backups");
    for (const json& drive : listing["drives"]) {
      if (drive["serial"] != serial) continue;
      for (const json& backup : drive["backups"]) files.push_back(backup["file"]);
    }
    return files;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Folder(), error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testing_support::ScratchDirectory files_;
};

// What each overwriting verb keeps, the file it names on standard error and in its JSON document,
// and the listing that shows it first.
TEST_F(ToolBackups, EveryOverwritingVerbKeepsWhatItOverwrites) {
  const std::string user = Path("user.txt"), mfg = Path("mfg.txt");
  Succeed(Drive() + "-q params save --nv " + user);
  Succeed(Drive() + "-q params save --nv --mfg " + mfg);
  struct {
    std::string arguments;
    std::vector<std::string> holds;
  } const cases[] = {
      {"params load --nv --yes " + user, {"user"}},
      {"params load --nv --mfg --yes " + mfg, {"mfg"}},
      {"params store --yes", {"user"}},
      {"params store --mfg --yes", {"mfg"}},
      {"defaults --yes", {"user"}},
      {"defaults --mfg --yes", {"mfg"}},
      {"params restore --yes", {"user"}},
      {"params restore --mfg --yes", {"mfg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::vector<std::string> before = Listed();
    std::string said;
    const json document = RunJson(Drive() + c.arguments, &said);
    ASSERT_TRUE(document.contains("backups")) << document.dump();
    ASSERT_EQ(document["backups"].size(), c.holds.size()) << document.dump();
    const std::vector<std::string> after = Listed();
    ASSERT_EQ(after.size(), before.size() + c.holds.size());
    for (size_t i = 0; i < c.holds.size(); ++i) {
      const json& backup = document["backups"][i];
      EXPECT_EQ(backup["holds"], c.holds[i]);
      const std::string path = backup["path"];
      EXPECT_EQ(fs::path(path).parent_path(), fs::path(Folder()));
      EXPECT_EQ(path.rfind(Folder() + "/" + kSerial + "_", 0), 0u) << path;
      EXPECT_NE(said.find(" to " + path + "\n"), std::string::npos) << said;
      EXPECT_EQ(after.front(), fs::path(path).filename().string()) << "listed as the newest";
      const std::string header = c.holds[i] == "mfg" ? "Drive--M7Q_Base_Unit--Mfg \r\n"
                                                     : "Drive--M7Q_Base_Unit \r\n";
      EXPECT_EQ(ReadFile(path).rfind(header, 0), 0u) << "a parameter file of the set";
    }
  }
}

// A restore puts back every value of the set, as a drive powered up afterwards reads it from its
// NV; the restore is kept too, so the next restore undoes it.
TEST_F(ToolBackups, RestorePutsTheNvBackAsItWas) {
  const std::string original = Nv();
  std::string edited = original;
  for (const auto& [name, value] :
       {std::pair{"KVP", "0.064"}, {"KVI", "9.8"}, {"GearIn", "4000"}, {"ARF0", "300"}}) {
    edited = WithValue(edited, name, value);
  }
  testing_support::ScratchDirectory edits;
  const std::string file = edits.Write("edited.txt", edited);
  Succeed(Drive() + "params load --nv --yes " + file);
  const std::string loaded = Nv();
  ASSERT_NE(loaded, original) << "the load changed nothing to restore";
  const std::vector<std::string> kept = Listed();
  ASSERT_EQ(kept.size(), 1u);

  const Outcome restore = Run(Drive() + "params restore --yes");
  ASSERT_EQ(restore.status, 0) << restore.out;
  EXPECT_NE(restore.out.find(kept[0]), std::string::npos) << "names the backup\n" << restore.out;
  EXPECT_EQ(Nv(), original);

  // The newest backup is now the one the restore took: restoring it brings the load back.
  Succeed(Drive() + "params restore --yes");
  EXPECT_EQ(Nv(), loaded);
  // A backup chosen by its name in the listing.
  Succeed(Drive() + "params restore --yes " + kept[0]);
  EXPECT_EQ(Nv(), original);

  // The manufacturer set, as the factory defaults left it and back.
  const std::string factory = Nv("--mfg");
  Succeed(Drive() + "defaults --mfg --yes");
  ASSERT_NE(Nv("--mfg"), factory) << "the defaults changed nothing to restore";
  Succeed(Drive() + "params restore --mfg --yes");
  EXPECT_EQ(Nv("--mfg"), factory);
  EXPECT_EQ(Nv(), original) << "the user set untouched";
}

// The values `params store` puts into NV are the ones the drive works with, whatever NV held.
TEST_F(ToolBackups, StoreKeepsTheWorkingValuesAndTheOldOnesAsABackup) {
  const std::string eeprom = Path("drive.eeprom");
  const std::string original = Nv();
  std::string working;
  {
    testing_support::SimProcess sim({"--eeprom-file", eeprom});
    ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
    const std::string device = "--device " + sim.DevicePath() + " ";
    Succeed(device + "set KVP=0.064 KVI=9.8 GearIn=4000");
    Succeed(device + "-q params save " + Path("working.txt"));
    working = ReadFile(Path("working.txt"));
    ASSERT_NE(working, original);
    const Outcome store = Run(device + "params store --yes");
    ASSERT_EQ(store.status, 0) << store.out;
  }
  EXPECT_EQ(Nv(), working) << "a drive powered up on the stored NV works with the stored values";
  const std::vector<std::string> kept = Listed();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFile(Folder() + "/" + kept[0]), original) << "the backup holds what NV held";
}

// `motor write` keeps the database it replaces; writing that backup puts the database back.
TEST_F(ToolBackups, MotorWriteOfTheMotorBackupPutsTheDatabaseBack) {
  testing_support::SimProcess sim({});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string device = "--device " + sim.DevicePath() + " -q ";
  const std::string original = Path("original.mdb");
  ASSERT_EQ(Run(device + "motor save " + original).status, 0);
  // Another motor's number, with the bytes' sum, which the device checks, as it was.
  std::string other = ReadFile(original);
  ASSERT_EQ(other.size(), 384u);
  constexpr size_t kMotorNumber = 240;
  size_t up = kMotorNumber, down = kMotorNumber + 1;
  ASSERT_NE(static_cast<unsigned char>(other[up]), 0xFF);
  ASSERT_NE(static_cast<unsigned char>(other[down]), 0x00);
  ++other[up];
  --other[down];
  testing_support::ScratchDirectory edits;
  const std::string file = edits.Write("other.mdb", other);

  const Outcome write = Run(device + "motor write --yes " + file);
  ASSERT_EQ(write.status, 0) << write.out;
  ASSERT_EQ(Run(device + "motor check " + original).status, 5) << "the write changed nothing";
  const std::vector<std::string> kept = Listed();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].substr(kept[0].size() - 10), "_motor.mdb");
  const std::string backup = Folder() + "/" + kept[0];
  EXPECT_EQ(ReadFile(backup), ReadFile(original));
  EXPECT_NE(write.out.find("backed up the motor database to " + backup), std::string::npos)
      << write.out;

  ASSERT_EQ(Run(device + "motor write --yes " + backup).status, 0);
  EXPECT_EQ(Run(device + "motor check " + original).status, 0) << "the database is back";
  EXPECT_EQ(Listed().size(), 2u) << "that write kept what it replaced too";
}

// The logic cannot be read back: an update keeps both parameter sets the new logic will read.
TEST_F(ToolBackups, UpdateKeepsBothParameterSets) {
  const std::string isc = files_.Write(
      "logic.isc", testing_support::IscFile(testing_support::PatternImage(
                       testing_support::kIscImage, 3)).Text());
  // One simulated drive for the update and the verify that finds what it programmed.
  testing_support::SimProcess sim({"--eeprom-file", Path("drive.eeprom")});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string device = "--device " + sim.DevicePath() + " -q ";
  const json document = RunJson(device + "update --yes " + isc);
  ASSERT_EQ(document["backups"].size(), 2u) << document.dump();
  EXPECT_EQ(document["backups"][0]["holds"], "user");
  EXPECT_EQ(document["backups"][1]["holds"], "mfg");
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_TRUE(RunJson(device + "update --verify " + isc)["backups"].empty())
      << "a verify overwrites nothing";
  sim.Stop();
  EXPECT_EQ(ReadFile(document["backups"][0]["path"]), Nv());
  EXPECT_EQ(ReadFile(document["backups"][1]["path"]), Nv("--mfg"));
}

// A verb that is refused, or cannot keep its backup, leaves the drive as it was; --no-backup
// overwrites without one.
TEST_F(ToolBackups, NothingIsOverwrittenWithoutABackupUnlessAskedTo) {
  const std::string original = Nv(), originalMfg = Nv("--mfg");
  testing_support::ScratchDirectory edits;
  const std::string file = edits.Write("edited.txt", WithValue(original, "KVP", "0.064"));
  // A state folder that cannot be made, whoever runs the test: its parent is a file.
  const std::string blocked = edits.Write("not-a-folder", "") + "/state";
  struct {
    std::string arguments;
    std::string state;  // XDG_STATE_HOME, or this test's own folder when empty
    int status;
    std::string said;
    bool manufacturer;  // the set the verb would overwrite
  } const cases[] = {
      {"defaults", "", 2, "put the factory defaults over the user set in the drive's NV: give --yes",
       false},
      {"defaults --yes", blocked, 4, "making the backup folder " + blocked, false},
      {"defaults --mfg --yes", blocked, 4, "; nothing was overwritten (--no-backup goes ahead", true},
      {"params load --nv --yes " + file, blocked, 4, "; nothing was overwritten", false},
      {"params store --yes", blocked, 4, "; nothing was overwritten", false},
      {"params restore --yes", "", 2, "no backup of the user set of the drive M7QB-000123", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments + " with XDG_STATE_HOME=" + c.state);
    const Outcome run = Run(Drive() + c.arguments, c.state);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    if (c.manufacturer) {
      EXPECT_EQ(Nv("--mfg"), originalMfg);
    } else {
      EXPECT_EQ(Nv(), original);
    }
  }
  EXPECT_FALSE(fs::exists(Folder())) << "no backup folder made for a refused verb";

  const json loaded = RunJson(Drive() + "params load --nv --yes --no-backup " + file);
  EXPECT_TRUE(loaded["backups"].empty()) << loaded.dump();
  EXPECT_NE(Nv(), original) << "loaded";
  EXPECT_FALSE(fs::exists(Folder())) << "--no-backup writes none";
}

// What `params restore` refuses to put back into this drive, before it asks or writes.
TEST_F(ToolBackups, RestoreTakesOnlyThisDrivesParameterSets) {
  const std::string original = Nv();
  testing_support::ScratchDirectory elsewhere;
  ASSERT_EQ(Run(Drive() + "-q params load --nv --yes " + elsewhere.Write("nv.txt", original)).status,
            0);
  const std::vector<std::string> kept = Listed();
  ASSERT_EQ(kept.size(), 1u);
  const std::string ours = Folder() + "/" + kept[0];
  const std::string time = kept[0].substr(std::string(kSerial).size() + 1, 20);
  const std::string theirs = elsewhere.Write("M7QB-000999_" + time + "_user.txt", ReadFile(ours));
  const std::string motor = elsewhere.Write(std::string(kSerial) + "_" + time + "_motor.mdb",
                                            std::string(384, '\0'));
  const std::string renamed = elsewhere.Write("user.txt", ReadFile(ours));
  struct {
    std::string arguments;
    const char* said;
  } const cases[] = {
      {theirs, "is a backup of the drive M7QB-000999, not of this one (M7QB-000123)"},
      {motor, "holds the motor database: tamrix motor write"},
      {renamed, "is not named as a backup"},
      {"--mfg " + ours, "holds the user set, not the manufacturer set"},
      {"--mfg", "no backup of the manufacturer set of the drive M7QB-000123"},
      {Folder() + "/M7QB-000123_20200101T000000.000Z_user.txt", "no backup "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Run(Drive() + "params restore --yes " + c.arguments);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  EXPECT_EQ(Listed().size(), 1u) << "nothing restored, so nothing backed up";
  EXPECT_EQ(Nv(), original);
}

// Each drive keeps the newest 20 backups of each kind: the next one removes the oldest of its
// kind and drive alone.
TEST_F(ToolBackups, PruningKeepsTwentyOfEachKindPerDrive) {
  fs::create_directories(Folder());
  const std::string original = Nv();
  std::vector<std::string> seeded;
  for (int i = 0; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_202001%02dT000000.000Z_user.txt", kSerial, i + 1);
    seeded.push_back(name);
    std::ofstream(Folder() + "/" + name) << original;
  }
  const std::string oldMfg = std::string(kSerial) + "_20190101T000000.000Z_mfg.txt";
  const std::string otherDrive = "M7QB-000999_20190101T000000.000Z_user.txt";
  for (const std::string& name : {oldMfg, otherDrive}) std::ofstream(Folder() + "/" + name) << original;

  const json document = RunJson(Drive() + "defaults --yes");
  const std::string made = fs::path(document["backups"][0]["path"]).filename().string();
  const std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 21u) << "20 of the user set and 1 of the manufacturer set";
  EXPECT_EQ(listed.front(), made);
  const std::set<std::string> present(listed.begin(), listed.end());
  EXPECT_EQ(present.count(seeded.front()), 0u) << "the oldest user set backup went";
  for (size_t i = 1; i < seeded.size(); ++i) EXPECT_EQ(present.count(seeded[i]), 1u) << seeded[i];
  EXPECT_EQ(present.count(oldMfg), 1u);
  EXPECT_EQ(Listed("M7QB-000999"), std::vector<std::string>{otherDrive});
  EXPECT_EQ(Files().size(), 22u) << "nothing else left in the folder";
}

}  // namespace
