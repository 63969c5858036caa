// The variable dictionary: one entry for each shape of variable (a register, the model, the
// auxiliary-feedback type, a scaled register, one register of the PWM pair, the command gain or
// offset over that pair, the external faults, the heat-sink trip), carrying all of that shape's
// operations: its value read and written over a raw-value store (the drive's live registers or a
// node's offline copy), its properties, and its file text taken into a node's copy and written
// out of it. The current limits have entries of their own besides, for the rules that follow the
// logic version. A caller finds the entry and calls the operation; the operations work with the helpers and state of the
// component that calls them (each such component lets the dictionary in as a friend), so an
// operation makes the same exchanges, in the same order, as the component's own code did.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tamrix/access/conversion.h"
#include "tamrix/access/variable_layouts.h"

namespace tamrix {

class OfflineValues;
class OnlineAccess;
class ParameterFiles;
class ParameterSets;
class RawStore;
class RegisterMap;
struct RegisterEntry;
class VariableAccess;
struct VariableDefinition;
struct VariableProperties;

// The unit mode and model a node's properties are converted in.
struct PropertyScale {
  int node;
  int32_t units;
  int32_t model;
};

// The command source, gain and offset the properties of the command pair are bounded by.
struct CommandScaling {
  int32_t source = 0;
  double gain = 0.0;
  double offset = 0.0;
};

// One variable's file text, for the node it goes to, in its command units and model.
struct TextPut {
  std::string_view name;
  int32_t units;
  int32_t model;
  std::string_view text;
  int node;
};

// What an operation is given: the conversion in force now (`code`) and the conversion of its rule.
struct ValueCall {
  const VariableDefinition& definition;
  Conversion code;
  Conversion ruleCode;
  std::string_view name;
  RawStore& store;
};

struct PropertiesCall {
  Conversion code;
  Conversion ruleCode;
  std::string_view name;
  const PropertyScale& scale;
  const CommandScaling& command;
};

// One variable's line in a file of the node it is read from, for a drive of `driveType` with
// this command source and these command units; `value` when it has been read already.
struct TextGet {
  int node;
  int32_t driveType;
  int32_t commandSource;
  int32_t units;
  std::optional<double> value;
};

// How the value stands in a file's line.
enum class TextForm { kChoiceText, kWholeNumber, kFixedPoint };

struct TextGetCall {
  const VariableDefinition& definition;
  Conversion ruleCode;
  const TextGet& get;
};

struct TextCall {
  const VariableDefinition& definition;
  Conversion code;
  Conversion ruleCode;
  const TextPut& put;
};

struct VariableEntry {
  Shape shape;
  // Status 21 for a variable without a value of its own in the store.
  int32_t (*get)(VariableAccess& access, const ValueCall& call, double& value);
  int32_t (*put)(VariableAccess& access, const ValueCall& call, double value);
  int32_t (*properties)(OfflineValues& offline, const PropertiesCall& call,
                        VariableProperties& properties);
  // Status 8 for a shape that has no line of its own in a file.
  int32_t (*putText)(ParameterFiles& files, const TextCall& call);
  // The variable's line appended to `out`, or nothing for a variable the file leaves out.
  int32_t (*getText)(ParameterFiles& files, const TextGetCall& call, std::string& out);
};

// The current limits go by their name before their shape: their layout and conversion follow the
// logic version of the node they are on, which each operation takes first.
struct CurrentLimitEntry {
  // The name the limit goes by, spelt exactly so.
  std::string_view name;
  CurrentLimit limit;
  // Before an offline read: the conversion of the node's logic.
  void (*followNodeLogic)(OfflineValues& offline, CurrentLimit limit, int node);
  // Both limits take the node's register layout; the one asked for also its conversion.
  int32_t (*properties)(OfflineValues& offline, CurrentLimit limit, std::string_view name,
                        const PropertyScale& scale, VariableProperties& properties);
  int32_t (*putText)(ParameterFiles& files, CurrentLimit limit, const TextPut& put);
  // Before a live read or write: the conversion of the drive's logic, and for a read (which puts
  // the register layout back) also its layout. A drive that cannot tell its version leaves both.
  void (*followDriveLogic)(OnlineAccess& online, CurrentLimit limit, bool setLayout);
  // A node's value carried into a drive of another logic version, and the node's own value and
  // layout put back after the transfer.
  int32_t (*translateForLogic)(ParameterSets& sets, CurrentLimit limit,
                               const VariableDefinition& variable, int node, int32_t nodeVersion,
                               int32_t driveVersion);
  void (*restoreFromLogic)(ParameterSets& sets, CurrentLimit limit,
                           const VariableDefinition& variable, int node, int32_t nodeVersion,
                           bool changed);
  // The register layout of the connected drive's logic, when it can be read; with `restoreNew`
  // false only the old layout is ever put in (the range check before a write).
  void (*followRegisterLayout)(RegisterMap& registers, CurrentLimit limit, bool restoreNew);
  // A node's raw value `raw` as the connected drive's NV takes it: an old-logic drive takes the
  // step, unless the layout in force is already the step's.
  int32_t (*nvValue)(RegisterMap& registers, CurrentLimit limit, std::string_view name,
                     int32_t raw);
};

// DeadBand's field grows a bit with the logic: its register is laid out by the layout in force.
struct DeadBandEntry {
  // The name the register goes by.
  std::string_view name;
  void (*layOut)(const VariableLayouts& layouts, RegisterEntry& laid);
};

class VariableDictionary {
 public:
  // The entry of a current limit for a name spelt exactly as one; none for any other name.
  static const CurrentLimitEntry* CurrentLimitEntryNamed(std::string_view name);
  static const CurrentLimitEntry& CurrentLimitEntryOf(CurrentLimit limit);
  static const DeadBandEntry& DeadBand();
  // The entry of a conversion's shape; none for a conversion without a rule.
  static const VariableEntry* EntryOf(Conversion code);
  static const VariableEntry& EntryOf(Shape shape);

 private:
  static const std::array<CurrentLimitEntry, 2>& CurrentLimitEntries();
};

}  // namespace tamrix
