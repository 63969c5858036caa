// The enabling rules as data: for each group of variables that answer alike, the settings the
// rule looks at, the other facts of the node it looks at, and the rule itself, a small function
// that sees the node only through those. What the front end shows as the reason a variable is not
// used comes from the same row as the answer, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamrix {

// The settings the rules read, each by the variable that holds it.
enum class EnablingSetting : uint8_t {
  kOpMode,
  kSetupS21,
  kSetupS22,
  kCmdSrc,
  kFBSrc,
  kSelQRVParam,
  kPosCmdSrc,
  kFbType,
  kCommMode,
  kAuxFBType,
};
inline constexpr size_t kEnablingSettingCount = 10;

// The variable that holds a setting, spelt as in the catalogue ("SetupS2-1").
std::string_view EnablingSettingName(EnablingSetting setting);

// What a rule may look at besides settings, as bits of EnablingRule::facts.
enum EnablingFact : uint32_t {
  kEnablingFactVariant = 1,   // the drive variant: serial set-up or network
  kEnablingFactLogic = 2,     // whether the node runs logic 4 or above
  kEnablingFactFirmware = 4,  // the firmware version text last read from a drive
};

// The node as a rule sees it. Every read goes through here, so that what a rule reads can be
// watched.
class EnablingReader {
 public:
  virtual ~EnablingReader() = default;

  // Whether the node asked about is the drive on the link (node 0) rather than an offline copy.
  virtual bool Live() const = 0;
  // The drive variant (1 serial set-up, 2 network, anything else neither).
  virtual int32_t Variant() = 0;
  // A setting's raw register value; a failed read's status.
  virtual int32_t Raw(EnablingSetting setting, int32_t& raw) = 0;
  // A setting's value as the user sees it (composites decoded); a failed read's status.
  virtual int32_t Value(EnablingSetting setting, double& value) = 0;
  virtual bool IsLogic4() = 0;
  virtual const std::string& Firmware() = 0;
};

// A list of at most N entries, written as a braced list in a constant table.
template <typename T, size_t N>
class FixedList {
 public:
  constexpr FixedList() = default;
  constexpr FixedList(std::initializer_list<T> items) {
    if (items.size() > N) throw "more entries than the list holds";  // stops the compilation
    for (const T& item : items) items_[size_++] = item;
  }
  constexpr const T* begin() const { return items_.data(); }
  constexpr const T* end() const { return items_.data() + size_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T& operator[](size_t i) const { return items_[i]; }

 private:
  std::array<T, N> items_{};
  size_t size_ = 0;
};

// A rule's view of one question: the reads, where the first that fails ends the rule with its
// status, and the answer.
class EnablingQuery {
 public:
  EnablingQuery(EnablingReader& reader, int32_t& enabled) : reader_(reader), enabled_(enabled) {}

  bool Live() const { return reader_.Live(); }
  // The drive variant, asked once.
  bool Serial();
  bool Network();
  // False when the read fails; the rule then returns Failed().
  bool Raw(EnablingSetting setting, int32_t& raw) { return Ok(reader_.Raw(setting, raw)); }
  bool Value(EnablingSetting setting, double& value) { return Ok(reader_.Value(setting, value)); }
  bool IsLogic4() { return reader_.IsLogic4(); }
  const std::string& Firmware() { return reader_.Firmware(); }

  int32_t Failed() const { return failed_; }
  // Sets the answer; returns 1.
  int32_t Answer(int32_t enabled);

 private:
  int32_t Variant();
  bool Ok(int32_t status);

  EnablingReader& reader_;
  int32_t& enabled_;
  int32_t failed_ = 1;
  int32_t variant_ = 0;
  bool variantRead_ = false;
};

struct EnablingRule {
  FixedList<std::string_view, 12> variables;  // exact spellings
  // Every setting `decide` may read, in the order a user is shown them.
  FixedList<EnablingSetting, 4> settings;
  uint32_t facts;  // EnablingFact bits: every other fact `decide` may look at
  // The answer (kParamEnabled, kParamDisabled, kParamNotApplicable) through the query, whose
  // `enabled` holds kParamEnabled on entry and keeps it when a read fails; returns 1, a failed
  // read's status or the rule's own error.
  int32_t (*decide)(EnablingQuery& query);
};

// All the rules; a variable is in at most one row.
std::span<const EnablingRule> EnablingRules();

// The row naming `variable` (compared exactly), or null: no rule, the variable is always enabled.
const EnablingRule* FindEnablingRule(std::string_view variable);

// The settings of `variable`'s rule (compared exactly) by name, joined by ";" in the order of its
// row, with their number: none for a variable no rule covers. Nothing for a name that is not a
// catalogue variable spelt exactly.
struct DecidingSettings {
  std::string text;
  int32_t count = 0;
};
std::optional<DecidingSettings> DecidingSettingsOf(std::string_view variable);

}  // namespace tamrix
