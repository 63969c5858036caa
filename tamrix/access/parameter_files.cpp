#include "tamrix/access/parameter_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/c_locale.h"
#include "platform/files.h"
#include "status/drive_status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_access.h"
#include "tamrix/access/variable_dictionary.h"
#include "tamrix/access/variable_layouts.h"
#include "tamrix/catalogue/parameter_availability.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/access/offline_values.h"
#include "tamrix/access/online_access.h"
#include "tamrix/access/register_map.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/text/line_reader.h"

namespace tamrix {
namespace {

// ---- The file's words ---------------------------------------------------------------------------

constexpr std::string_view kUserHeader = "Drive--M7Q_Base_Unit";
constexpr std::string_view kManufacturerHeader = "Drive--M7Q_Base_Unit--Mfg";
constexpr std::string_view kVersionKeyword = "FileVersion";
constexpr std::string_view kModelKeyword = "DriveModel";
constexpr std::string_view kUnitsKeyword = "ActiveCMDUnits";
constexpr std::string_view kTorqueUnitsText = "Torque/Current";
constexpr std::string_view kVelocityUnitsText = "Velocity";
// The variant suffix of the model line: the serial set-up variant and the network variant.
constexpr std::string_view kSerialVariantText = "(-XA)";
constexpr std::string_view kNetworkVariantText = "(-XN)";
// What the file holds for an enumerated value without a choice (and for a model without a name):
// the text the drive's set-up tools have always written there.
constexpr std::string_view kNoChoiceText = "(null)";
constexpr const char* kLineEnd = "\r\n";

// Columns of a variable line: name, value, unit text. Longer texts are written whole.
constexpr size_t kNameColumn = 16;
constexpr size_t kValueColumn = 48;
constexpr size_t kUnitColumn = 16;
constexpr int kFixedPointDecimals = 6;

// Reading: the longest line, the longest name and value tokens, and how many variable lines a file
// may carry.
constexpr size_t kLongestLine = 255;
constexpr size_t kNameToken = 16;
constexpr size_t kValueToken = 48;
constexpr int kMostVariableLines = 150;
// A status code has two digits for the variable: a failing line from the 99th on is reported as
// line 99 ("at No.99 variable", read as "the 99th line or a later one"), so that a failure there
// is never mistaken for a finished file.
constexpr int kLastNamedLine = 99;

// The step that completes what several variables decide together.
constexpr std::string_view kEndStep = "END";

// Error numbers of parameter files.
constexpr int32_t kCantOpenFile = drive_status::kCannotOpenFile;
constexpr int32_t kWrongFileFormat = drive_status::kWrongFileFormat;
constexpr int32_t kTooManyLines = drive_status::kTooManyLines;

constexpr std::string_view kFeedbackDivisor = "FBDivisor";
constexpr std::string_view kEncoderLineCount = "EncOutPPR";
constexpr std::string_view kCommandSource = "CmdSrc";
// Logic versions from here on are told the firmware version text when a user file is narrowed.
constexpr int32_t kFirstFirmwareTextLogic = 3;


bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// ---- Numbers as text, independent of the process's locale ---------------------------------------

// The leading number of a text as the C library reads a number prefix; 0 when there is none. Read
// in the "C" locale, so that a decimal point is a point whatever locale the application set.
double LeadingNumber(std::string_view text) {
  return platform::LeadingNumberInCLocale(std::string(text));
}

std::string FixedPoint(double value) {
  std::array<char, 400> text{};  // the largest double has 309 digits before the point
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::fixed, kFixedPointDecimals);
  return ec == std::errc{} ? std::string(text.data(), end) : std::string(kNoChoiceText);
}

// The value truncated toward zero, as a whole number (a feedback divisor can exceed 2^31).
std::string WholeNumber(double value) {
  const double whole = std::trunc(value) + 0.0;  // + 0.0: no "-0"
  std::array<char, 400> text{};
  const auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), whole, std::chars_format::fixed, 0);
  return ec == std::errc{} ? std::string(text.data(), end) : std::string(kNoChoiceText);
}

