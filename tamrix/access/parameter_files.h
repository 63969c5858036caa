// Parameter files: the text form of one drive's settings (a four-line header, then one line per
// variable), the writer and reader, and the routine that sets one variable of a node's offline
// copy from its text, which the reader and the loading of default values share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tamrix/access/variable_dictionary.h"
#include "tamrix/access/variable_layouts.h"

namespace tamrix {

class NodeFacts;
class OfflineValues;
class OnlineAccess;
class RegisterMap;
class UnitScaling;
class VariableAccess;
class VariableCatalogue;
class DriveConfiguration;
struct VariableDefinition;

enum class FileKind : int32_t { kUser = 0, kManufacturer = 1 };

// What a reader applied from the header.
struct AppliedHeader {
  int32_t model = 0;
  int32_t units = 0;
  int32_t version = 0;
};

// Writer results: kWriteDone + number of records on success, else an error number below it.
inline constexpr int32_t kWriteDone = 10000;
// Reader result on success; failures are error numbers, line ordinal x 100 + error, or
// kEndStepFailed + error, all below kWriteDone.
inline constexpr int32_t kReadDone = 10099;
inline constexpr int32_t kEndStepFailed = 9900;

// What the file reader keeps between the lines it sets: the command gain, offset and source wait
// for the end step, which turns them into the PWM pair together. They stay from one file, or
// default table, to the next.
struct PendingCommand {
  double gain = 0.0;
  double offset = 0.0;
  double source = 1.0;
};

class ParameterFiles {
 public:
  // `pending` holds the command scaling a file or default table leaves for its end step.
  ParameterFiles(RegisterMap& registers, VariableCatalogue& catalogue, VariableLayouts& layouts,
                 UnitScaling& scaling, VariableAccess& variables, OnlineAccess& online,
                 OfflineValues& offline, NodeFacts& facts, PendingCommand& pending)
      : registers_(registers), catalogue_(catalogue), layouts_(layouts), scaling_(scaling),
        variables_(variables), online_(online), offline_(offline), facts_(facts),
        pending_(pending) {}

  // Sets one variable of node n's offline copy from its file text, with command units u and model
  // m. The name "END" turns the pending command gain, offset and source into the PWM pair.
  int32_t PutNodeText(std::string_view name, int32_t units, int32_t model, std::string_view text,
                      int node);

  int32_t WriteFile(const std::string& path, std::span<const VariableDefinition* const> records,
                    FileKind kind, int32_t model, int32_t units, int32_t driveType,
                    int32_t commandSource, int node);
  int32_t ReadFile(const std::string& path, FileKind kind, bool takeVersion, int node,
                   AppliedHeader& applied);

  // The variables a user file carries for the node (for node 0 narrowed to what the drive's
  // firmware supports), and a manufacturer file: those followed by the factory-only ones.
  std::vector<const VariableDefinition*> UserFileList(int node);
  std::vector<const VariableDefinition*> MfgFileList(int node);
  // The records a file carries of a set loaded from a drive of logic `version`: the variables
  // that logic has (not the values the others hold in the offline copy, which the file's reader
  // might refuse), and the PWM pair as the command gain and offset, which the reader turns back
  // into the pair (the pair's own lines would be refused).
  std::vector<const VariableDefinition*> RecordsOfLoadedSet(
      std::span<const VariableDefinition* const> list, int32_t version) const;

 private:
  friend class VariableDictionary;

  int32_t PutEndStep(const TextPut& put);
  int32_t PutChoice(const TextPut& put, std::string_view choice);
  int32_t PutScaled(const TextPut& put, Conversion code);
  int32_t PutCurrentLimit(const TextPut& put, CurrentLimit limit);
  // A variable's line: its value (read from the node unless the call brings it) in `form`, and
  // its unit text at `unitIndex`.
  int32_t AppendLine(const TextGetCall& call, TextForm form, int unitIndex, std::string& out);
  // The same in fixed point, with the unit of the command; nothing for a command source the drive
  // does not have.
  int32_t AppendCommandLine(const TextGetCall& call, std::string& out);
  // The feedback divisor is written as a whole number.
  static bool IsFeedbackDivisor(const VariableDefinition& definition);

  // The whole text of a file, or the error number that stops the writer.
  int32_t ComposeFile(std::span<const VariableDefinition* const> records, FileKind kind,
                      int32_t model, int32_t units, int32_t driveType, int32_t commandSource,
                      int node, std::string& out);
  DriveConfiguration& Configuration();

  RegisterMap& registers_;
  VariableCatalogue& catalogue_;
  VariableLayouts& layouts_;
  UnitScaling& scaling_;
  VariableAccess& variables_;
  OnlineAccess& online_;
  OfflineValues& offline_;
  NodeFacts& facts_;
  PendingCommand& pending_;
};

}  // namespace tamrix
