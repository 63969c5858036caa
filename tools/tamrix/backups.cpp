#include "backups.h"
#include "held_write.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include <tamrix.h>

#include "drive_session.h"
#include "output.h"
#include "platform/files.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kNothingOverwritten =
    "; nothing was overwritten (--no-backup goes ahead without a backup)";

std::vector<BackupMade>& Made() {
  static std::vector<BackupMade> made;
  return made;
}

// A step of taking a backup; its failure says that the drive was left as it was.
void BeforeOverwriting(const std::function<void()>& step) {
  try {
    step();
  } catch (CommandError& error) {
    error.text += kNothingOverwritten;
    throw;
  }
}

CommandError BackupError(const std::string& stage, const std::string& reason) {
  return CommandError{ExitCode::kRefused, std::nullopt, stage, reason + kNothingOverwritten};
}

// The backup folder, made if it is not there yet.
std::string MadeFolder() {
  const std::optional<std::string> folder = BackupFolder();
  if (!folder) {
    throw BackupError("backing up", std::string("no folder for backups: ") +
                                        BackupFolderVariable() + " is not set");
  }
  std::error_code error;
  fs::create_directories(fs::path(*folder), error);
  if (error || !fs::is_directory(fs::path(*folder))) {
    throw BackupError("making the backup folder " + *folder,
                      error ? error.message() : "it is not a directory");
  }
  return *folder;
}

// A name in `folder` that no backup has yet: the time now, a millisecond later if it is taken.
std::string NewBackupPath(const std::string& folder, BackupKind kind) {
  auto time = std::chrono::system_clock::now();
  for (;;) {
    const fs::path path =
        fs::path(folder) / BackupFileName(DriveSerial(), TimeInFileName(time), kind);
    std::error_code error;
    if (!fs::exists(path, error)) return path.string();
    time += std::chrono::milliseconds(1);
  }
}

// Whether `path` can be written, found out before the drive is read for it: preparing its
// replacement and then abandoning it leaves nothing behind.
void CheckWritable(const std::string& path, const std::string& stage) {
  platform::FileReplacement probe;
  if (!probe.Open(path)) throw BackupError(stage, "the file cannot be written");
}

// Both sets from the drive's NV into node 0's copy, which the parameter files are written from:
// the user set's transfer holds the manufacturer set too, and a manufacturer file lists the user
// set before its own, so a manufacturer file written after the manufacturer transfer alone would
// carry whatever the copy held for the user set.
void ReadSetsForBackup(const Output& out) {
  BeforeOverwriting(
      [&] { ReadSetsFromNV(out, "reading the drive's non-volatile memory for the backup"); });
}

std::string SetStage(BackupKind kind, const std::string& path) {
  return std::string("backing up ") + KindText(kind) + " to " + path;
}

void WriteSetFile(BackupKind kind, const std::string& path) {
  BeforeOverwriting([&] {
    Check(kind == BackupKind::kManufacturerSet ? WRToFileMfg_Tamrix(path.c_str())
                                               : WRToFileUser_Tamrix(path.c_str()),
          SetStage(kind, path));
  });
}

void BackUpMotorDatabase(const std::string& path, const Output& out) {
  const std::string stage = "backing up the motor database to " + path;
  platform::FileReplacement replacement;
  if (!replacement.Open(path)) throw BackupError(stage, "the file cannot be written");
  std::vector<int32_t> values(TAMRIX_MDB_SIZE);
  BeforeOverwriting([&] {
    const std::string task = "reading the motor database for its backup";
    Progress progress(Progress::DisplayFor(out), task);
    Check(Read_QRVMDB(values.data()), task);
    progress.Done();
  });
  std::string bytes;
  for (const int32_t v : values) bytes.push_back(static_cast<char>(v));
  if (!replacement.Commit(bytes)) throw BackupError(stage, "the file cannot be written");
}

}  // namespace

void BackUpBeforeOverwrite(std::initializer_list<BackupKind> contents, const Output& out,
                           const std::string& spare) {
  if (out.noBackup) return;
  BeforeOverwriting([] { (void)DriveSerial(); });
  const std::string folder = MadeFolder();
  std::vector<BackupMade> planned;
  for (const BackupKind kind : contents) {
    const std::string path = NewBackupPath(folder, kind);
    if (kind != BackupKind::kMotorDatabase) CheckWritable(path, SetStage(kind, path));
    planned.push_back({kind, path});
  }
  bool setsRead = false;
  for (const BackupMade& backup : planned) {
    if (backup.kind == BackupKind::kMotorDatabase) {
      BackUpMotorDatabase(backup.path, out);
    } else {
      if (!setsRead) ReadSetsForBackup(out);
      setsRead = true;
      WriteSetFile(backup.kind, backup.path);
    }
    Made().push_back(backup);
    std::fprintf(stderr, "tamrix: backed up %s to %s\n", KindText(backup.kind),
                 backup.path.c_str());
    // A write that stops part way names what puts the drive back as it was.
    SetBackupNote("the backup made before it: " + backup.path + "; to put it back: tamrix " +
                  (backup.kind == BackupKind::kMotorDatabase ? "motor write " : "params restore ") +
                  backup.path);
    for (const std::string& left :
         PruneBackups(folder, DriveSerial(), backup.kind, kBackupsKept, spare)) {
      std::fprintf(stderr, "tamrix: could not remove the old backup %s\n", left.c_str());
    }
  }
}

