// What a variable is: its unit, range, default, choices and flags, and whether the drive uses it
// in its present configuration, with the settings that decide it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <tamrix.h>

#include "commands.h"
#include "enabling.h"
#include "output.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

// The settings whose values decide the library's enabling rule for a variable, to show a user why
// it is disabled; besides these, the rules look at the drive's variant (serial set-up or network).
std::vector<std::string> SettingsDeciding(const std::string& name) {
  char text[TAMRIX_ENABLING_SETTINGS_SIZE];
  std::vector<std::string> settings;
  if (GetEnablingSettings_Tamrix(name.c_str(), text, sizeof text, nullptr) != TAMRIX_OK) {
    return settings;
  }
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = std::min(rest.find(';'), rest.size());
    settings.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return settings;
}

}  // namespace

Enabling EnablingOf(const std::string& name, std::optional<int32_t> state, const Place& place) {
  Enabling enabling;
  enabling.state = state;
  if (enabling.state == 1) return enabling;
  if (enabling.state == -1) {
    enabling.reason = "not applicable to this drive variant";
    return enabling;
  }
  for (const std::string& setting : SettingsDeciding(name)) {
    std::string shown = "?";
    try {
      const ShownValue value = ReadValue(setting, place);
      shown = Show(value);
      enabling.settings[setting] = value.value;
    } catch (const CommandError&) {
      enabling.settings[setting] = nullptr;
    }
    enabling.reason += (enabling.reason.empty() ? "" : ", ") + setting + " = " + shown;
  }
  if (enabling.state == 0) {
    enabling.reason = enabling.reason.empty() ? "not used by the drive"
                                              : "not used with " + enabling.reason;
  }
  return enabling;
}

namespace {

std::string Flags(bool readOnly, bool user, bool userNv, bool mfgNv, bool live) {
  std::string flags = readOnly ? "read-only" : "read-write";
  if (user) flags += ", user set";
  if (userNv) flags += ", user NV";
  if (mfgNv) flags += ", manufacturer NV";
  return flags + (live ? ", live reading" : ", setting");
}

std::string EnabledText(const nlohmann::json& described) {
  const nlohmann::json& enabled = described["enabled"];
  const std::string state = enabled.is_null() ? "unknown"
                            : enabled == 1    ? "yes"
                            : enabled == 0    ? "no"
                                              : "n/a";
  const std::string reason = described["reason"];
  return reason.empty() ? state : state + ": " + reason;
}

}  // namespace

json DescribeVariables(const std::vector<std::string>& canonical, const Place& place) {
  const std::vector<std::optional<int32_t>> states =
      EnabledStates(canonical, place.offline ? place.node : 0);
  const std::vector<Properties> allProperties = PropertiesOfAll(canonical);
  json described = json::object();
  for (size_t n = 0; n < canonical.size(); ++n) {
    const std::string& name = canonical[n];
    bool readOnly = false, user = false, userNv = false, mfgNv = false;
    ReadOnly_Tamrix(name.c_str(), &readOnly);
    ForUser_Tamrix(name.c_str(), &user);
    UserNVPara_Tamrix(name.c_str(), &userNv);
    MfgNVPara_Tamrix(name.c_str(), &mfgNv);
    int32_t dynamic = 0;
    GetParamStaticOrDynamic_Tamrix(name.c_str(), &dynamic);
    const Properties& properties = allProperties[n];
    const std::vector<Choice> choices = ChoicesOf(name, properties);
    const Enabling enabling = EnablingOf(name, states[n], place);

    json choiceList = json::array();
    for (const Choice& choice : choices) {
      choiceList.push_back({{"index", choice.index}, {"value", choice.value}, {"text", choice.text}});
    }
    const std::optional<std::string> defaultText = ValueText(name, properties.def);
    described[name] = {{"unit", properties.unit},
                       {"min", properties.min},
                       {"max", properties.max},
                       {"default", properties.def},
                       {"defaultText", defaultText ? json(*defaultText) : json(nullptr)},
                       {"choices", choiceList},
                       {"readOnly", readOnly},
                       {"userSet", user},
                       {"userNV", userNv},
                       {"mfgNV", mfgNv},
                       {"live", dynamic == 1},
                       {"enabled", enabling.state ? json(*enabling.state) : json(nullptr)},
                       {"reason", enabling.reason},
                       {"settings", enabling.settings}};
  }
  return described;
}

void Describe(const ConnectionOptions& connection, const Place& place,
              const std::vector<std::string>& names, const Output& out) {
  const std::vector<std::string> canonical = CanonicalNames(names);
  std::optional<DriveSession> session;
  OpenPlace(session, connection, place);
  const json described = DescribeVariables(canonical, place);
  if (out.json) {
    PrintJson(described);
    return;
  }
  for (size_t n = 0; n < canonical.size(); ++n) {
    const std::string& name = canonical[n];
    const json& d = described[name];
    const std::string unit = d["unit"];
    const json& choices = d["choices"];
    if (n > 0) std::printf("\n");
    std::printf("%s\n", name.c_str());
    Table table({"", ""});
    table.Add({"unit", unit.empty() ? "-" : unit});
    if (choices.empty()) {
      table.Add({"range", FormatNumber(d["min"].get<double>()) + " to " +
                              FormatNumber(d["max"].get<double>())});
    }
    table.Add({"default", d["defaultText"].is_string() ? d["defaultText"].get<std::string>()
                                                       : FormatNumber(d["default"].get<double>())});
    table.Add({"flags", Flags(d["readOnly"], d["userSet"], d["userNV"], d["mfgNV"], d["live"])});
    table.Add({"enabled", EnabledText(d)});
    for (size_t i = 0; i < choices.size(); ++i) {
      table.Add({i == 0 ? "choices" : "",
                 std::to_string(choices[i]["index"].get<int32_t>()) + ": " +
                     std::to_string(choices[i]["value"].get<int32_t>()) + " " +
                     choices[i]["text"].get<std::string>()});
    }
    table.PrintRows();
  }
}

}  // namespace tamrix_cli
