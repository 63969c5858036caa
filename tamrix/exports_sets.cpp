// Exported parameter-set operations on the current node: whole sets between its offline copy and
// the drive's registers or NV, the factory defaults, and a parameter file combined with the
// drive's NV in one call.
#include <string>

#include "status/drive_status.h"
#include "tamrix.h"
#include "tamrix/access/parameter_files.h"
#include "tamrix/access/parameter_sets.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Guarded;
using tamrix::Library;
using tamrix::ParameterSets;
using tamrix::Selection;
using tamrix::VariableList;
using Context = tamrix::status::Context;
namespace status = tamrix::status;

namespace {

// A user file made for logic other than versions 2 to 4, or a manufacturer file that is none.
constexpr int32_t kWrongFileVersion = drive_status::kWrongFileVersion;

int CurrentNode() { return Library().configuration().CurrentNode(); }

template <typename Call>
int32_t Run(Call call) {
  return Guarded(call, status::kTransferError);
}

// A set transfer's result as an export's status: 1, or the error with the operation's context.
int32_t Finished(Context context, int32_t result) {
  return result >= tamrix::kSetDone ? status::kOk : status::WithContext(context, result);
}

// A step that succeeds with 1, with the operation's context added to its failure.
int32_t Step(Context context, int32_t result) { return status::WithContext(context, result); }

VariableList Select(Selection selection) { return Library().catalogue.select(selection); }

int32_t ReadFromDrive(Selection selection) {
  int32_t model = 0;
  if (const int32_t r = Library().configurationAccess().GetModelOnline(model); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  return Finished(Context::kLoadFromFpga,
                  ParameterSets(Library()).LoadSetFromFPGA(Select(selection), CurrentNode()));
}

int32_t WriteToDrive(const VariableList& list) {
  return Finished(Context::kSendToFpga, ParameterSets(Library()).StoreSetToFPGA(list, CurrentNode()));
}

int32_t ReadFromNV(Selection selection) {
  return Finished(Context::kLoadFromEeprom,
                  ParameterSets(Library()).LoadSetFromNV(Select(selection), CurrentNode()));
}

int32_t WriteToNV(const VariableList& list, int node) {
  return Finished(Context::kSendToEeprom, ParameterSets(Library()).StoreSetToNV(list, node));
}

int32_t EraseUnused() { return Step(Context::kEraseEeprom, ParameterSets(Library()).EraseUnusedNV()); }

// A reader's result as a status: 1, or the failure with the file context. A failure the reader
// could not number (a line past the 99th) keeps its error number and drops the line.
int32_t FileRead(int32_t result) {
  if (result == tamrix::kReadDone) return status::kOk;
  return Step(Context::kReadFile, result < status::kContextUnit ? result : result % 100);
}

// Drive NV → offline copy of the current node → parameter file: the node's transfer set as the
// drive's NV holds it, followed by `appended`.
int32_t WriteNVToFile(const char* filename, const VariableList& appended, tamrix::FileKind kind) {
  tamrix::TamrixLibrary& library = Library();
  const int node = CurrentNode();
  VariableList list = Select(Selection::kTransferSet);
  if (const int32_t r = ParameterSets(library).LoadSetFromNV(list, node); r < tamrix::kSetDone) {
    return Step(Context::kLoadFromEeprom, r);
  }
  // The file carries what came from the NV: the variables the drive's logic has (the load took
  // the drive's logic version for the node), not the values the others hold in the offline copy,
  // which the file's reader might refuse. It carries the PWM pair as the command gain and offset,
  // which the reader turns back into the pair; the pair's own lines would be refused.
  const int32_t version = library.configuration().Node(node).logicVersion;
  const tamrix::VariableDefinition* gain = library.catalogue.find("CmdGain");
  const tamrix::VariableDefinition* offset = library.catalogue.find("CmdOffset");
  VariableList carried;
  for (const tamrix::VariableDefinition* record : list) {
    if (record->minLogicVersion > version) continue;
    const int32_t code = library.layouts.ConversionCodeOf(*record);
    if (code == static_cast<int32_t>(tamrix::Conversion::kPwmMinus)) {
      carried.push_back(gain);
    } else if (code == static_cast<int32_t>(tamrix::Conversion::kPwmPlus)) {
      carried.push_back(offset);
    } else {
      carried.push_back(record);
    }
  }
  carried.insert(carried.end(), appended.begin(), appended.end());

  tamrix::DriveConfigurationAccess access = library.configurationAccess();
  const tamrix::NodeConfiguration& configuration = library.configuration().Node(node);
  const int32_t model = configuration.model;
  int32_t units = 0;
  if (const int32_t r = access.GetMode(units); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  const int32_t driveType = configuration.driveType;
  int32_t source = 0;
  if (const int32_t r = access.GetCommandSource(node, source); r != status::kOk) {
    return Step(Context::kDriveModeOrModel, r);
  }
  const int32_t written = tamrix::ParameterFiles(library).WriteFile(filename, carried, kind, model,
                                                                    units, driveType, source, node);
  return written >= tamrix::kWriteDone ? status::kOk : Step(Context::kWriteFile, written);
}

}  // namespace

extern "C" {

int32_t RDFromDriveUser_Tamrix(void) {
  return Run([] { return ReadFromDrive(Selection::kTransferSet); });
}

int32_t RDFromDriveMfg_Tamrix(void) {
  return Run([] { return ReadFromDrive(Selection::kMfgTransferSet); });
}

int32_t WRToDriveUser_Tamrix(void) {
  return Run([] { return WriteToDrive(ParameterSets(Library()).UserWriteSet()); });
}

int32_t WRToDriveMfg_Tamrix(void) {
  return Run([] { return WriteToDrive(Select(Selection::kMfgTransferSet)); });
}

int32_t RDFromNVUser_Tamrix(void) {
  return Run([] { return ReadFromNV(Selection::kTransferSet); });
}

int32_t RDFromNVMfg_Tamrix(void) {
  return Run([] { return ReadFromNV(Selection::kMfgTransferSet); });
}

int32_t WRToNVUser_Tamrix(void) {
  return Run([] { return WriteToNV(ParameterSets(Library()).UserWriteSet(), CurrentNode()); });
}

void SetNVWriteHook_Tamrix(TamrixNVWriteHook hook, void* context) {
  const tamrix::ExportLock lock;
  Library().nvWriteHook = tamrix::NvWriteHook{hook, hook != nullptr ? context : nullptr};
}

int32_t WRToNVMfg_Tamrix(void) {
  return Run([] { return WriteToNV(Select(Selection::kMfgTransferSet), CurrentNode()); });
}

int32_t SetDefaultUser_Tamrix(void) {
  return Run([] {
    ParameterSets sets(Library());
    const int node = CurrentNode();
    if (const int32_t r = sets.LoadDefaults(tamrix::DefaultSet::kUser, node); r != status::kOk) {
      return Step(Context::kLoadDefaults, r);
    }
    // Nodes 1-6 are prepared offline: the defaults stay in their copy.
    if (node != 0) return status::kOk;
    if (const int32_t r = WriteToNV(sets.UserWriteSet(), 0); r != status::kOk) return r;
    return EraseUnused();
  });
}

int32_t SetDefaultMfg_Tamrix(void) {
  return Run([] {
    tamrix::TamrixLibrary& library = Library();
    const int node = CurrentNode();
    // The firmware version text is brought up to date; a drive without one still gets defaults.
    std::string text;
    (void)library.online.GetString("VerLW", text);
    // The current-sensor offsets are the drive's own calibration, not table values: node 0 takes
    // them from the drive, so that the NV write below keeps them. Without them that write would
    // replace the calibration with whatever node 0 held, so for node 0 it does not go ahead.
    const int32_t v = library.registers.LoadNodeFromFPGA("IVOffset", 0);
    const int32_t u = library.registers.LoadNodeFromFPGA("IUOffset", 0);
    if (node == 0 && v != status::kOk) return Step(Context::kLoadFromFpga, v);
    if (node == 0 && u != status::kOk) return Step(Context::kLoadFromFpga, u);
    ParameterSets sets(library);
    if (const int32_t r = sets.LoadDefaults(tamrix::DefaultSet::kManufacturer, node);
        r != status::kOk) {
      return Step(Context::kLoadDefaults, r);
    }
    if (node != 0) return status::kOk;
    if (const int32_t r = WriteToNV(Select(Selection::kMfgTransferSet), 0); r != status::kOk) {
      return r;
    }
    return EraseUnused();
  });
}

int32_t SetParamsArray_Tamrix(void) {
  return Run([] {
    ParameterSets sets(Library());
    const int node = CurrentNode();
    // Both sets are loaded; the first that cannot be is reported.
    const int32_t user = sets.LoadDefaults(tamrix::DefaultSet::kUser, node);
    const int32_t manufacturer = sets.LoadDefaults(tamrix::DefaultSet::kManufacturer, node);
    return Step(Context::kLoadDefaults, user != status::kOk ? user : manufacturer);
  });
}

int32_t SetUserParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&] {
    tamrix::TamrixLibrary& library = Library();
    // Node 1 takes the file, with the file's logic version, so that its values go to the drive
    // translated for the drive's logic.
    constexpr int kScratchNode = 1;
    library.configuration().SetCurrentNode(kScratchNode);
    tamrix::AppliedHeader applied;
    if (const int32_t r = FileRead(tamrix::ParameterFiles(library).ReadFile(
            filename, tamrix::FileKind::kUser, true, kScratchNode, applied));
        r != status::kOk) {
      return r;
    }
    if (applied.version < 2 || applied.version > 4) return kWrongFileVersion;
    if (const int32_t r = library.configurationAccess().CheckModel(); r != status::kOk) {
      return Step(Context::kDriveModeOrModel, r);
    }
    if (const int32_t r = WriteToNV(ParameterSets(library).UserWriteSet(), kScratchNode);
        r != status::kOk) {
      return r;
    }
    library.configuration().SetCurrentNode(0);
    return status::kOk;
  });
}

int32_t SetMfgParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&] {
    tamrix::TamrixLibrary& library = Library();
    const int node = CurrentNode();
    tamrix::AppliedHeader applied;
    if (const int32_t r = FileRead(tamrix::ParameterFiles(library).ReadFile(
            filename, tamrix::FileKind::kManufacturer, false, node, applied));
        r != status::kOk) {
      return r;
    }
    if (applied.version != 1) return kWrongFileVersion;
    if (const int32_t r = library.configurationAccess().CheckModel(); r != status::kOk) {
      return Step(Context::kDriveModeOrModel, r);
    }
    if (const int32_t r = WriteToNV(Select(Selection::kMfgFileSet), node); r != status::kOk) {
      return r;
    }
    return EraseUnused();
  });
}

int32_t GetUserParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&] {
    return WriteNVToFile(filename, ParameterSets(Library()).FirmwareUserFileSet(),
                         tamrix::FileKind::kUser);
  });
}

int32_t GetMfgParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&] {
    return WriteNVToFile(filename, Select(Selection::kMfgTransferSet),
                         tamrix::FileKind::kManufacturer);
  });
}

}  // extern "C"