void ReadSetsFromNV(const Output& out, const std::string& task) {
  Progress progress(Progress::DisplayFor(out), task);
  Check(RDFromNVUser_Tamrix(), task);
  progress.Done();
}

const std::vector<BackupMade>& BackupsMade() { return Made(); }

json BackupsMadeJson() {
  json made = json::array();
  for (const BackupMade& backup : Made()) {
    made.push_back({{"holds", KindWord(backup.kind)}, {"path", backup.path}});
  }
  return made;
}

const std::string& DriveSerial() {
  static std::optional<std::string> serial;
  if (!serial) {
    char text[TAMRIX_STRING_SIZE] = {};
    Check(GetStringOnline_Tamrix("SerialNum", nullptr, text), "reading the drive's serial number");
    NoteDriveTextRead();
    serial = text;
  }
  return *serial;
}

Backup ChooseBackup(const std::optional<std::string>& given, bool manufacturer,
                    const std::string& serial) {
  const BackupKind kind = manufacturer ? BackupKind::kManufacturerSet : BackupKind::kUserSet;
  const std::optional<std::string> folder = BackupFolder();
  const std::string drive = SerialInFileName(serial);
  if (!given) {
    if (folder) {
      for (const Backup& backup : ListBackups(*folder)) {
        if (backup.serial == drive && backup.kind == kind) return backup;  // the newest
      }
    }
    throw UsageError(std::string("no backup of ") + KindText(kind) + " of the drive " + drive +
                     " in " + folder.value_or("the backup folder") +
                     " (tamrix backups lists the backups kept)");
  }
  std::error_code error;
  std::string path = *given;
  if (!fs::exists(fs::path(path), error) && folder &&
      fs::exists(fs::path(*folder) / fs::path(path), error)) {
    path = (fs::path(*folder) / fs::path(path)).string();
  }
  std::optional<Backup> backup = ParseBackupFileName(path);
  if (!backup) {
    throw UsageError(path + " is not named as a backup (tamrix backups lists them; params load "
                            "--nv loads any other parameter file)");
  }
  if (!fs::is_regular_file(fs::path(path), error)) {
    throw UsageError("no backup " + path + " (tamrix backups lists the backups kept)");
  }
  if (backup->kind == BackupKind::kMotorDatabase) {
    throw UsageError(path + " holds the motor database: tamrix motor write " + path +
                     " puts it back");
  }
  if (manufacturer && backup->kind != BackupKind::kManufacturerSet) {
    throw UsageError(path + " holds the user set, not the manufacturer set: leave out --mfg");
  }
  if (backup->serial != drive) {
    throw UsageError(path + " is a backup of the drive " + backup->serial + ", not of this one (" +
                     drive + "): params load --nv loads it into this drive all the same");
  }
  return *backup;
}

void ListBackupsVerb(const Output& out) {
  const std::optional<std::string> folder = BackupFolder();
  if (!folder) {
    throw UsageError(std::string("no folder for backups: ") + BackupFolderVariable() +
                     " is not set");
  }
  const std::vector<Backup> backups = ListBackups(*folder);
  json drives = json::array();
  Table table({"drive", "taken", "holds", "file"});
  for (const Backup& backup : backups) {
    if (drives.empty() || drives.back()["serial"] != backup.serial) {
      drives.push_back({{"serial", backup.serial}, {"backups", json::array()}});
    }
    drives.back()["backups"].push_back({{"file", backup.file},
                                        {"path", backup.path},
                                        {"time", ShownTime(backup.time)},
                                        {"holds", KindWord(backup.kind)}});
    table.Add({backup.serial, ShownTime(backup.time), KindText(backup.kind), backup.file});
  }
  if (out.json) {
    PrintJson(json{{"folder", *folder}, {"keptPerKind", kBackupsKept}, {"drives", drives}});
    return;
  }
  if (backups.empty()) {
    std::printf("no backups in %s\n", folder->c_str());
    return;
  }
  std::printf("backups in %s (the newest %u of each kind are kept per drive)\n", folder->c_str(),
              static_cast<unsigned>(kBackupsKept));
  table.Print();
}

}  // namespace tamrix_cli
