// Which variables a drive has and which of them mean something in its present configuration.
//
// Drives of the family run different generations of logic and firmware, come as the serial
// set-up variant (analog or step command) or the network-commanded variant, and are configured
// for different operating modes and feedback sources. The version support table says which
// firmware generations know a variable; the enabling rules say whether a variable is meaningful
// for a node as it is set up now; the static/dynamic split tells settings from live readings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tamrix/catalogue/node_facts.h"
#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {

// The columns of the version support table: drives whose logic is older than version 3, then
// firmware versions as the text read from "VerLW" starts ("3.2" of "3.2A"). The last three are the
// network drives' firmware lines, matched on their first four characters ("102." of "102.0A").
enum SupportColumn : size_t {
  kColumnLogicBelow3 = 0,
  kColumnFirmware2_0,
  kColumnFirmware2_1,
  kColumnFirmwareS1_0,
  kColumnFirmwareS2_0,
  kColumnFirmware3_0,
  kColumnFirmware3_1,
  kColumnFirmware3_2,
  kColumnFirmware4_0,
  kColumnFirmware102,
  kColumnFirmware105,
  kColumnFirmware106,
};
inline constexpr size_t kSupportColumnCount = 12;

// The firmware text each column stands for; empty for the old-logic column.
inline constexpr std::array<std::string_view, kSupportColumnCount> kSupportColumnTexts = {
    "", "2.0", "2.1", "S1.0", "S2.0", "3.0", "3.1", "3.2", "4.0", "102.", "105.", "106."};

struct VersionSupportRow {
  uint32_t number;    // carried with the row (the variable's catalogue id); nothing reads it
  const char* name;   // exact spelling; null only in the terminator
  std::array<uint8_t, kSupportColumnCount> supported;  // 1 supported, 0 not, by column
};

inline constexpr uint32_t kVersionSupportTerminator = 0xFFFFFFFFu;

// One row per catalogue variable, in catalogue order, then the terminator (number 0xFFFFFFFF,
// null name).
const std::array<VersionSupportRow, kCatalogueEntryCount>& VersionSupportTable();

// The row for a name spelt exactly as in the table (letter case counts), or null.
const VersionSupportRow* FindVersionSupportRow(std::string_view name);

// Whether firmware `versionText` (as read from "VerLW", e.g. "3.2A") on logic `logicVersion`
// supports the variable. An unknown name is not supported; logic 2 or below takes the old-logic
// column whatever the text; a text shorter than 4 characters is not supported; a firmware version
// the table has no column for supports everything.
bool IsSupportedByFirmware(std::string_view name, std::string_view versionText,
                           int32_t logicVersion);

// Answers of GetParamEnabled.
inline constexpr int32_t kParamNotApplicable = -1;  // not for this drive variant
inline constexpr int32_t kParamDisabled = 0;
inline constexpr int32_t kParamEnabled = 1;

// Whether a variable is a live reading (dynamic) or a setting (static) on the given link type
// (1 serial, 2 network). Names compared exactly.
bool IsDynamicVariable(std::string_view name, int32_t linkType);

// The enabling rules and the logic-version check, on the library's live drive (node 0) or a
// node's offline copy (nodes 1-6). Holds nothing but what it reads the nodes through.
class ParameterAvailability {
 public:
  explicit ParameterAvailability(NodeFacts& facts) : facts_(facts) {}

  // Reads "LogicVer" from the drive: `atLeast2` true for logic 2 or above. On a failed read
  // `atLeast2` is false and the read's status is returned; otherwise 1.
  int32_t CheckLogicVersion(bool& atLeast2);

  // Whether `name` (compared exactly) is meaningful for node 0-6 as it is configured now:
  // kParamEnabled, kParamDisabled or kParamNotApplicable into `enabled`. Status 1; 23 for a node
  // outside 0-6 (nothing written); a failed read's status (with `enabled` untouched when the
  // first read, "OpMode", fails, else left at 1); 0 for "ARF0"/"ARF1" on a drive variant that is
  // neither serial nor network; 5 for "SelQRVParam" when the firmware version text is shorter
  // than 3 characters on logic older than 4 (both with `enabled` at 1).
  int32_t GetParamEnabled(std::string_view name, int node, int32_t& enabled);

  // GetParamEnabled for each name in turn, into the matching entry of `enabled` (same size; an
  // entry keeps what it held where GetParamEnabled would not write). A null name is status 8 and
  // its entry is left alone. Returns 1 when every name gave 1, else the first other status. The
  // caller makes the reads of the drive answer once (RegisterMap::RememberedReads): this loop
  // only asks the questions.
  int32_t GetParamsEnabled(std::span<const char* const> names, int node,
                           std::span<int32_t> enabled);

 private:
  class NodeReader;

  NodeFacts& facts_;
};

}  // namespace tamrix
