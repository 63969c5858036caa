// The folder of backups that the tool keeps of what it overwrites in a drive: where it is, how a
// backup file is named, which backups it holds (per drive, newest first) and the pruning that
// keeps a fixed number of each kind per drive. Talks to no drive.
//
// A backup file is named DRIVE_TIME_KIND.EXT: the drive's serial number (characters other than
// letters, digits, '-' and '.' become '-', an empty one "unknown"), the time it was taken in UTC
// as 20270103T140915.123Z, and what it holds: "user" or "mfg" for a parameter file of the user
// or manufacturer set (.txt), "motor" for the 384 bytes of the motor database (.mdb). Names sort
// by time within a drive.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamrix_cli {

enum class BackupKind { kUserSet, kManufacturerSet, kMotorDatabase };

// Backups kept of each kind for each drive; the oldest beyond them are removed.
inline constexpr size_t kBackupsKept = 20;

// The environment that decides the folder.
struct StateEnvironment {
  std::optional<std::string> xdgStateHome;  // XDG_STATE_HOME
  std::optional<std::string> home;          // HOME
  std::optional<std::string> localAppData;  // LOCALAPPDATA (Windows)
};

// The backup folder by the rules of Linux ($XDG_STATE_HOME/tamrix/backups when that is an
// absolute path, else $HOME/.local/state/tamrix/backups) or of Windows
// (%LOCALAPPDATA%\tamrix\backups); nullopt when the variables it needs are unset or empty.
std::optional<std::string> BackupFolderFor(const StateEnvironment& environment, bool windows);
// The same for this system and the process's environment.
std::optional<std::string> BackupFolder();
// The environment variable that names the folder on this system, for messages.
const char* BackupFolderVariable();

// "user", "mfg" or "motor"; and what the kind holds, for people ("the user set").
const char* KindWord(BackupKind kind);
const char* KindText(BackupKind kind);

// The serial number as it appears in a backup's name.
std::string SerialInFileName(const std::string& serial);
// 20270103T140915.123Z.
std::string TimeInFileName(std::chrono::system_clock::time_point time);
std::string BackupFileName(const std::string& serial, const std::string& time, BackupKind kind);

struct Backup {
  std::string path;    // the folder and the file name
  std::string file;    // the file name alone
  std::string serial;  // as in the name
  std::string time;    // as in the name
  BackupKind kind = BackupKind::kUserSet;
};

// The parts of a backup's file name (the name alone, or a path ending in one); nullopt for a
// name of any other form.
std::optional<Backup> ParseBackupFileName(const std::string& path);
// "2027-01-03 14:09:15 UTC" for the time in a name.
std::string ShownTime(const std::string& time);

// The backups in `folder`, by drive (serial numbers in order) and within a drive newest first;
// files of other names are not listed. A folder that does not exist holds none.
std::vector<Backup> ListBackups(const std::string& folder);

// Removes the oldest backups of one drive and kind beyond the newest `keep`, except `spare` (a
// path that must stay, such as the backup being restored). Returns the paths it could not
// remove; the ones it did are gone.
std::vector<std::string> PruneBackups(const std::string& folder, const std::string& serial,
                                      BackupKind kind, size_t keep, const std::string& spare = "");

}  // namespace tamrix_cli
