// Parameter sets between the drive and files: save, load, store, restore, and the factory
// defaults.
#include <cstdio>

#include <tamrix.h>

#include "backups.h"
#include "commands.h"
#include "file_checks.h"
#include "held_write.h"
#include "output.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

const char* SetName(bool manufacturer) { return manufacturer ? "manufacturer" : "user"; }
const char* Source(bool nv) { return nv ? "non-volatile memory" : "working registers"; }
BackupKind SetKind(bool manufacturer) {
  return manufacturer ? BackupKind::kManufacturerSet : BackupKind::kUserSet;
}

// Node 0's copy of the set into the drive's non-volatile memory.
void WriteSetToNV(bool manufacturer, const Output& out, bool trace) {
  const std::string task =
      std::string("writing the ") + SetName(manufacturer) + " set to the drive's non-volatile memory";
  Progress progress(Progress::DisplayFor(out), task);
  HeldWrite held(task, trace);
  const int32_t written = manufacturer ? WRToNVMfg_Tamrix() : WRToNVUser_Tamrix();
  held.Finish(written);
  Check(written, task);
  progress.Done();
}

// Before a verb writes node 0's copy of a set into the drive's NV: the backup of what it
// overwrites, and node 0's copy loaded from that NV, backup or not. So whatever the file or the
// defaults table leaves out is written back as the drive holds it, not as the copy was.
void BackUpAndStartFromNV(BackupKind kind, const Output& out, const std::string& spare = "") {
  BackUpBeforeOverwrite({kind}, out, spare);
  if (out.noBackup) ReadSetsFromNV(out, "reading the drive's non-volatile memory");
}

}  // namespace

void SaveParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out) {
  // Before the reading, which takes a while from NV: a file that cannot be written is told now.
  if (!IsStandardStream(file)) CheckWritable(file);
  // The transfer reads the model and units into node 0 itself; the logic version text narrows
  // the file to what the drive's firmware has.
  DriveSession session(connection, {.selectNode = false, .model = false, .units = false,
                                    .logicText = true});
  const std::string set = SetName(manufacturer);
  // The user set's transfer is read for either file: it holds the manufacturer set too, and a
  // manufacturer file lists the user set before its own, which the manufacturer transfer alone
  // would leave at whatever the offline copy held (a file the reader then refuses).
  if (nv) {
    // Each cell of the drive's NV is read through the EEPROM: over a second in all.
    const std::string task = "reading the " + set + " set from the drive's non-volatile memory";
    Progress progress(Progress::DisplayFor(out), task);
    Check(RDFromNVUser_Tamrix(), task);
    progress.Done();
  } else {
    Check(RDFromDriveUser_Tamrix(), "reading the " + set + " set from the drive's registers");
  }
  // Standard output's temporary exists only from here on, so that an interrupted read leaves none.
  OutputFileName target(file);
  const char* path = target.Path().c_str();
  CheckParameterFileWrite(manufacturer ? WRToFileMfg_Tamrix(path) : WRToFileUser_Tamrix(path),
                          target.Path(), target.Shown());
  if (target.ToStandardOutput()) {
    // Standard output carries the file alone.
    target.Finish();
    if (!out.quiet) {
      std::fprintf(stderr, "tamrix: saved the %s set from the drive's %s to standard output\n",
                   set.c_str(), Source(nv));
    }
  } else if (out.json) {
    PrintJson(json{{"saved", file}, {"set", set}, {"from", Source(nv)}});
  } else {
    std::printf("saved the %s set from the drive's %s to %s\n", set.c_str(), Source(nv),
                file.c_str());
  }
}

void LoadParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out) {
  const std::string set = SetName(manufacturer);
  InputFileName source(file);
  if (nv) ConfirmDestructive(out, "replace the " + set + " set in the drive's non-volatile memory");
  // Into NV, the transfer from NV reads the model and units into node 0 before the file meets it.
  DriveSession session(connection, nv ? kNoSessionRead : kEverySessionRead);
  // Before the file is read: the backup passes through the same offline copy.
  if (nv) BackUpAndStartFromNV(SetKind(manufacturer), out);
  // The file's value texts are read by the drive's firmware (a backup read the serial number,
  // whose text the library keeps in its place, as it did before).
  HoldDriveText();
  const char* path = source.Path().c_str();
  CheckParameterFileRead(manufacturer ? RDFromFileMfg_Tamrix(path) : RDFromFileUser_Tamrix(path),
                         source.Path(), manufacturer, source.Shown());
  source.Discard();  // read: standard input's temporary is not kept through the drive's writing
  if (nv) {
    WriteSetToNV(manufacturer, out, connection.trace);
  } else {
    Check(manufacturer ? WRToDriveMfg_Tamrix() : WRToDriveUser_Tamrix(),
          "writing the " + set + " set to the drive's registers");
  }
  if (out.json) {
    PrintJson(json{
        {"loaded", file}, {"set", set}, {"to", Source(nv)}, {"backups", BackupsMadeJson()}});
  } else {
    std::printf("loaded the %s set from %s into the drive's %s\n", set.c_str(),
                source.Shown().c_str(),
                Source(nv));
  }
}

void Defaults(const ConnectionOptions& connection, bool manufacturer, const Output& out) {
  const std::string set = SetName(manufacturer);
  ConfirmDestructive(out, "put the factory defaults over the " + set + " set in the drive's NV");
  DriveSession session(connection);
  BackUpAndStartFromNV(SetKind(manufacturer), out);
  const std::string task = "loading the " + set + " defaults";
  Progress progress(Progress::DisplayFor(out), task);
  HeldWrite held(task + " into the drive's non-volatile memory", connection.trace);
  const int32_t loaded = manufacturer ? SetDefaultMfg_Tamrix() : SetDefaultUser_Tamrix();
  held.Finish(loaded);
  Check(loaded, task);
  progress.Done();
  if (out.json) {
    PrintJson(json{{"defaults", set}, {"backups", BackupsMadeJson()}});
  } else {
    std::printf("the drive's %s set is back at its factory defaults (in non-volatile memory)\n",
                set.c_str());
  }
}

// The set's transfer from the drive's registers puts every variable that its NV write takes into
// node 0's copy (the user transfer holds the whole user write set), with no translation on node
// 0, so each value stored is the one the drive works with. The backup is read first, as it
// passes through the same copy.
void StoreParameters(const ConnectionOptions& connection, bool manufacturer, const Output& out) {
  const std::string set = SetName(manufacturer);
  ConfirmDestructive(out, "store the drive's working values as the " + set +
                              " set in its non-volatile memory");
  DriveSession session(connection);
  BackUpBeforeOverwrite({SetKind(manufacturer)}, out);
  Check(manufacturer ? RDFromDriveMfg_Tamrix() : RDFromDriveUser_Tamrix(),
        "reading the " + set + " set from the drive's registers");
  WriteSetToNV(manufacturer, out, connection.trace);
  if (out.json) {
    PrintJson(json{{"stored", set}, {"backups", BackupsMadeJson()}});
  } else {
    std::printf("stored the drive's working %s set in its non-volatile memory\n", set.c_str());
  }
}

void RestoreParameters(const ConnectionOptions& connection,
                       const std::optional<std::string>& backup, bool manufacturer,
                       const Output& out) {
  DriveSession session(connection);
  const Backup chosen = ChooseBackup(backup, manufacturer, DriveSerial());
  const bool mfg = chosen.kind == BackupKind::kManufacturerSet;
  const std::string set = SetName(mfg);
  ConfirmDestructive(out, "put the " + set + " set of " + ShownTime(chosen.time) + " (" +
                              chosen.path + ") back into the drive's non-volatile memory");
  // What the restore overwrites is kept too, so that it can be undone; never at the cost of the
  // backup being restored.
  BackUpAndStartFromNV(chosen.kind, out, chosen.path);
  Check(mfg ? RDFromFileMfg_Tamrix(chosen.path.c_str()) : RDFromFileUser_Tamrix(chosen.path.c_str()),
        "reading " + chosen.path);
  WriteSetToNV(mfg, out, connection.trace);
  if (out.json) {
    PrintJson(json{{"restored", chosen.path}, {"set", set}, {"backups", BackupsMadeJson()}});
  } else {
    std::printf("restored the %s set of %s from %s into the drive's non-volatile memory\n",
                set.c_str(), ShownTime(chosen.time).c_str(), chosen.path.c_str());
  }
}

}  // namespace tamrix_cli
