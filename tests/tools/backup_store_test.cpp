// The tool's folder of backups without a drive: which folder the environment gives on each
// system, the names a backup gets and the names taken for one, the listing per drive with the
// newest first, and the pruning that keeps a number of each kind per drive and never the backup
// being restored.
#include "backup_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/logic_files.h"

namespace {

namespace fs = std::filesystem;
using tamrix_cli::Backup;
using tamrix_cli::BackupKind;

TEST(BackupStore, TheFolderFollowsEachSystemsRules) {
  const std::optional<std::string> unset;
  struct {
    const char* what;
    tamrix_cli::StateEnvironment environment;
    bool windows;
    std::optional<std::string> folder;
  } const cases[] = {
      {"XDG_STATE_HOME", {"/state", "/home/u", unset}, false, "/state/tamrix/backups"},
      {"a relative XDG_STATE_HOME is ignored", {"state", "/home/u", unset}, false,
       "/home/u/.local/state/tamrix/backups"},
      {"an empty XDG_STATE_HOME", {"", "/home/u", unset}, false,
       "/home/u/.local/state/tamrix/backups"},
      {"HOME alone", {unset, "/home/u", unset}, false, "/home/u/.local/state/tamrix/backups"},
      {"nothing set", {unset, unset, unset}, false, unset},
      {"an empty HOME", {unset, "", unset}, false, unset},
      {"Linux does not take LOCALAPPDATA", {unset, unset, "C:\\Local"}, false, unset},
      {"LOCALAPPDATA", {"/state", "/home/u", "C:\\Users\\u\\AppData\\Local"}, true,
       "C:\\Users\\u\\AppData\\Local\\tamrix\\backups"},
      {"Windows without LOCALAPPDATA", {"/state", "/home/u", unset}, true, unset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tamrix_cli::BackupFolderFor(c.environment, c.windows), c.folder);
  }
}

TEST(BackupStore, NamesCarryTheDriveTheTimeAndWhatTheyHold) {
  // 2027-01-03 14:09:15.123 UTC.
  const auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798985355123));
  const std::string stamp = tamrix_cli::TimeInFileName(time);
  EXPECT_EQ(stamp, "20270103T140915.123Z");
  EXPECT_EQ(tamrix_cli::ShownTime(stamp), "2027-01-03 14:09:15 UTC");
  EXPECT_EQ(tamrix_cli::TimeInFileName(time + std::chrono::milliseconds(877)),
            "20270103T140916.000Z");

  struct {
    const char* serial;
    BackupKind kind;
    const char* name;
  } const cases[] = {
      {"M7QB-000123", BackupKind::kUserSet, "M7QB-000123_20270103T140915.123Z_user.txt"},
      {"M7QB-000123", BackupKind::kManufacturerSet, "M7QB-000123_20270103T140915.123Z_mfg.txt"},
      {"M7QB-000123", BackupKind::kMotorDatabase, "M7QB-000123_20270103T140915.123Z_motor.mdb"},
      // Separators, blanks and the name's own '_' would split or misplace the file.
      {"A B/C\\D_E:F", BackupKind::kUserSet, "A-B-C-D-E-F_20270103T140915.123Z_user.txt"},
      {"v1.2", BackupKind::kUserSet, "v1.2_20270103T140915.123Z_user.txt"},
      {"", BackupKind::kUserSet, "unknown_20270103T140915.123Z_user.txt"},
      {"..", BackupKind::kUserSet, "unknown_20270103T140915.123Z_user.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tamrix_cli::BackupFileName(c.serial, stamp, c.kind), c.name);
    const std::optional<Backup> parsed =
        tamrix_cli::ParseBackupFileName(std::string("/some/folder/") + c.name);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->file, c.name);
    EXPECT_EQ(parsed->path, std::string("/some/folder/") + c.name);
    EXPECT_EQ(parsed->serial, tamrix_cli::SerialInFileName(c.serial));
    EXPECT_EQ(parsed->time, stamp);
    EXPECT_EQ(parsed->kind, c.kind);
  }
}

