// The catalogue of the drive's variables: the definitions with their name index, the selections
// the set transfers and files draw from it, the flag rules, the unit-text rule, and the shared
// state that goes with the variables (per-node configuration, the last firmware version text).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tamrix/catalogue/drive_configuration.h"
#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {

enum class Selection {
  kTransferSet,          // non-volatile and transferred
  kUserWriteSet,         // listed user parameters that are non-volatile and transferred
  kUserNetworkWriteSet,  // the same, written over the network
  kMfgTransferSet,       // manufacturer parameters that are non-volatile and transferred
  kMfgFileSet,           // manufacturer parameters that are non-volatile and presented
  kUserFileCandidates,   // listed user parameters that are non-volatile and presented
};

enum class Link { kSerial = 1, kNetwork = 2 };

class VariableCatalogue {
 public:
  VariableCatalogue();
  VariableCatalogue(const VariableCatalogue&) = delete;
  VariableCatalogue& operator=(const VariableCatalogue&) = delete;

  // The definition for a name in any letter case; no trimming, aliases or prefixes.
  const VariableDefinition* find(std::string_view name) const;
  // 1-based position, 1 to 160 (160 is the terminator); null outside.
  const VariableDefinition* at(int position) const;
  int32_t count() const { return entryCount_; }
  int32_t VariableCount() const { return entryCount_ - 1; }
  // 1-based position of a definition in the catalogue.
  int PositionOf(const VariableDefinition& definition) const;

  std::vector<const VariableDefinition*> select(Selection selection) const;

  static const char* unitText(const VariableDefinition& definition, bool commandSourceIsPwm,
                              bool activeUnitsAreTorque);

  // The read-only flag, with the one of "Command" following the link (writable only on serial).
  // Asked as "Command", spelt exactly, the answer is kept: a later query in another spelling
  // reports it as last set.
  bool ReadOnly(const VariableDefinition& definition, std::string_view nameAsGiven, Link link);
  static bool ForUser(const VariableDefinition& definition, Link link);
  // A user or manufacturer parameter set member that the drive's logic version has.
  static bool UserNVPara(const VariableDefinition& definition, int32_t logicVersion);
  static bool MfgNVPara(const VariableDefinition& definition, int32_t logicVersion);

  DriveConfiguration& configuration() { return configuration_; }
  const DriveConfiguration& configuration() const { return configuration_; }

  std::string firmwareVersion;

 private:
  static std::string Key(std::string_view name);

  const std::array<VariableDefinition, kCatalogueEntryCount>& records_;
  std::unordered_map<std::string, const VariableDefinition*> index_;
  int32_t entryCount_ = 0;
  // Command's read-only flag as last asked for by its exact name; the table's until then.
  std::optional<bool> commandReadOnly_;
  const VariableDefinition* command_ = nullptr;
  DriveConfiguration configuration_;
};

}  // namespace tamrix