void AppendPadded(std::string& out, std::string_view text, size_t column) {
  out += text;
  if (text.size() < column) out.append(column - text.size(), ' ');
}

// ---- Writing ------------------------------------------------------------------------------------

// The unit text of variables whose unit follows the command: the command source picks the volt or
// percent pair, the command units the velocity or torque/current text of it. None for a command
// source the drive does not have.
std::optional<int> CommandUnitIndex(int32_t commandSource, int32_t units) {
  const int torque = units == kUnitsTorque ? 1 : 0;
  if (commandSource == 0 || commandSource == 2) return torque;
  if (commandSource == 1) return 2 + torque;
  return std::nullopt;
}

void AppendVariableLine(std::string& out, std::string_view name, std::string_view value,
                        const char* unit) {
  AppendPadded(out, name, kNameColumn);
  out += " = ";
  AppendPadded(out, value, kValueColumn);
  out += ' ';
  AppendPadded(out, unit != nullptr ? std::string_view(unit) : kNoChoiceText, kUnitColumn);
  out += kLineEnd;
}

// ---- Reading ------------------------------------------------------------------------------------

// The file's lines, of at most 255 characters each without the line end. A longer line makes the
// file one of the wrong format as soon as its 256th character is read, so that no file keeps the
// reader reading.
class LineSource {
 public:
  explicit LineSource(FILE* file) : file_(file), lines_(file, kLongestLine) {}

  // The next line that holds something: empty lines, lines of white space and comment lines
  // (first non-blank character "#") are passed over.
  bool NextMeaningful(std::string& line) {
    LineReader::Result read = LineReader::Result::kLine;
    while ((read = lines_.Next(line)) == LineReader::Result::kLine) {
      const auto first = std::find_if_not(line.begin(), line.end(), IsBlank);
      if (first != line.end() && *first != '#') return true;
    }
    tooLong_ = read == LineReader::Result::kTooLong;
    return false;
  }

  // Why the lines stopped short of the file's end: it could not be read (a device error), or a
  // line was too long. None at the end of the file.
  std::optional<int32_t> Fault() const {
    if (std::ferror(file_) != 0) return kCantOpenFile;
    if (tooLong_) return kWrongFileFormat;
    return std::nullopt;
  }

 private:
  FILE* file_;
  LineReader lines_;
  bool tooLong_ = false;
};

// The first `count` white-space delimited tokens of a line (fewer when it has fewer).
std::vector<std::string_view> Tokens(std::string_view line, size_t count) {
  std::vector<std::string_view> tokens;
  size_t pos = 0;
  while (tokens.size() < count) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) break;
    const size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    tokens.push_back(line.substr(start, pos - start));
  }
  return tokens;
}

struct VariableLine {
  std::string_view name;
  std::string_view value;
};

// "name = value ...": the name ends at white space or after 16 characters, "=" follows with or
// without white space around it, the value ends at white space or after 48 characters, and the
// rest of the line is not read (the unit column is for people).
std::optional<VariableLine> ParseVariableLine(std::string_view line) {
  size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
  };
  const auto token = [&](size_t longest) {
    skipBlanks();
    const size_t start = pos;
    while (pos < line.size() && pos - start < longest && !IsBlank(line[pos])) ++pos;
    return line.substr(start, pos - start);
  };
  VariableLine parsed;
  parsed.name = token(kNameToken);
  if (parsed.name.empty()) return std::nullopt;
  skipBlanks();
  if (pos == line.size() || line[pos] != '=') return std::nullopt;
  ++pos;
  parsed.value = token(kValueToken);
  if (parsed.value.empty()) return std::nullopt;
  return parsed;
}

// A feedback divisor line whose value is 0: a number (the writer's whole number, or any form of
// it) that truncates to 0.
bool IsNoDivisor(std::string_view value) {
  const size_t digit = value.find_first_not_of("+-");
  if (digit > 1 || digit == std::string_view::npos) return false;
  const auto isDigit = [&](size_t at) { return at < value.size() && value[at] >= '0' && value[at] <= '9'; };
  if (!isDigit(digit) && !(value[digit] == '.' && isDigit(digit + 1))) return false;
  return std::trunc(LeadingNumber(value)) == 0.0;
}

