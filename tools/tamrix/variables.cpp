#include "variables.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include <tamrix.h>

#include "drive_session.h"
#include "output.h"
#include "suggestions.h"

namespace tamrix_cli {
namespace {

constexpr size_t kValueTextBuffer = TAMRIX_COMBINED_FAULTS_SIZE;  // the longest value text
constexpr int32_t kMostChoices = 256;
// GetProp_Tamrix's data types (the conversion codes) of raw values: a two-state value and an
// enumerated one.
constexpr int32_t kRawTwoState = 0;
constexpr int32_t kRawEnumerated = 1;

bool IsEnumerated(const std::string& name) {
  return GetValIdx_Tamrix(name.c_str(), 0, nullptr) != -1;
}

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}


}  // namespace

std::vector<std::string> CatalogueNames() {
  std::vector<std::string> names;
  for (int32_t position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    if (GetVarName_Tamrix(position, name)) names.emplace_back(name);
  }
  return names;
}

std::string CanonicalName(const std::string& name) {
  char canonical[TAMRIX_NAME_SIZE] = {};
  if (!GetStdVarName_Tamrix(name.c_str(), canonical)) {
    const std::string suggestion = DidYouMean(name, CatalogueNames());
    throw UsageError("unknown variable \"" + name + "\"" +
                     (suggestion.empty() ? " (tamrix list shows them all)" : suggestion));
  }
  return canonical;
}

std::vector<std::optional<int32_t>> EnabledStates(const std::vector<std::string>& names,
                                                  int32_t node) {
  // One query for every name reads each register the rules need once; when it fails, the names
  // are asked one by one to tell which of them can be answered.
  std::vector<const char*> texts;
  for (const auto& name : names) texts.push_back(name.c_str());
  std::vector<int32_t> flags(names.size(), 0);
  std::vector<std::optional<int32_t>> states(names.size());
  if (GetParamsEnabled_Tamrix(texts.data(), static_cast<int32_t>(texts.size()), node,
                              flags.data()) == TAMRIX_OK) {
    for (size_t i = 0; i < names.size(); ++i) states[i] = flags[i];
    return states;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    int32_t state = 0;
    if (GetParamEnabled_Tamrix(texts[i], node, &state) == TAMRIX_OK) states[i] = state;
  }
  return states;
}

std::vector<std::string> CanonicalNames(const std::vector<std::string>& names) {
  std::vector<std::string> canonical;
  for (const auto& given : names) canonical.push_back(CanonicalName(given));
  return canonical;
}

std::optional<std::string> ValueText(const std::string& name, double value) {
  if (!IsEnumerated(name)) return std::nullopt;
  char text[kValueTextBuffer] = {};
  if (!GetValStr_Tamrix(name.c_str(), static_cast<int32_t>(value), text)) return std::nullopt;
  return std::string(text);
}

namespace {

Properties Answered(int32_t status, const char* unit) {
  Properties properties;
  properties.status = status;
  // 99 means no unit text; the numbers are written all the same.
  properties.known = status == TAMRIX_OK || status == TAMRIX_ERR_SYSTEM;
  const std::string text = unit;
  const size_t first = text.find_first_not_of(" \t");
  properties.unit = first == std::string::npos ? "" : text.substr(first);
  return properties;
}

}  // namespace

Properties PropertiesOf(const std::string& name) {
  char unit[TAMRIX_UNIT_SIZE] = {};
  Properties answer;
  const int32_t status =
      GetProp_Tamrix(name.c_str(), &answer.datatype, &answer.min, &answer.max, &answer.def, unit);
  Properties properties = Answered(status, unit);
  properties.datatype = answer.datatype;
  properties.min = answer.min;
  properties.max = answer.max;
  properties.def = answer.def;
  return properties;
}

