// The drive's enumerations as constant tables. An enumerated variable holds a small integer in the
// drive; the user picks from a list of texts; parameter files carry a blank-free token. Every
// choice therefore has four faces: its position in the choice list (index), the number the drive
// holds (value), the token of parameter files (file text) and the text shown to users (display
// text).
//
// Three groups of lists, searched in this order by every lookup:
//   1. the plain enumerations, one list per variable name;
//   2. the operating mode, "OpMode";
//   3. the two monitor outputs "DM1Map" and "DM2Map", whose scale texts depend on the drive model
//      and on whether the drive is commanded in torque/current or velocity units, so each has 16
//      lists: 0-7 for torque/current units, 8-15 for velocity units, list k and k + 8 for the same
//      model.
// A list is an array of entries in choice-list order ended by kEndOfList; the tables of lists are
// ended by an entry with a null list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tamrix.h"

namespace tamrix {

struct EnumerationEntry {
  int32_t index;            // position in the choice list, from 0
  int32_t value;            // the number the drive holds
  const char* fileText;     // token in parameter files
  const char* displayText;  // shown to users
};

inline constexpr EnumerationEntry kEndOfList{-1, -1, nullptr, nullptr};

constexpr bool IsEndOfList(const EnumerationEntry& entry) {
  return entry.index == -1 && entry.value == -1 && entry.fileText == nullptr &&
         entry.displayText == nullptr;
}

// The longest display text of any list: "Detected a CRC error on last data transfer".
inline constexpr size_t kMaxDisplayText = 42;
static_assert(kMaxDisplayText + 1 == TAMRIX_VALUE_STRING_SIZE, "the header's size");
// The longest text of several auxiliary-encoder faults at once ("AuxFBMitFlt"): all seven fault
// texts joined by ";".
inline constexpr size_t kMaxCombinedFaultText = 225;
static_assert(kMaxCombinedFaultText + 1 == TAMRIX_COMBINED_FAULTS_SIZE, "the header's size");

// ---- Plain enumerations ------------------------------------------------------------------------

struct PlainEnumeration {
  const char* key;  // the variable name, exactly as the catalogue spells it; null in the terminator
  const EnumerationEntry* list;  // null in the terminator
};

inline constexpr size_t kPlainEnumerationCount = 71;
extern const PlainEnumeration kPlainEnumerations[kPlainEnumerationCount + 1];

// ---- Operating mode ----------------------------------------------------------------------------

inline constexpr const char* kOperatingModeKey = "OpMode";
inline constexpr size_t kOperatingModeCount = 4;
extern const EnumerationEntry kOperatingModes[kOperatingModeCount + 1];

// ---- Monitor outputs ---------------------------------------------------------------------------

inline constexpr size_t kMonitorListCount = 16;
inline constexpr size_t kMonitorModelCount = 8;   // lists 0-7 (torque) and 8-15 (velocity)
inline constexpr size_t kMonitorChoiceCount = 8;  // values 0-7 in every list

struct MonitorOutputMap {
  const char* key;  // "DM1Map" or "DM2Map"; null in the terminator
  std::array<const EnumerationEntry*, kMonitorListCount> lists;  // all null in the terminator
};

inline constexpr size_t kMonitorOutputMapCount = 2;
extern const MonitorOutputMap kMonitorOutputMaps[kMonitorOutputMapCount + 1];

// The model each torque/current list k (and velocity list k + 8) is scaled for, by model number.
extern const std::array<int32_t, kMonitorModelCount> kMonitorListModels;

}  // namespace tamrix