TEST(BackupStore, OtherNamesAreNotTakenForBackups) {
  for (const char* name : {
           "user.txt",
           "M7QB-000123_20270103T140915.123Z_user.mdb",   // a set is a text file
           "M7QB-000123_20270103T140915.123Z_motor.txt",  // the motor database is not
           "M7QB-000123_20270103T140915.123Z_other.txt",
           "M7QB-000123_20270103T140915Z_user.txt",       // no milliseconds
           "M7QB-000123_2027-01-03T140915.123Z_user.txt",
           "M7QB_000123_20270103T140915.123Z_user.txt",   // a '_' in the serial
           "_20270103T140915.123Z_user.txt",
           "M7QB-000123_20270103T140915.123Z_user.txt~",
           // A replacement's hidden temporary beside the backup it becomes.
           ".M7QB-000123_20270103T140915.123Z_user.txt.AbCdEf012345",
       }) {
    EXPECT_FALSE(tamrix_cli::ParseBackupFileName(name).has_value()) << name;
  }
}

class BackupFolderTest : public testing::Test {
 protected:
  std::string Folder() const { return files_.Path().string(); }
  // A backup file of `serial` taken `second` seconds into 14:09 of 2027-01-03.
  std::string Add(const std::string& serial, int second, BackupKind kind) const {
    char time[32];
    std::snprintf(time, sizeof time, "20270103T1409%02d.000Z", second);
    return files_.Write(tamrix_cli::BackupFileName(serial, time, kind), "backup");
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> names;
    for (const Backup& backup : tamrix_cli::ListBackups(Folder())) names.push_back(backup.file);
    return names;
  }

  testing_support::ScratchDirectory files_;
};

TEST_F(BackupFolderTest, ListsEachDrivesBackupsNewestFirst) {
  Add("B-2", 10, BackupKind::kUserSet);
  Add("A-1", 5, BackupKind::kUserSet);
  Add("A-1", 30, BackupKind::kMotorDatabase);
  Add("A-1", 20, BackupKind::kManufacturerSet);
  Add("B-2", 40, BackupKind::kUserSet);
  files_.Write("notes.txt", "not a backup");
  fs::create_directory(files_.Path() / "A-1_20270103T140959.000Z_user.txt");  // nor a folder
  EXPECT_EQ(Listed(), (std::vector<std::string>{
                          "A-1_20270103T140930.000Z_motor.mdb",
                          "A-1_20270103T140920.000Z_mfg.txt",
                          "A-1_20270103T140905.000Z_user.txt",
                          "B-2_20270103T140940.000Z_user.txt",
                          "B-2_20270103T140910.000Z_user.txt",
                      }));
  const std::vector<Backup> backups = tamrix_cli::ListBackups(Folder());
  EXPECT_EQ(backups.front().path, (files_.Path() / backups.front().file).string());
  EXPECT_TRUE(tamrix_cli::ListBackups((files_.Path() / "none").string()).empty())
      << "a folder not made yet holds no backups";
}

TEST_F(BackupFolderTest, PruningKeepsTheNewestOfEachKindPerDrive) {
  std::vector<std::string> users;
  for (int second = 0; second < 23; ++second) users.push_back(Add("A-1", second, BackupKind::kUserSet));
  const std::string oldMfg = Add("A-1", 0, BackupKind::kManufacturerSet);
  const std::string otherDrive = Add("B-2", 0, BackupKind::kUserSet);

  EXPECT_TRUE(tamrix_cli::PruneBackups(Folder(), "A-1", BackupKind::kUserSet, 20).empty());
  for (int second = 0; second < 23; ++second) {
    EXPECT_EQ(fs::exists(users[second]), second >= 3) << users[second];
  }
  EXPECT_TRUE(fs::exists(oldMfg)) << "another kind of the same drive";
  EXPECT_TRUE(fs::exists(otherDrive)) << "another drive";
  EXPECT_EQ(Listed().size(), 22u);

  // Pruning again, with nothing beyond the count, removes nothing.
  EXPECT_TRUE(tamrix_cli::PruneBackups(Folder(), "A-1", BackupKind::kUserSet, 20).empty());
  EXPECT_EQ(Listed().size(), 22u);
}

TEST_F(BackupFolderTest, PruningSparesTheBackupBeingRestored) {
  std::vector<std::string> users;
  for (int second = 0; second < 4; ++second) users.push_back(Add("A-1", second, BackupKind::kUserSet));
  EXPECT_TRUE(tamrix_cli::PruneBackups(Folder(), "A-1", BackupKind::kUserSet, 2, users[0]).empty());
  EXPECT_TRUE(fs::exists(users[0])) << "spared";
  EXPECT_FALSE(fs::exists(users[1]));
  EXPECT_TRUE(fs::exists(users[2]));
  EXPECT_TRUE(fs::exists(users[3]));
}

}  // namespace
