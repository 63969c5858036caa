#include "tamrix/access/set_operations.h"

#include "status/drive_status.h"
#include "tamrix/access/drive_configuration_access.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {
namespace {

using Context = status::Context;

// A user file made for logic other than versions 2 to 4, or a manufacturer file that is none.
// Another version is applied all the same and then reported.
constexpr int32_t kWrongFileVersion = drive_status::kWrongFileVersion;
constexpr int32_t kOldestUserFileVersion = 2;
constexpr int32_t kNewestUserFileVersion = 4;
// What a manufacturer file's reader reports as its version: it goes with the node's logic.
constexpr int32_t kManufacturerFileVersion = 1;

// A set transfer's result as a status: 1, or the error with the operation's context.
int32_t Finished(Context context, int32_t result) {
  return result >= kSetDone ? status::kOk : status::WithContext(context, result);
}

// A step that succeeds with 1, with the operation's context added to its failure.
int32_t Step(Context context, int32_t result) { return status::WithContext(context, result); }

// A reader's result as a status: 1, or the failure with the file context. A failure the reader
// could not number (a line past the 99th) keeps its error number and drops the line.
int32_t FileRead(int32_t result) {
  if (result == kReadDone) return status::kOk;
  return Step(Context::kReadFile, result < status::kContextUnit ? result : result % 100);
}

}  // namespace

int SetOperations::CurrentNode() { return catalogue_.configuration().CurrentNode(); }

VariableList SetOperations::ReadSet(DefaultSet set) {
  return catalogue_.select(set == DefaultSet::kUser ? Selection::kTransferSet
                                                    : Selection::kMfgTransferSet);
}

VariableList SetOperations::WriteSet(DefaultSet set) {
  return set == DefaultSet::kUser ? sets_.UserWriteSet()
                                  : catalogue_.select(Selection::kMfgTransferSet);
}

