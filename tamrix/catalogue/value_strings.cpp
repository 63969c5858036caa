#include "tamrix/catalogue/value_strings.h"

#include <cstdlib>
#include <string>

#include "status/drive_status.h"
#include "tamrix/catalogue/parameter_availability.h"
#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {
namespace {

// The encoder-emulation output's programmable line count (EncOutPPR) is its choice with value 14.
constexpr std::string_view kEncoderOutput = "EncOut";
constexpr std::string_view kEncoderOutputLineCount = "EncOutPPR";
constexpr int32_t kProgrammableEncoderOutput = 14;

// Fault code 8: on logic 4 and above the drive also reports a short in the regeneration circuit
// and a hardware over-temperature under it.
constexpr std::string_view kFaultCode = "FaultCode";
constexpr int32_t kShortCircuitFault = 8;
constexpr const char* kShortCircuitFaultLogic4 = "Motor or Regen Short or HW OT";
constexpr double kLogicVersion4 = 4.0;

constexpr std::string_view kAuxEncoderType = "AuxFBType";
constexpr int32_t kMitutoyoIndex = 6;
constexpr double kFirstMitutoyoFirmware = 3.2;
constexpr int kFirstMitutoyoLetter = 'J';

// The auxiliary Mitutoyo encoder's faults are bits; the drive may report several at once.
constexpr std::string_view kAuxEncoderFaults = "AuxFBMitFlt";
constexpr char kFaultSeparator = ';';

// The lists an unknown model falls back on.
constexpr size_t kFallbackTorqueList = 0;
constexpr size_t kFallbackVelocityList = 6;

int NodeSlot(int node) { return node >= 0 && node < kNodeCount ? node : 0; }

const EnumerationEntry* ByValue(const EnumerationEntry* list, int32_t value) {
  for (; !IsEndOfList(*list); ++list) {
    if (list->value == value) return list;
  }
  return nullptr;
}

const EnumerationEntry* ByIndex(const EnumerationEntry* list, int32_t index) {
  for (; !IsEndOfList(*list); ++list) {
    if (list->index == index) return list;
  }
  return nullptr;
}

const EnumerationEntry* ByFileText(const EnumerationEntry* list, std::string_view text) {
  for (; !IsEndOfList(*list); ++list) {
    if (text == list->fileText) return list;
  }
  return nullptr;
}

// The texts of every fault whose bit is set in `value`, in list order, joined by ";". Empty when
// no known bit is set. At most kMaxCombinedFaultText characters.
std::string CombinedFaultText(const EnumerationEntry* list, int32_t value) {
  std::string text;
  for (; !IsEndOfList(*list); ++list) {
    if ((list->value & value) == 0) continue;
    if (!text.empty()) text += kFaultSeparator;
    text += list->displayText;
  }
  return text;
}

}  // namespace

size_t MonitorListFor(int32_t units, int32_t model) {
  const bool torque = units == kUnitsTorque;
  for (size_t k = 0; k < kMonitorModelCount; ++k) {
    if (kMonitorListModels[k] == model) return torque ? k : k + kMonitorModelCount;
  }
  return torque ? kFallbackTorqueList : kFallbackVelocityList;
}

std::optional<FoundList> FindEnumeration(std::string_view name, int32_t units, int32_t model) {
  for (const PlainEnumeration* plain = kPlainEnumerations; plain->list != nullptr; ++plain) {
    if (name == plain->key) return FoundList{plain->list, ListGroup::kPlain};
  }
  if (name == kOperatingModeKey) return FoundList{kOperatingModes, ListGroup::kOperatingMode};
  for (const MonitorOutputMap* map = kMonitorOutputMaps; map->key != nullptr; ++map) {
    if (name == map->key) {
      return FoundList{map->lists[MonitorListFor(units, model)], ListGroup::kMonitorOutput};
    }
  }
  return std::nullopt;
}

bool FirmwareDrivesMitutoyo(std::string_view firmwareVersion) {
  const std::string text(firmwareVersion);
  if (std::strtod(text.c_str(), nullptr) < kFirstMitutoyoFirmware) return false;
  const size_t dot = text.find('.');
  if (dot == std::string::npos || dot + 2 >= text.size()) return false;
  return static_cast<signed char>(text[dot + 2]) >= kFirstMitutoyoLetter;
}

bool ValueStrings::OffersProgrammableEncoderOutput(int node) {
  const int slot = NodeSlot(node);
  if (slot != 0) return facts_.Configuration().Node(slot).programmableOutput != 0;
  // Node 0: the logic version as the register map holds it for the drive.
  int32_t logicVersion = 0;
  if (facts_.NodeRaw("LogicVer", 0, logicVersion) != drive_status::kOk) logicVersion = 0;
  return IsSupportedByFirmware(kEncoderOutputLineCount, facts_.FirmwareVersion(),
                               logicVersion);
}