// A status as the two digits of an error number; anything wider reads as a system error.
int32_t ErrorNumberOf(int32_t result) {
  return result >= 0 && result < 100 ? result : status::kSystemError;
}

}  // namespace

// ---- The routines -------------------------------------------------------------------------------

DriveConfiguration& ParameterFiles::Configuration() { return catalogue_.configuration(); }

int32_t ParameterFiles::ComposeFile(std::span<const VariableDefinition* const> records,
                                    FileKind kind, int32_t model, int32_t units, int32_t driveType,
                                    int32_t commandSource, int node, std::string& out) {
  ValueStrings strings(facts_);

  out += kind == FileKind::kManufacturer ? kManufacturerHeader : kUserHeader;
  out += ' ';
  out += kLineEnd;

  // Node 0 is the drive on the link; the version it is filed under is what its copy holds.
  int32_t version = 0;
  if (node == 0) {
    double logicVersion = 0.0;
    if (const int32_t r = offline_.GetOfflineValue("LogicVer", 0, logicVersion);
        r != status::kOk) {
      return r;
    }
    version = TruncToInt(logicVersion);
  } else {
    version = Configuration().Node(node).logicVersion;
  }
  out += kVersionKeyword;
  out += ' ';
  out += std::to_string(version);
  out += ' ';
  out += kLineEnd;

  out += kModelKeyword;
  out += ' ';
  out += strings.FileTextOfValue("Model", model, node).value_or(kNoChoiceText);
  out += ' ';
  if (driveType == kDriveTypeSerial) out += kSerialVariantText;
  if (driveType == kDriveTypeNetwork) out += kNetworkVariantText;
  out += kLineEnd;

  if (units != kUnitsTorque && units != kUnitsVelocity) return status::kWrongOpMode;
  out += kUnitsKeyword;
  out += ' ';
  out += units == kUnitsTorque ? kTorqueUnitsText : kVelocityUnitsText;
  out += kLineEnd;

  for (const VariableDefinition* record : records) {
    if (record == nullptr || record->name == nullptr) return status::kInvalidParameter;
    const std::string_view name = record->name;
    // The current limits' conversion follows the node's logic version, which reading the value
    // brings up to date; the other values are read once it is known that they are written.
    TextGet get{node, driveType, commandSource, units, std::nullopt};
    if (VariableDictionary::CurrentLimitEntryNamed(name) != nullptr) {
      double v = 0.0;
      if (const int32_t r = offline_.GetOfflineValue(name, node, v); r != status::kOk) {
        return r;
      }
      get.value = v;
    }
    // A conversion without a rule has no file form: the writer stops with "Wrong data type".
    const Conversion code = layouts_.ConversionOf(*record);
    const VariableEntry* entry = VariableDictionary::EntryOf(code);
    if (entry == nullptr) return status::kWrongDataType;
    if (const int32_t r = entry->getText(*this, {*record, FindConversion(code)->code, get}, out);
        r != status::kOk) {
      return r;
    }
  }
  return kWriteDone + static_cast<int32_t>(records.size());
}

int32_t ParameterFiles::AppendLine(const TextGetCall& call, TextForm form, int unitIndex,
                                   std::string& out) {
  const VariableDefinition& record = call.definition;
  const std::string_view name = record.name;
  const int node = call.get.node;
  double value = 0.0;
  if (call.get.value) {
    value = *call.get.value;
  } else if (const int32_t r = offline_.GetOfflineValue(name, node, value); r != status::kOk) {
    return r;
  }
  std::string text;
  switch (form) {
    case TextForm::kChoiceText:
      text = ValueStrings(facts_).FileTextOfValue(name, TruncToInt(value), node)
                 .value_or(kNoChoiceText);
      break;
    case TextForm::kWholeNumber: text = WholeNumber(value); break;
    case TextForm::kFixedPoint: text = FixedPoint(value); break;
  }
  AppendVariableLine(out, name, text, record.unitTexts[static_cast<size_t>(unitIndex)]);
  return status::kOk;
}

