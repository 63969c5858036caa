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

std::optional<std::string> ValueText(const std::string& name, double value) {
  if (!IsEnumerated(name)) return std::nullopt;
  char text[kValueTextBuffer] = {};
  if (!GetValStr_Tamrix(name.c_str(), static_cast<int32_t>(value), text)) return std::nullopt;
  return std::string(text);
}

ShownValue ReadValue(const std::string& name, const Place& place) {
  ShownValue shown;
  const int32_t status = place.offline ? GetVariable_Tamrix(name.c_str(), &shown.value)
                                       : GetVariableOnline_Tamrix(name.c_str(), &shown.value);
  Check(status, "reading " + name);
  shown.text = ValueText(name, shown.value);
  int32_t datatype = 0;
  double min = 0, max = 0, def = 0;
  char unit[TAMRIX_UNIT_SIZE] = {};
  if (GetProp_Tamrix(name.c_str(), &datatype, &min, &max, &def, unit) == TAMRIX_OK) {
    std::string text = unit;
    const size_t first = text.find_first_not_of(" \t");
    shown.unit = first == std::string::npos ? "" : text.substr(first);
  }
  return shown;
}

void WriteValue(const std::string& name, const std::string& text, const Place& place) {
  std::optional<double> value = ParseNumber(text);
  if (!value && IsEnumerated(name)) {
    char choice[kValueTextBuffer] = {};
    for (int32_t index = 0; index < kMostChoices; ++index) {
      if (!GetIdxStr_Tamrix(name.c_str(), index, choice)) continue;
      if (strcasecmp(choice, text.c_str()) == 0) {
        value = GetIdxVal_Tamrix(name.c_str(), index, nullptr);
        break;
      }
    }
  }
  if (!value) {
    throw UsageError("\"" + text + "\" is not a value of " + name +
                     (IsEnumerated(name) ? " (tamrix describe shows its choices)" : ""));
  }
  const int32_t status = place.offline ? PutVariable_Tamrix(name.c_str(), *value)
                                       : PutVariableOnline_Tamrix(name.c_str(), *value);
  Check(status, "writing " + name);
}

std::string Show(const ShownValue& shown) {
  if (shown.text) return *shown.text;
  return shown.unit.empty() ? FormatNumber(shown.value)
                            : FormatNumber(shown.value) + " " + shown.unit;
}

}  // namespace tamrix_cli