int32_t SetOperations::ReadFromDrive(DefaultSet set) {
  int32_t model = 0;
  if (const int32_t r =
          DriveConfigurationAccess(catalogue_.configuration(), registers_).GetModelOnline(model);
      r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  return Finished(Context::kLoadFromFpga, sets_.LoadSetFromFPGA(ReadSet(set), CurrentNode()));
}

int32_t SetOperations::ReadFromNV(DefaultSet set) {
  return Finished(Context::kLoadFromEeprom, sets_.LoadSetFromNV(ReadSet(set), CurrentNode()));
}

int32_t SetOperations::WriteToDrive(DefaultSet set) {
  return Finished(Context::kSendToFpga, sets_.StoreSetToFPGA(WriteSet(set), CurrentNode()));
}

int32_t SetOperations::WriteToNV(DefaultSet set) {
  return WriteListToNV(WriteSet(set), CurrentNode());
}

int32_t SetOperations::WriteListToNV(const VariableList& list, int node) {
  return Finished(Context::kSendToEeprom, sets_.StoreSetToNV(list, node));
}

int32_t SetOperations::EraseUnused() { return Step(Context::kEraseEeprom, sets_.EraseUnusedNV()); }

int32_t SetOperations::StoreDefaults(DefaultSet set) {
  if (set == DefaultSet::kManufacturer) return StoreManufacturerDefaults();
  const int node = CurrentNode();
  if (const int32_t r = sets_.LoadDefaults(DefaultSet::kUser, node); r != status::kOk) {
    return Step(Context::kLoadDefaults, r);
  }
  // Nodes 1-6 are prepared offline: the defaults stay in their copy.
  if (node != 0) return status::kOk;
  if (const int32_t r = WriteListToNV(sets_.UserWriteSet(), 0); r != status::kOk) return r;
  return EraseUnused();
}

int32_t SetOperations::StoreManufacturerDefaults() {
  const int node = CurrentNode();
  // The firmware version text is brought up to date; a drive without one still gets defaults.
  std::string text;
  (void)online_.GetString("VerLW", text);
  // The current-sensor offsets are the drive's own calibration, not table values: node 0 takes
  // them from the drive, so that the NV write below keeps them. Without them that write would
  // replace the calibration with whatever node 0 held, so for node 0 it does not go ahead.
  const int32_t v = registers_.LoadNodeFromFPGA("IVOffset", 0);
  const int32_t u = registers_.LoadNodeFromFPGA("IUOffset", 0);
  if (node == 0 && v != status::kOk) return Step(Context::kLoadFromFpga, v);
  if (node == 0 && u != status::kOk) return Step(Context::kLoadFromFpga, u);
  if (const int32_t r = sets_.LoadDefaults(DefaultSet::kManufacturer, node); r != status::kOk) {
    return Step(Context::kLoadDefaults, r);
  }
  if (node != 0) return status::kOk;
  if (const int32_t r = WriteListToNV(catalogue_.select(Selection::kMfgTransferSet), 0);
      r != status::kOk) {
    return r;
  }
  return EraseUnused();
}

int32_t SetOperations::LoadDefaults() {
  const int node = CurrentNode();
  // Both sets are loaded; the first that cannot be is reported.
  const int32_t user = sets_.LoadDefaults(DefaultSet::kUser, node);
  const int32_t manufacturer = sets_.LoadDefaults(DefaultSet::kManufacturer, node);
  return Step(Context::kLoadDefaults, user != status::kOk ? user : manufacturer);
}

int32_t SetOperations::WriteFile(FileKind kind, const std::string& path) {
  const int node = CurrentNode();
  FileHeader header;
  if (const int32_t r = ReadFileHeader(node, header); r != status::kOk) return r;
  const VariableList records =
      kind == FileKind::kUser ? files_.UserFileList(node) : files_.MfgFileList(node);
  return WriteRecords(kind, path, records, header, node);
}

// What a file states about the drive: model, command units (from the operating mode and setup
// switch), variant and command source.
int32_t SetOperations::ReadFileHeader(int node, FileHeader& header) {
  DriveConfiguration& configuration = catalogue_.configuration();
  DriveConfigurationAccess access(configuration, registers_);
  header.model = configuration.Node(node).model;
  if (const int32_t r = access.GetMode(header.units); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  header.driveType = configuration.Node(node).driveType;
  if (const int32_t r = access.GetCommandSource(node, header.source); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  return status::kOk;
}

int32_t SetOperations::WriteRecords(FileKind kind, const std::string& path,
                                    const VariableList& records, const FileHeader& header,
                                    int node) {
  const int32_t written = files_.WriteFile(path, records, kind, header.model, header.units,
                                           header.driveType, header.source, node);
  return written < kWriteDone ? Step(Context::kWriteFile, written) : status::kOk;
}

int32_t SetOperations::ReadFile(FileKind kind, const std::string& path) {
  AppliedHeader applied;
  // A user file brings its logic version with it; a manufacturer file goes with the node's.
  const bool user = kind == FileKind::kUser;
  const int32_t result = files_.ReadFile(path, kind, user, CurrentNode(), applied);
  if (result < kWriteDone) return Step(Context::kReadFile, result);
  if (user &&
      (applied.version < kOldestUserFileVersion || applied.version > kNewestUserFileVersion)) {
    return kWrongFileVersion;
  }
  return status::kOk;
}

int32_t SetOperations::StoreFileToNV(FileKind kind, const std::string& path) {
  DriveConfiguration& configuration = catalogue_.configuration();
  DriveConfigurationAccess access(configuration, registers_);
  AppliedHeader applied;
  if (kind == FileKind::kUser) {
    // Node 1 takes the file, with the file's logic version, so that its values go to the drive
    // translated for the drive's logic.
    constexpr int kScratchNode = 1;
    configuration.SetCurrentNode(kScratchNode);
    if (const int32_t r = FileRead(files_.ReadFile(path, kind, true, kScratchNode, applied));
        r != status::kOk) {
      return r;
    }
    if (applied.version < kOldestUserFileVersion || applied.version > kNewestUserFileVersion) {
      return kWrongFileVersion;
    }
    if (const int32_t r = access.CheckModel(); r != status::kOk) {
      return Step(Context::kDriveModeOrModel, r);
    }
    if (const int32_t r = WriteListToNV(sets_.UserWriteSet(), kScratchNode); r != status::kOk) {
      return r;
    }
    configuration.SetCurrentNode(0);
    return status::kOk;
  }
  const int node = CurrentNode();
  if (const int32_t r = FileRead(files_.ReadFile(path, kind, false, node, applied));
      r != status::kOk) {
    return r;
  }
  if (applied.version != kManufacturerFileVersion) return kWrongFileVersion;
  if (const int32_t r = access.CheckModel(); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  if (const int32_t r = WriteListToNV(catalogue_.select(Selection::kMfgFileSet), node);
      r != status::kOk) {
    return r;
  }
  return EraseUnused();
}

// Drive NV → offline copy of the current node → parameter file: the node's transfer set as the
// drive's NV holds it, followed by the user file's firmware-narrowed set or the manufacturer
// transfer set.
int32_t SetOperations::CopyNVToFile(FileKind kind, const std::string& path) {
  const VariableList appended = kind == FileKind::kUser
                                    ? sets_.FirmwareUserFileSet()
                                    : catalogue_.select(Selection::kMfgTransferSet);
  DriveConfiguration& configuration = catalogue_.configuration();
  const int node = configuration.CurrentNode();
  const VariableList list = catalogue_.select(Selection::kTransferSet);
  if (const int32_t r = sets_.LoadSetFromNV(list, node); r < kSetDone) {
    return Step(Context::kLoadFromEeprom, r);
  }
  // The file carries what came from the NV: the variables of the logic version the load took from
  // the drive for the node.
  VariableList carried = files_.RecordsOfLoadedSet(list, configuration.Node(node).logicVersion);
  carried.insert(carried.end(), appended.begin(), appended.end());

  FileHeader header;
  if (const int32_t r = ReadFileHeader(node, header); r != status::kOk) return r;
  return WriteRecords(kind, path, carried, header, node);
}

}  // namespace tamrix
