// The enabling rules' table: each row's declared settings and facts are exactly what its rule
// looks at, over every combination of the values that matter to the rules, and the export hands
// out those declared settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tamrix.h"
#include "tamrix/catalogue/enabling_rules.h"
#include "tamrix/catalogue/parameter_availability.h"

namespace tamrix {
// Settings by name in a failure's message.
void PrintTo(EnablingSetting setting, std::ostream* os) { *os << EnablingSettingName(setting); }
}  // namespace tamrix

namespace {

using tamrix::EnablingQuery;
using tamrix::EnablingReader;
using tamrix::EnablingRule;
using tamrix::EnablingSetting;
using tamrix::kEnablingSettingCount;

constexpr int32_t kReadFailed = 77;  // a status no rule makes up itself

// The values of each setting the rules tell apart, with one beside them that none names.
const std::array<std::vector<double>, kEnablingSettingCount>& SettingValues() {
  static const std::array<std::vector<double>, kEnablingSettingCount> values = {{
      {0, 1, 2, 3, 4},  // OpMode: torque, velocity, chosen by S2-1, position
      {0, 1},           // SetupS2-1
      {0, 1},           // SetupS2-2
      {0, 1, 2},        // CmdSrc: analog, PWM, command variable
      {0, 1, 2},        // FBSrc: base unit, option card
      {0, 1, 2},        // SelQRVParam
      {0, 1},           // PosCmdSrc
      {15, 3},          // FbType: the QRV device, another
      {0, 1, 2},        // CommMode: by S2-2, the QRV device, another
      {0, 4, 6},        // AuxFBType: EnDat 2.1, Mitutoyo
  }};
  return values;
}

const int32_t kVariants[] = {1, 2, 0};
const char* const kFirmwares[] = {"", "3.", "3.2A", "102.0A", "105.0A"};

// One state of a node, and what a rule looked at while it answered from it.
struct State {
  std::array<double, kEnablingSettingCount> settings{};
  int32_t variant = 1;
  bool live = true;
  bool logic4 = false;
  std::string firmware;
  std::optional<EnablingSetting> failing;  // the read of this setting fails
};

class RecordingReader final : public EnablingReader {
 public:
  explicit RecordingReader(const State& state) : state_(state) {}

  std::set<EnablingSetting> read;
  uint32_t facts = 0;

  bool Live() const override { return state_.live; }
  int32_t Variant() override {
    facts |= tamrix::kEnablingFactVariant;
    return state_.variant;
  }
  int32_t Raw(EnablingSetting setting, int32_t& raw) override {
    double value = 0.0;
    const int32_t result = Value(setting, value);
    if (result == 1) raw = static_cast<int32_t>(value);
    return result;
  }
  int32_t Value(EnablingSetting setting, double& value) override {
    read.insert(setting);
    if (state_.failing == setting) return kReadFailed;
    value = state_.settings[static_cast<size_t>(setting)];
    return 1;
  }
  bool IsLogic4() override {
    facts |= tamrix::kEnablingFactLogic;
    return state_.logic4;
  }
  const std::string& Firmware() override {
    facts |= tamrix::kEnablingFactFirmware;
    return state_.firmware;
  }