std::optional<FoundList> ValueStrings::ListFor(std::string_view name, int node) {
  const DriveConfiguration& config = facts_.Configuration();
  const int slot = NodeSlot(node);
  if (slot == 0) return FindEnumeration(name, config.onlineUnits, config.onlineModel);
  const NodeConfiguration& own = config.Node(slot);
  return FindEnumeration(name, own.activeUnits, own.model);
}

std::optional<std::string> ValueStrings::DisplayTextOfValue(std::string_view name, int32_t value,
                                                            int node) {
  const int slot = NodeSlot(node);
  const std::optional<FoundList> found = ListFor(name, slot);
  if (!found) return std::nullopt;
  const EnumerationEntry* entry = ByValue(found->entries, value);
  if (found->group == ListGroup::kPlain) {
    if (entry == nullptr) {
      if (slot == 0 && name == kAuxEncoderFaults && value != 0) {
        return CombinedFaultText(found->entries, value);
      }
      return std::nullopt;
    }
    if (name == kEncoderOutput && value == kProgrammableEncoderOutput &&
        !OffersProgrammableEncoderOutput(slot)) {
      return std::string(kFixedEncoderOutputText);
    }
    if (slot == 0 && name == kFaultCode && value == kShortCircuitFault) {
      double logicVersion = 0.0;
      if (facts_.NodeValue("LogicVer", 0, logicVersion) == drive_status::kOk &&
          logicVersion >= kLogicVersion4) {
        return std::string(kShortCircuitFaultLogic4);
      }
    }
  }
  if (entry == nullptr) return std::nullopt;
  return std::string(entry->displayText);
}

std::optional<std::string> ValueStrings::DisplayTextOfIndex(std::string_view name, int32_t index,
                                                            int node) {
  const int slot = NodeSlot(node);
  const std::optional<FoundList> found = ListFor(name, slot);
  if (!found) return std::nullopt;
  const EnumerationEntry* entry = ByIndex(found->entries, index);
  if (entry == nullptr) return std::nullopt;
  if (found->group == ListGroup::kPlain) {
    if (name == kEncoderOutput && entry->value == kProgrammableEncoderOutput &&
        !OffersProgrammableEncoderOutput(slot)) {
      return std::string(kFixedEncoderOutputText);
    }
    if (slot == 0 && name == kAuxEncoderType && index == kMitutoyoIndex &&
        !FirmwareDrivesMitutoyo(facts_.FirmwareVersion())) {
      return std::nullopt;
    }
  }
  return std::string(entry->displayText);
}

int32_t ValueStrings::IndexOfValue(std::string_view name, int32_t value, int node) {
  const std::optional<FoundList> found = ListFor(name, node);
  if (!found) return kNotEnumerated;
  const EnumerationEntry* entry = ByValue(found->entries, value);
  return entry != nullptr ? entry->index : kNoSuchEntry;
}

int32_t ValueStrings::ValueOfIndex(std::string_view name, int32_t index, int node) {
  const std::optional<FoundList> found = ListFor(name, node);
  if (!found) return kNotEnumerated;
  const EnumerationEntry* entry = ByIndex(found->entries, index);
  return entry != nullptr ? entry->value : kNoSuchIndexAnswer;
}

std::optional<std::string_view> ValueStrings::FileTextOfValue(std::string_view name, int32_t value,
                                                              int node) {
  const int slot = NodeSlot(node);
  const std::optional<FoundList> found = ListFor(name, slot);
  if (!found) return std::nullopt;
  const EnumerationEntry* entry = ByValue(found->entries, value);
  if (entry == nullptr) return std::nullopt;
  if (found->group == ListGroup::kPlain && name == kEncoderOutput &&
      value == kProgrammableEncoderOutput && !OffersProgrammableEncoderOutput(slot)) {
    return kFixedEncoderOutputText;
  }
  return std::string_view(entry->fileText);
}

int32_t ValueStrings::ValueOfFileText(std::string_view name, std::string_view text, int node) {
  const std::optional<FoundList> found = ListFor(name, node);
  if (!found) return kNotEnumerated;
  if (found->group == ListGroup::kPlain && name == kEncoderOutput &&
      text == kFixedEncoderOutputText && !OffersProgrammableEncoderOutput(0)) {
    const EnumerationEntry* programmable = ByValue(found->entries, kProgrammableEncoderOutput);
    if (programmable != nullptr) text = programmable->fileText;
  }
  const EnumerationEntry* entry = ByFileText(found->entries, text);
  return entry != nullptr ? entry->value : kNoSuchEntry;
}

}  // namespace tamrix
