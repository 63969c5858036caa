#include "tamrix/access/parameter_sets.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tamrix/access/current_limit_steps.h"
#include "tamrix/access/drive_configuration_access.h"
#include "tamrix/access/parameter_files.h"
#include "status/drive_status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_dictionary.h"
#include "tamrix/catalogue/parameter_availability.h"
#include "tamrix/access/offline_values.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {
namespace {

// The last EEPROM cell that may be erased: 231 is left alone, 232-255 hold the serial number.
constexpr int32_t kLastErasableCell = 230;



// One EEPROM cell that a variable's NV write sets: the register its word names and the data bits
// that take the variable's value.
struct CellBits {
  int32_t cell;
  int32_t fpgaAddress;
  uint32_t bits;
};

// The cells and bits an NV write of the entry sets, by the register map's encoding; empty when
// the entry has no plain place in the EEPROM. A one-byte field whose nibbles are exchanged after
// it is put in, while it is narrower than the byte, moves the byte's other bits too: it counts as
// the whole byte where it writes (`own`) and as nothing where it would cover another (`!own`).
std::vector<CellBits> NvBitsOf(const RegisterEntry& entry, bool own) {
  const int32_t cell = entry.eepromAddress;
  const int32_t fpga = entry.fpgaAddress;
  std::vector<CellBits> cells;
  if (cell < 0) return cells;
  constexpr uint32_t kWhole = 0xFF;
  if (entry.formatCode == kFormatIndirectCoefficient) {
    // The index and data words of the coefficient's four cells.
    constexpr int32_t kIndexRegister = 42;
    constexpr int32_t kDataRegister = 108;
    for (int32_t k = 0; k < 4; ++k) {
      cells.push_back({cell + k, k % 2 == 0 ? kIndexRegister : kDataRegister, kWhole});
    }
    return cells;
  }
  switch (entry.byteCount) {
    case 1: {
      const uint32_t field = ((1u << entry.bitWidth) - 1u) << (entry.msbPosition - entry.bitWidth + 1);
      const bool swapsByte = entry.formatCode >= 26 && entry.formatCode <= 39 && entry.bitWidth < 8;
      if (swapsByte && !own) return cells;
      cells.push_back({cell, fpga, swapsByte ? kWhole : (field & kWhole)});
      return cells;
    }
    case 2:
    case kTwoBytesNoReadBack:
      cells.push_back({cell - 1, fpga - 1, (kWhole << (8 - entry.bitWidth)) & kWhole});
      cells.push_back({cell, fpga, kWhole});
      return cells;
    case 3:
    case 4:
      for (int32_t k = 0; k < entry.byteCount; ++k) cells.push_back({cell - k, fpga - k, kWhole});
      return cells;
    default: return cells;
  }
}

}  // namespace

DriveConfiguration& ParameterSets::Configuration() { return catalogue_.configuration(); }

// ---- Loads ------------------------------------------------------------------------------------

int32_t ParameterSets::LoadSetFromFPGA(VariableSpan list, int node) {
  return LoadSet(list, node, true);
}

int32_t ParameterSets::LoadSetFromNV(VariableSpan list, int node) {
  return LoadSet(list, node, false);
}

int32_t ParameterSets::LoadSet(VariableSpan list, int node, bool fromRegisters) {
  DriveConfiguration& configuration = Configuration();
  DriveConfigurationAccess access(Configuration(), registers_);
  RegisterMap& registers = registers_;

  // The values are the drive's, so they are read with its model and command units.
  int32_t model = 0;
  if (const int32_t r = access.GetModelOnline(model); r != status::kOk) return r;
  configuration.Node(node).model = model;
  int32_t units = 0;
  if (const int32_t r = access.GetModeOnline(false, units); r != status::kOk) return r;
  configuration.Node(node).activeUnits = units;
  if (fromRegisters) {
    int32_t setupS21 = 0;
    if (const int32_t r = registers.ReadRegister("SetupS2-1", setupS21); r != status::kOk) {
      return r;
    }
    configuration.Node(node).setupS21 = setupS21;
  }

  double version = 0.0;
  if (const int32_t r = online_.ReadVariableOnline("LogicVer", version); r != status::kOk) {
    return r;
  }
  TakeDriveLogicVersion(node, version);

  for (const VariableDefinition* record : list) {
    if (record->minLogicVersion > version) continue;
    const int32_t r = fromRegisters ? registers.LoadNodeFromFPGA(record->name, node)
                                    : registers.LoadNodeFromNV(record->name, node);
    if (r != status::kOk) return r;
  }
  return kSetDone + static_cast<int32_t>(list.size());
}

