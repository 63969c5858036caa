// Backups of what a verb is about to overwrite in a drive: the user or manufacturer set as a
// parameter file read from the drive's NV, or the motor database as its file. A verb that writes
// the drive's NV, the motor database or its logic calls BackUpBeforeOverwrite once its session is
// open and before it writes anything; `tamrix backups` lists what was kept and `tamrix params
// restore` puts a parameter set back (backup_store.h has the folder and the names).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backup_store.h"
#include "commands.h"

namespace tamrix_cli {

// Saves `contents` of the drive the open session talks to into the backup folder, says where on
// standard error and prunes that drive's older backups of the same kinds, never `spare`. Nothing
// with --no-backup. A backup that cannot be made throws the reason (the drive untouched), so that
// the verb stops before it overwrites anything; the folder and the file are checked before the
// drive is read.
void BackUpBeforeOverwrite(std::initializer_list<BackupKind> contents, const Output& out,
                           const std::string& spare = "");

// Reads the drive's NV into node 0's offline copy: the user set's transfer, which holds the
// manufacturer set too. `task` names the reading in its progress and in an error.
void ReadSetsFromNV(const Output& out, const std::string& task);

// The backups this run has made, in order: for the verb's JSON document and for a report of a
// write that stopped part way, which names the backup that puts the drive back.
struct BackupMade {
  BackupKind kind;
  std::string path;
};
const std::vector<BackupMade>& BackupsMade();
// [{"holds": "user", "path": ...}, ...]
nlohmann::json BackupsMadeJson();

// The serial number of the drive the open session talks to, read once.
const std::string& DriveSerial();

// The backup that `params restore` puts back into the drive with serial number `serial`: the
// file `given` names (a path, or a name in the backup folder), which must be a backup of a
// parameter set of this drive, or else the newest backup of the user set (`manufacturer`: of the
// manufacturer set). A UsageError when there is none or `given` is not one.
Backup ChooseBackup(const std::optional<std::string>& given, bool manufacturer,
                    const std::string& serial);

// `tamrix backups`: the backups kept, per drive, newest first. Talks to no drive.
void ListBackupsVerb(const Output& out);

}  // namespace tamrix_cli