 private:
  const State& state_;
};

struct Outcome {
  int32_t status;
  int32_t enabled;
  bool operator==(const Outcome&) const = default;
};

Outcome Decide(const EnablingRule& rule, RecordingReader& reader) {
  int32_t enabled = tamrix::kParamEnabled;
  EnablingQuery query(reader, enabled);
  const int32_t status = rule.decide(query);
  return {status, enabled};
}

std::string Name(EnablingSetting setting) {
  return std::string(tamrix::EnablingSettingName(setting));
}

// Calls `visit` with every state that varies the rule's declared settings over their values, the
// node's facts, and a failure of each declared setting's read in turn. The settings a rule does
// not declare keep their value number `undeclared`.
template <typename Visit>
void ForEveryState(const EnablingRule& rule, size_t undeclared, Visit visit) {
  State state;
  for (size_t s = 0; s < kEnablingSettingCount; ++s) {
    const auto& values = SettingValues()[s];
    state.settings[s] = values[undeclared % values.size()];
  }
  std::vector<size_t> radix;
  for (const EnablingSetting setting : rule.settings) {
    radix.push_back(SettingValues()[static_cast<size_t>(setting)].size());
  }
  radix.push_back(std::size(kVariants));
  radix.push_back(2);  // live or offline
  radix.push_back(2);  // logic 4 or older
  radix.push_back(std::size(kFirmwares));
  radix.push_back(rule.settings.size() + 1);  // no failure, or which read fails
  std::vector<size_t> digit(radix.size(), 0);
  while (true) {
    size_t d = 0;
    for (const EnablingSetting setting : rule.settings) {
      state.settings[static_cast<size_t>(setting)] =
          SettingValues()[static_cast<size_t>(setting)][digit[d++]];
    }
    state.variant = kVariants[digit[d++]];
    state.live = digit[d++] == 0;
    state.logic4 = digit[d++] == 0;
    state.firmware = kFirmwares[digit[d++]];
    const size_t failing = digit[d++];
    state.failing = failing == 0 ? std::nullopt : std::optional(rule.settings[failing - 1]);
    visit(state);
    size_t i = 0;
    while (i < digit.size() && ++digit[i] == radix[i]) digit[i++] = 0;
    if (i == digit.size()) return;
  }
}

std::string RowName(const EnablingRule& rule) { return std::string(rule.variables[0]); }

TEST(EnablingRulesTest, EachRuleReadsOnlyWhatItsRowDeclares) {
  for (const EnablingRule& rule : tamrix::EnablingRules()) {
    const std::set<EnablingSetting> declared(rule.settings.begin(), rule.settings.end());
    std::set<EnablingSetting> everRead;
    uint32_t everUsed = 0;
    size_t failuresNotPassedOn = 0;
    ForEveryState(rule, 0, [&](const State& state) {
      RecordingReader reader(state);
      const Outcome outcome = Decide(rule, reader);
      everRead.insert(reader.read.begin(), reader.read.end());
      everUsed |= reader.facts;
      // A failed read ends the rule with its status and the answer left enabled.
      if (state.failing && reader.read.contains(*state.failing) &&
          !(outcome == Outcome{kReadFailed, tamrix::kParamEnabled})) {
        ++failuresNotPassedOn;
      }
    });
    // What the rule looked at in any state is what its row declares: nothing more, and nothing
    // declared that it never looks at.
    EXPECT_EQ(everRead, declared) << RowName(rule);
    EXPECT_EQ(everUsed, rule.facts) << RowName(rule);
    EXPECT_EQ(failuresNotPassedOn, 0u) << RowName(rule);
  }
}

TEST(EnablingRulesTest, UndeclaredSettingsChangeNoAnswer) {
  for (const EnablingRule& rule : tamrix::EnablingRules()) {
    std::vector<Outcome> first;
    ForEveryState(rule, 0, [&](const State& state) {
      RecordingReader reader(state);
      first.push_back(Decide(rule, reader));
    });
    size_t n = 0, changed = 0;
    ForEveryState(rule, 1, [&](const State& state) {
      RecordingReader reader(state);
      if (!(Decide(rule, reader) == first[n++])) ++changed;
    });
    EXPECT_EQ(changed, 0u) << RowName(rule);
  }
}

// Each declared setting decides: somewhere, changing it alone changes the answer. So what a user
// is shown as the reason a variable is not used is never a setting that could not matter.
TEST(EnablingRulesTest, EveryDeclaredSettingCanChangeTheAnswer) {
  for (const EnablingRule& rule : tamrix::EnablingRules()) {
    for (const EnablingSetting setting : rule.settings) {
      bool decides = false;
      ForEveryState(rule, 0, [&](const State& state) {
        if (decides || state.failing) return;
        RecordingReader reader(state);
        const Outcome outcome = Decide(rule, reader);
        for (const double value : SettingValues()[static_cast<size_t>(setting)]) {
          State changed = state;
          changed.settings[static_cast<size_t>(setting)] = value;
          RecordingReader other(changed);
          decides = decides || !(Decide(rule, other) == outcome);
        }
      });
      EXPECT_TRUE(decides) << RowName(rule) << ": " << Name(setting);
    }
  }
}

TEST(EnablingRulesTest, RowsNameCatalogueVariablesOnce) {
  std::map<std::string, std::string> rowOf;
  for (const EnablingRule& rule : tamrix::EnablingRules()) {
    EXPECT_FALSE(rule.variables.empty());
    for (const std::string_view variable : rule.variables) {
      EXPECT_NE(tamrix::FindVersionSupportRow(variable), nullptr) << variable;
      EXPECT_TRUE(rowOf.emplace(variable, RowName(rule)).second) << variable << " in two rows";
      EXPECT_EQ(tamrix::FindEnablingRule(variable), &rule) << variable;
    }
    for (const EnablingSetting setting : rule.settings) {
      EXPECT_NE(tamrix::FindVersionSupportRow(tamrix::EnablingSettingName(setting)), nullptr)
          << Name(setting);
    }
  }
  EXPECT_EQ(tamrix::FindEnablingRule("kvp"), nullptr);  // exact spelling only
  EXPECT_EQ(tamrix::FindEnablingRule("KP"), nullptr);
}

// ---- The export ---------------------------------------------------------------------------------

struct SettingsAnswer {
  int32_t status;
  std::string text;
  int32_t count;
};

SettingsAnswer AskSettings(const char* name, size_t size = TAMRIX_ENABLING_SETTINGS_SIZE) {
  std::vector<char> buffer(size + 1, '#');  // one byte past the size, to see nothing lands there
  int32_t count = -5;
  const int32_t status =
      GetEnablingSettings_Tamrix(name, buffer.data(), static_cast<int32_t>(size), &count);
  EXPECT_EQ(buffer[size], '#') << "written past the size";
  const bool untouched = std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == '#'; });
  if (status != 1) {
    EXPECT_TRUE(untouched) << name;
    EXPECT_EQ(count, -5) << name;
    return {status, "", count};
  }
  return {status, std::string(buffer.data()), count};
}