// The raw values a node receives from a drive are in the formats of the drive's logic, so the
// node now stands for that logic: its stored version (which its conversions and later writes go
// by) and its offline "LogicVer" (which parameter files and the default tables go by).
void ParameterSets::TakeDriveLogicVersion(int node, double version) {
  const int32_t whole = TruncToInt(version);
  Configuration().Node(node).logicVersion = whole;
  (void)registers_.SetNodeRaw("LogicVer", whole, kUnitsTorque, node);
}

// ---- Stores -----------------------------------------------------------------------------------

int32_t ParameterSets::ReadDriveVersions(int32_t& raw, double& value) {
  const int32_t rawRead = registers_.ReadRegister("LogicVer", raw);
  if (const int32_t r = online_.ReadVariableOnline("LogicVer", value); r != status::kOk) {
    return r;
  }
  // The register is the value's only source; a first read that failed is made good by the second.
  if (rawRead != status::kOk) raw = TruncToInt(value);
  return status::kOk;
}

VariableList ParameterSets::NvWrites(VariableSpan list, double driveLogicVersion) const {
  VariableList candidates;
  for (const VariableDefinition* record : list) {
    if (record->minLogicVersion <= driveLogicVersion) candidates.push_back(record);
  }
  // From the last variable back: the bits that the writes after the one at hand set again.
  std::vector<CellBits> later;
  std::vector<bool> dropped(candidates.size(), false);
  for (size_t i = candidates.size(); i-- > 0;) {
    const RegisterEntry* entry = registers_.FindRegister(candidates[i]->name);
    if (entry == nullptr) continue;
    const std::vector<CellBits> own = NvBitsOf(*entry, true);
    bool covered = !own.empty();
    for (const CellBits& mine : own) {
      uint32_t rewritten = 0;
      for (const CellBits& theirs : later) {
        if (theirs.cell == mine.cell && theirs.fpgaAddress == mine.fpgaAddress) {
          rewritten |= theirs.bits;
        }
      }
      covered = covered && (mine.bits & ~rewritten) == 0;
    }
    dropped[i] = covered;
    const std::vector<CellBits> covering = NvBitsOf(*entry, false);
    later.insert(later.end(), covering.begin(), covering.end());
  }
  VariableList writes;
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!dropped[i]) writes.push_back(candidates[i]);
  }
  return writes;
}

int32_t ParameterSets::StoreSetToNV(VariableSpan list, int node) {
  int32_t driveVersion = 0;
  double version = 0.0;
  const int32_t nodeVersion = Configuration().Node(node).logicVersion;
  if (const int32_t r = ReadDriveVersions(driveVersion, version); r != status::kOk) return r;

  const VariableList writes = NvWrites(list, version);
  const NvWriteHook hook = nvWriteHook_;
  const auto count = static_cast<int32_t>(writes.size());
  std::vector<const char*> names;
  if (hook.ask != nullptr) {
    for (const VariableDefinition* record : writes) names.push_back(record->name);
  }
  int32_t lastRestore = status::kOk;
  for (int32_t index = 0; index < count; ++index) {
    const VariableDefinition* record = writes[static_cast<size_t>(index)];
    if (hook.ask != nullptr && hook.ask(names.data(), index, count, hook.context) != 0) {
      return status::kStoppedByCaller;
    }
    const int32_t translated = TranslateForLogic(*record, node, nodeVersion, driveVersion);
    // The node gets its own value back whatever happens to the write.
    int32_t stored = translated;
    if (translated == status::kOk) stored = registers_.StoreNodeToNV(record->name, node);
    lastRestore = RestoreFromLogic(*record, node, nodeVersion, driveVersion);
    if (stored != status::kOk) return stored;
  }
  if (lastRestore != status::kOk) return lastRestore;
  return kSetDone + static_cast<int32_t>(list.size());
}