int32_t ParameterFiles::AppendCommandLine(const TextGetCall& call, std::string& out) {
  const std::optional<int> index = CommandUnitIndex(call.get.commandSource, call.get.units);
  if (!index) return status::kOk;
  return AppendLine(call, TextForm::kFixedPoint, *index, out);
}

bool ParameterFiles::IsFeedbackDivisor(const VariableDefinition& definition) {
  return definition.name != nullptr && definition.name == kFeedbackDivisor;
}

int32_t ParameterFiles::WriteFile(const std::string& path,
                                  std::span<const VariableDefinition* const> records, FileKind kind,
                                  int32_t model, int32_t units, int32_t driveType,
                                  int32_t commandSource, int node) {
  // The file is replaced as a whole: a writer that fails or is stopped leaves the old one.
  platform::FileReplacement file;
  if (!file.Open(path)) return kCantOpenFile;
  if (node < 0 || node >= kNodeCount) return status::kOutOfRange;
  std::string text;
  const int32_t result =
      ComposeFile(records, kind, model, units, driveType, commandSource, node, text);
  // A writer that stops leaves the file as it was: the new text never takes its place.
  if (result < kWriteDone) return result;
  if (!file.Commit(text)) return kCantOpenFile;
  return result;
}

int32_t ParameterFiles::ReadFile(const std::string& path, FileKind kind, bool takeVersion, int node,
                                 AppliedHeader& applied) {
  if (path.empty()) return kCantOpenFile;
  // Only a regular file: a FIFO or a device would keep the reader waiting or reading.
  platform::InputFile file = platform::OpenInputFile(path);
  if (!file) return kCantOpenFile;
  if (node < 0 || node >= kNodeCount) return status::kOutOfRange;
  DriveConfiguration& configuration = Configuration();
  NodeConfiguration& config = configuration.Node(node);
  LineSource lines(file.get());
  std::string line;

  // Line 1: the kind of file. A file that ends before it has no kind.
  if (!lines.NextMeaningful(line)) return lines.Fault().value_or(kWrongFileFormat);
  const std::string_view header =
      kind == FileKind::kManufacturer ? kManufacturerHeader : kUserHeader;
  if (const auto tokens = Tokens(line, 1); tokens.empty() || tokens[0] != header) {
    return kWrongFileFormat;
  }

  // Line 2: the logic version. A file that ends before it states none, and none is applied.
  if (!lines.NextMeaningful(line)) return lines.Fault().value_or(kWrongFileFormat);
  {
    const auto tokens = Tokens(line, 2);
    if (tokens.size() < 2 || tokens[0] != kVersionKeyword) return kWrongFileFormat;
    if (takeVersion) {
      // The version is the node's from now on, and the current limits take its layout.
      const int32_t version = TruncToInt(LeadingNumber(tokens[1]));
      config.logicVersion = version;
      LayoutPolicy::ApplyRegisterLayouts(layouts_, version);
      applied.version = version;
    } else {
      // A manufacturer file goes with whatever logic the node has.
      applied.version = 1;
    }
  }

  // Line 3: model and variant. Without it there is no model.
  if (!lines.NextMeaningful(line)) return lines.Fault().value_or(status::kWrongModel);
  {
    const auto tokens = Tokens(line, 3);
    if (tokens.size() < 2) return kWrongFileFormat;
    if (tokens.size() == 2) {
      config.driveType = kDriveTypeSerial;
    } else if (tokens[2] == kSerialVariantText) {
      config.driveType = kDriveTypeSerial;
    } else if (tokens[2] == kNetworkVariantText) {
      config.driveType = kDriveTypeNetwork;
    }
    if (tokens[0] != kModelKeyword) return kWrongFileFormat;
    const int32_t model = ValueStrings(facts_).ValueOfFileText("Model", tokens[1], node);
    if (model < 0) return status::kWrongModel;
    config.model = model;
    applied.model = model;
  }

  // Line 4: command units. A file that ends before it is taken in velocity units.
  int32_t units = kUnitsVelocity;
  if (!lines.NextMeaningful(line)) {
    if (const std::optional<int32_t> fault = lines.Fault()) return *fault;
  } else {
    const auto tokens = Tokens(line, 2);
    if (tokens.size() < 2 || tokens[0] != kUnitsKeyword) return kWrongFileFormat;
    if (tokens[1] == kTorqueUnitsText) {
      units = kUnitsTorque;
    } else if (tokens[1] == kVelocityUnitsText) {
      units = kUnitsVelocity;
    } else {
      return status::kWrongOpMode;
    }
  }
  if (const int32_t r = configuration.SetActiveUnits(node, units); r != status::kOk) return r;
  applied.units = units;
  // Nodes 1-6 offer the programmable encoder line count when their file carries it.
  if (node != 0) config.programmableOutput = 0;

  // The variables, applied as they are read.
  const int32_t model = config.model;
  int ordinal = 0;
  while (lines.NextMeaningful(line)) {
    if (++ordinal > kMostVariableLines) return kTooManyLines;
    const std::optional<VariableLine> parsed = ParseVariableLine(line);
    if (!parsed) return kWrongFileFormat;
    if (parsed->name == kEncoderLineCount && node != 0) config.programmableOutput = 1;
    // A feedback divisor of 0 is no divisor: what the factory defaults and a drive whose firmware
    // has none leave in the register, and what reading such a drive puts in the node's copy. The
    // writer files it as 0, but setting a divisor refuses 0; so the line is taken as that state
    // of the copy itself, and the file reads back into the values it was written from.
    if (parsed->name == kFeedbackDivisor && IsNoDivisor(parsed->value)) {
      if (RegisterEntry* entry = registers_.FindRegister(kFeedbackDivisor)) {
        entry->nodeValue[static_cast<size_t>(node)] = 0;
      }
      continue;
    }
    const int32_t r = PutNodeText(parsed->name, units, model, parsed->value, node);
    if (r != status::kOk) {
      return status::WithVariable(std::min(ordinal, kLastNamedLine), ErrorNumberOf(r));
    }
  }
  // A file that cannot be read to its end is not taken for a complete one.
  if (const std::optional<int32_t> fault = lines.Fault()) return *fault;
  file.reset();

  const int32_t r = PutNodeText(kEndStep, units, model, "", node);
  return r == status::kOk ? kReadDone : kEndStepFailed + ErrorNumberOf(r);
}