std::vector<Properties> PropertiesOfAll(const std::vector<std::string>& names) {
  const size_t count = names.size();
  std::vector<const char*> texts;
  for (const auto& name : names) texts.push_back(name.c_str());
  // A status left unwritten (the library failed inside the batch) counts as no properties.
  std::vector<int32_t> datatypes(count, 0), statuses(count, -1);
  std::vector<double> mins(count, 0), maxs(count, 0), defs(count, 0);
  std::vector<char> units(count * TAMRIX_UNIT_SIZE, '\0');
  (void)GetProps_Tamrix(texts.data(), static_cast<int32_t>(count), datatypes.data(), mins.data(),
                        maxs.data(), defs.data(), units.data(), TAMRIX_UNIT_SIZE, statuses.data());
  std::vector<Properties> all;
  for (size_t i = 0; i < count; ++i) {
    Properties properties = Answered(statuses[i], &units[i * TAMRIX_UNIT_SIZE]);
    properties.datatype = datatypes[i];
    properties.min = mins[i];
    properties.max = maxs[i];
    properties.def = defs[i];
    all.push_back(std::move(properties));
  }
  return all;
}

bool TextsApply(const Properties& properties) {
  return !properties.known || properties.datatype == kRawTwoState ||
         properties.datatype == kRawEnumerated;
}

std::vector<Choice> ChoicesOf(const std::string& name, const Properties& properties) {
  std::vector<Choice> choices;
  if (!IsEnumerated(name) || !TextsApply(properties)) return choices;
  for (int32_t index = 0; index < kMostChoices; ++index) {
    char text[kValueTextBuffer] = {};
    if (!GetIdxStr_Tamrix(name.c_str(), index, text)) continue;
    choices.push_back({index, GetIdxVal_Tamrix(name.c_str(), index, nullptr), text});
  }
  return choices;
}

ShownValue ReadValue(const std::string& name, const Place& place) {
  ShownValue shown;
  const int32_t status = place.offline ? GetVariable_Tamrix(name.c_str(), &shown.value)
                                       : GetVariableOnline_Tamrix(name.c_str(), &shown.value);
  Check(status, "reading " + name);
  shown.text = ValueText(name, shown.value);
  // A value shown as its text has no unit to show, unless the texts do not apply in the present
  // conversion. A drive that stops answering there has not shown the value in its unit: that is
  // a failure, not a value without a unit.
  const Properties properties = PropertiesOf(name);
  if (IsLinkFailure(properties.status)) {
    throw StatusError(properties.status, "reading the unit of " + name);
  }
  if (!TextsApply(properties)) shown.text.reset();
  if (!shown.text) shown.unit = properties.unit;
  return shown;
}

ShownValue ReadEnumeration(const std::string& name) {
  ShownValue shown;
  Check(GetVariableOnline_Tamrix(name.c_str(), &shown.value), "reading " + name);
  shown.text = ValueText(name, shown.value);
  return shown;
}

double ParseValue(const std::string& name, const std::string& text,
                  const std::vector<Choice>& choices) {
  const std::optional<double> number = ParseNumber(text);
  // A text names a choice before a number is taken as a value: DPoles "6" is six poles.
  for (const Choice& choice : choices) {
    if (strcasecmp(choice.text.c_str(), text.c_str()) == 0) return choice.value;
  }
  for (const Choice& choice : choices) {
    if (number && *number == choice.value) return *number;
  }
  if (number && choices.empty()) return *number;
  std::string listed;
  for (size_t i = 0; i < choices.size() && i < 8; ++i) {
    listed += (i == 0 ? "" : ", ") + choices[i].text;
  }
  if (choices.size() > 8) listed += ", ...";
  throw UsageError("\"" + text + "\" is not a value of " + name +
                   (choices.empty() ? "" : " (choices: " + listed + "; tamrix describe " + name +
                                               " shows them all)"));
}

void WriteValue(const std::string& name, double value, const Place& place) {
  const int32_t status = place.offline ? PutVariable_Tamrix(name.c_str(), value)
                                       : PutVariableOnline_Tamrix(name.c_str(), value);
  Check(status, "writing " + name);
}

std::string Show(const ShownValue& shown) {
  if (shown.text) return *shown.text;
  return shown.unit.empty() ? FormatNumber(shown.value)
                            : FormatNumber(shown.value) + " " + shown.unit;
}

}  // namespace tamrix_cli