int32_t ParameterSets::StoreSetToFPGA(VariableSpan list, int node) {
  int32_t driveVersion = 0;
  double version = 0.0;
  const int32_t nodeVersion = Configuration().Node(node).logicVersion;
  const int32_t rawRead = registers_.ReadRegister("LogicVer", driveVersion);
  int32_t model = 0;
  (void)DriveConfigurationAccess(Configuration(), registers_).GetModelOnline(model);
  if (const int32_t r = online_.ReadVariableOnline("LogicVer", version); r != status::kOk) {
    return r;
  }
  if (rawRead != status::kOk) driveVersion = TruncToInt(version);

  // From logic 3 on the firmware decides which variables the drive has. Without its version text
  // no variable would count as supported and nothing would be written, so it is read first.
  std::string firmware;
  if (driveVersion > 2) {
    if (catalogue_.firmwareVersion.size() < 4) {
      std::string text;
      if (const int32_t r = online_.GetString("VerLW", text); r != status::kOk) return r;
    }
    firmware = catalogue_.firmwareVersion;
  }

  int32_t written = 0;
  for (const VariableDefinition* record : list) {
    if (record->minLogicVersion > version ||
        !IsSupportedByFirmware(record->name, firmware, driveVersion)) {
      continue;
    }
    const int32_t translated = TranslateForLogic(*record, node, nodeVersion, driveVersion);
    int32_t stored = translated;
    if (translated == status::kOk) stored = registers_.StoreNodeToFPGA(record->name, node);
    (void)RestoreFromLogic(*record, node, nodeVersion, driveVersion);
    if (stored == status::kOk) {
      ++written;
      continue;
    }
    // With its motor parameters taken from the QRV device the drive does not hold what is written
    // to them; the rest of the set still goes in.
    const bool fromQrv = record->Has(Flag::kQrvSelect) || record->Has(Flag::kQrvSelector);
    if (translated == status::kOk && stored == status::kTransferError && fromQrv) continue;
    return stored;
  }
  return kSetDone + written;
}

// ---- Logic translation ------------------------------------------------------------------------

void ParameterSets::StoreCached(const char* name, int node, int32_t value) {
  registers_.FindRegister(name)->nodeValue[static_cast<size_t>(node)] = value;
}

int32_t ParameterSets::TranslateForLogic(const VariableDefinition& variable, int node,
                                         int32_t nodeVersion, int32_t driveVersion) {
  translation_ = Translation{&variable, node, 0, false};
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(variable.name)) {
    return limit->translateForLogic(*this, limit->limit, variable, node, nodeVersion,
                                    driveVersion);
  }
  // Node 0 is the drive on the link: its values are in the drive's formats already.
  if (node == 0) return status::kOk;
  const Conversion code = variable.conversion;
  const auto nodeFormat = OldFormat(code, nodeVersion);
  const auto driveFormat = OldFormat(code, driveVersion);
  // A round trip through the engineering value would only add rounding.
  if (!nodeFormat || *nodeFormat == *driveFormat) return status::kOk;

  RegisterMap& registers = registers_;
  NodeConfiguration& configuration = Configuration().Node(node);
  int32_t raw = 0;
  if (const int32_t r = registers.GetNodeRaw(variable.name, node, raw); r != status::kOk) return r;
  // The value as the node's logic reads it, in the raw form the drive's logic gives it.
  configuration.logicVersion = nodeVersion;
  double value = 0.0;
  int32_t translated = 0;
  int32_t r = scaling_.RawToEng(code, configuration.activeUnits, configuration.model, raw,
                                        node, value);
  if (r == status::kOk) {
    configuration.logicVersion = driveVersion;
    r = scaling_.EngToRaw(code, configuration.activeUnits, configuration.model, value,
                                  node, translated);
  }
  if (r == status::kOk) {
    r = registers.SetNodeRaw(variable.name, translated, configuration.activeUnits, node);
  }
  if (r != status::kOk) {
    configuration.logicVersion = nodeVersion;
    return r;
  }
  // For the write the node stands for the drive's logic; RestoreFromLogic gives it back its own
  // version and value.
  translation_.savedRaw = raw;
  translation_.valueChanged = true;
  return status::kOk;
}