TEST(EnablingSettingsExportTest, GivesTheRowsSettingsInTheirOrder) {
  struct {
    const char* name;
    const char* text;
    int32_t count;
  } const cases[] = {
      {"KVP", "OpMode;SelQRVParam;SetupS2-1;FBSrc", 4},
      {"SelQRVParam", "FbType;CommMode;SetupS2-2;FBSrc", 4},
      {"ILmtMinus", "SelQRVParam;FBSrc", 2},
      {"Command", "CmdSrc", 1},
      {"GearOut", "OpMode", 1},
      {"CmdInNullEnb", "", 0},  // decided by the drive variant alone
      {"VerLW", "", 0},         // never enabled
      {"CmdGain", "", 0},       // no rule: always enabled
  };
  for (const auto& c : cases) {
    const SettingsAnswer answer = AskSettings(c.name);
    EXPECT_EQ(answer.status, 1) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
    EXPECT_EQ(answer.count, c.count) << c.name;
  }
}

TEST(EnablingSettingsExportTest, EveryVariableAnswersItsRowAndFitsTheStatedSize) {
  for (const tamrix::VersionSupportRow& row : tamrix::VersionSupportTable()) {
    if (row.name == nullptr) continue;
    const SettingsAnswer answer = AskSettings(row.name);
    ASSERT_EQ(answer.status, 1) << row.name;
    std::string expected;
    int32_t count = 0;
    if (const EnablingRule* rule = tamrix::FindEnablingRule(row.name)) {
      for (const EnablingSetting setting : rule->settings) {
        expected += (count++ > 0 ? ";" : "") + Name(setting);
      }
    }
    EXPECT_EQ(answer.text, expected) << row.name;
    EXPECT_EQ(answer.count, count) << row.name;
  }
}

TEST(EnablingSettingsExportTest, BadArgumentsAreRefusedAndWriteNothing) {
  const std::string overlong(100000, 'K');
  EXPECT_EQ(AskSettings(nullptr).status, 8);
  EXPECT_EQ(AskSettings("").status, 8);
  EXPECT_EQ(AskSettings("kvp").status, 8);  // names are spelt exactly
  EXPECT_EQ(AskSettings("NoSuchVariable").status, 8);
  EXPECT_EQ(AskSettings(overlong.c_str()).status, 8);
  // "Command" answers "CmdSrc": 7 bytes with the terminator.
  EXPECT_EQ(AskSettings("Command", 6).status, 8);
  EXPECT_EQ(AskSettings("Command", 7).text, "CmdSrc");
  EXPECT_EQ(AskSettings("Command", 0).status, 8);
  EXPECT_EQ(AskSettings("CmdGain", 1).status, 1);  // an empty answer needs only the terminator

  char buffer[TAMRIX_ENABLING_SETTINGS_SIZE];
  EXPECT_EQ(GetEnablingSettings_Tamrix("KVP", nullptr, sizeof buffer, nullptr), 8);
  EXPECT_EQ(GetEnablingSettings_Tamrix("KVP", buffer, -1, nullptr), 8);
  EXPECT_EQ(GetEnablingSettings_Tamrix("KVP", buffer, INT32_MIN, nullptr), 8);
  // The count is optional.
  EXPECT_EQ(GetEnablingSettings_Tamrix("KVI", buffer, sizeof buffer, nullptr), 1);
  EXPECT_STREQ(buffer, "OpMode;SetupS2-1");
}

}  // namespace