int32_t ParameterFiles::PutNodeText(std::string_view name, int32_t units, int32_t model,
                                    std::string_view text, int node) {
  if (node < 0 || node >= kNodeCount) return status::kInvalidParameter;
  const TextPut put{name, units, model, text, node};
  if (name == kEndStep) return PutEndStep(put);
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    return limit->putText(*this, limit->limit, put);
  }
  const VariableDefinition* definition = catalogue_.find(put.name);
  if (definition == nullptr) return status::kInvalidParameter;
  const Conversion code = layouts_.ConversionOf(*definition);
  const VariableEntry* entry = VariableDictionary::EntryOf(code);
  if (entry == nullptr) return status::kInvalidParameter;
  return entry->putText(*this, {*definition, code, FindConversion(code)->code, put});
}

// The pending command gain, offset and source become the PWM pair.
int32_t ParameterFiles::PutEndStep(const TextPut& put) {
  const PendingCommand& pending = pending_;
  int32_t plus = 0;
  int32_t minus = 0;
  if (const int32_t r = PWMPairFromCmd(pending.gain, pending.offset, TruncToInt(pending.source),
                                       put.units, put.model, plus, minus);
      r != status::kOk) {
    return r;
  }
  RegisterMap& registers = registers_;
  if (registers.SetNodeRaw("PWMMinus", minus, put.units, put.node) != status::kOk) {
    return status::kInvalidParameter;
  }
  if (registers.SetNodeRaw("PWMPlus", plus, put.units, put.node) != status::kOk) {
    return status::kInvalidParameter;
  }
  return status::kOk;
}