int32_t ParameterSets::TranslateCurrentLimit(const VariableDefinition& variable,
                                             CurrentLimit limit, int node, int32_t nodeVersion,
                                             int32_t driveVersion) {
  // Node 0's limits are left to the register map, which codes them for the drive's logic.
  if (node == 0) return status::kOk;
  RegisterMap& registers = registers_;
  // The write goes by the entry's layout: it must be the one of the drive's logic, which the
  // value is in (or is put into below), so that the write does not code it a second time.
  LayoutPolicy::ApplyRegisterLayouts(layouts_, driveVersion);
  const bool nodeHasPercent = !LayoutPolicy::OldCurrentLimits(nodeVersion);
  const bool driveHasPercent = !LayoutPolicy::OldCurrentLimits(driveVersion);
  int32_t raw = 0;
  if (const int32_t r = registers.GetNodeRaw(variable.name, node, raw); r != status::kOk) return r;
  // A node prepared for old logic holds codes of four steps; any other value of its is on the
  // percentage scale (a node that was never given old-logic values still holds the register
  // map's initial ones).
  const bool isStepCode =
      !nodeHasPercent && raw >= 0 && raw < static_cast<int32_t>(kCurrentLimitStepPercent.size());
  int32_t translated = 0;
  if (driveHasPercent) {
    if (!isStepCode) return status::kOk;
    // The code becomes its step's percentage on the new raw scale.
    const NodeConfiguration& configuration = Configuration().Node(node);
    if (const int32_t r = scaling_.EngToRaw(
            VariableLayouts::ConversionFor(limit, CurrentLimitLayout::kNew),
            configuration.activeUnits, configuration.model,
            kCurrentLimitStepPercent[static_cast<size_t>(raw)], node, translated);
        r != status::kOk) {
      return r;
    }
  } else {
    if (isStepCode) return status::kOk;
    // The percentage falls into one of the four steps.
    translated = OldCurrentLimitCode(limit == CurrentLimit::kMinus, raw);
  }
  savedCurrentLimits_[static_cast<size_t>(limit)] = raw;
  // Stored as the register holds it: 0 % of ILmtMinus is 0, which no offline put accepts.
  StoreCached(variable.name, node, translated);
  translation_.savedRaw = raw;
  translation_.valueChanged = true;
  return status::kOk;
}

int32_t ParameterSets::RestoreFromLogic(const VariableDefinition& variable, int node,
                                        int32_t nodeVersion, int32_t /*driveVersion*/) {
  const Translation done = translation_;
  translation_ = Translation{};
  const bool changed = done.variable == &variable && done.node == node && done.valueChanged;
  if (node == 0) return status::kOk;
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(variable.name)) {
    limit->restoreFromLogic(*this, limit->limit, variable, node, nodeVersion, changed);
    return status::kOk;
  }
  if (changed) {
    // The node's own raw value, not a conversion back, which could differ by the rounding.
    StoreCached(variable.name, node, done.savedRaw);
  }
  Configuration().Node(node).logicVersion = nodeVersion;
  return status::kOk;
}

// ---- Defaults and erasing ---------------------------------------------------------------------

int32_t ParameterSets::LoadDefaults(DefaultSet set, int node) {
  const DefaultTable* table = nullptr;
  int column = -1;
  const int32_t selected = offline_.SelectDefaultTable(set, node, table, column);
  if (table == nullptr) return selected;  // neither the serial nor the network variant
  const bool user = set == DefaultSet::kUser;
  const int32_t model = column >= 0 ? kDefaultColumnModels[static_cast<size_t>(column)] : 0;
  for (const DefaultEntry& entry : table->entries) {
    if (column < 0) return user ? status::WithVariable(entry.number, status::kWrongModel)
                                : status::kWrongModel;
    // Default texts are written for torque units, whatever the node's units.
    const int32_t r = files_.PutNodeText(entry.name, kUnitsTorque, model,
                                        entry.texts[static_cast<size_t>(column)], node);
    if (r != status::kOk) return user ? status::WithVariable(entry.number, r) : r;
  }
  // Only the user tables hold the command gain, offset and source that the end step turns into
  // the PWM pair. After the manufacturer table it would compute the pair from whatever an earlier
  // file or table left pending and overwrite the node's command scaling with it.
  if (!user) return status::kOk;
  return files_.PutNodeText("END", kUnitsTorque, model, "", node);
}

int32_t ParameterSets::EraseUnusedNV() {
  for (int32_t cell = registers_.HighestEepromCell() + 1; cell <= kLastErasableCell;
       ++cell) {
    if (const int32_t r = link_.EraseCell(static_cast<uint32_t>(cell)); r != status::kOk) return r;
  }
  return status::kOk;
}

// ---- Selections -------------------------------------------------------------------------------

VariableList ParameterSets::UserWriteSet() const {
  return catalogue_.select(link_.IsNetwork() ? Selection::kUserNetworkWriteSet
                                                         : Selection::kUserWriteSet);
}

VariableList ParameterSets::FirmwareUserFileSet() {
  int32_t version = 0;
  // A drive that does not tell its version is taken for old logic, which goes by no firmware.
  if (registers_.ReadRegister("LogicVer", version) != status::kOk) version = 0;
  const std::string firmware = version > 2 ? catalogue_.firmwareVersion : std::string();
  VariableList narrowed;
  for (const VariableDefinition* record :
       catalogue_.select(Selection::kUserFileCandidates)) {
    if (IsSupportedByFirmware(record->name, firmware, version)) narrowed.push_back(record);
  }
  return narrowed;
}

}  // namespace tamrix