int32_t ParameterFiles::PutChoice(const TextPut& put, std::string_view choice) {
  const int32_t raw = ValueStrings(facts_).ValueOfFileText(put.name, choice, put.node);
  if (raw == kNotEnumerated) return status::kInvalidParameter;
  if (raw == kNoSuchEntry) return status::kOutOfRange;
  if (registers_.SetNodeRaw(put.name, raw, put.units, put.node) != status::kOk) {
    return status::kInvalidParameter;
  }
  if (put.name == kCommandSource) pending_.source = raw;
  return status::kOk;
}

int32_t ParameterFiles::PutScaled(const TextPut& put, Conversion code) {
  int32_t raw = 0;
  if (const int32_t r = scaling_.EngToRaw(code, put.units, put.model,
                                                  LeadingNumber(put.text), put.node, raw);
      r != status::kOk) {
    return r;
  }
  if (registers_.SetNodeRaw(put.name, raw, put.units, put.node) != status::kOk) {
    return status::kInvalidParameter;
  }
  return status::kOk;
}

// The current limits are percentages from logic 3 on and four steps before it.
int32_t ParameterFiles::PutCurrentLimit(const TextPut& put, CurrentLimit limit) {
  int32_t version = 0;
  if (put.node == 0) {
    double value = 0.0;
    if (online_.ReadVariableOnline("LogicVer", value) == status::kOk) {
      version = TruncToInt(value);
    }
  } else {
    version = Configuration().Node(put.node).logicVersion;
  }
  // The register is laid out for the same logic, so that its range is that of the form the
  // value is taken in (a step 0-3, or the percentage's raw byte).
  LayoutPolicy::ApplyRegisterLayout(layouts_, limit, version);
  if (!LayoutPolicy::OldCurrentLimits(version)) {
    return PutScaled(put, VariableLayouts::ConversionFor(limit, CurrentLimitLayout::kNew));
  }
  // A percentage such as 100.000000 names the step "100".
  return PutChoice(put, std::to_string(TruncToInt(LeadingNumber(put.text))));
}

std::vector<const VariableDefinition*> ParameterFiles::UserFileList(int node) {
  std::vector<const VariableDefinition*> list =
      catalogue_.select(Selection::kUserFileCandidates);
  if (node != 0) return list;
  // Node 0 is the drive on the link: only what its firmware knows, by the logic version its copy
  // holds (the version its file is written under).
  int32_t version = 0;
  if (registers_.GetNodeRaw("LogicVer", 0, version) != status::kOk) version = 0;
  const std::string firmware =
      version >= kFirstFirmwareTextLogic ? catalogue_.firmwareVersion : std::string();
  std::erase_if(list, [&](const VariableDefinition* definition) {
    return !IsSupportedByFirmware(definition->name, firmware, version);
  });
  return list;
}

std::vector<const VariableDefinition*> ParameterFiles::RecordsOfLoadedSet(
    std::span<const VariableDefinition* const> list, int32_t version) const {
  const VariableDefinition* gain = catalogue_.find("CmdGain");
  const VariableDefinition* offset = catalogue_.find("CmdOffset");
  std::vector<const VariableDefinition*> carried;
  for (const VariableDefinition* record : list) {
    if (record->minLogicVersion > version) continue;
    const Conversion code = layouts_.ConversionOf(*record);
    if (code == Conversion::kPwmMinus) {
      carried.push_back(gain);
    } else if (code == Conversion::kPwmPlus) {
      carried.push_back(offset);
    } else {
      carried.push_back(record);
    }
  }
  return carried;
}

std::vector<const VariableDefinition*> ParameterFiles::MfgFileList(int node) {
  std::vector<const VariableDefinition*> list = UserFileList(node);
  const std::vector<const VariableDefinition*> factory =
      catalogue_.select(Selection::kMfgFileSet);
  list.insert(list.end(), factory.begin(), factory.end());
  return list;
}

}  // namespace tamrix
