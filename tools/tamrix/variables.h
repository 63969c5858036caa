// Drive variables as people read and type them: numbers in engineering units, enumerated values
// as their texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamrix_cli {

struct ShownValue {
  double value = 0.0;
  std::optional<std::string> text;  // the value's text for an enumerated variable
  std::string unit;
};

// Where a value is read from and written to: the drive on the link, or a node's offline copy.
struct Place {
  bool offline = false;
  int32_t node = 0;
};

// A variable's properties on the current node (GetProp_Tamrix): its limits, default and unit.
struct Properties {
  bool known = false;  // false when the library gave none
  int32_t status = 0;  // GetProp_Tamrix's
  int32_t datatype = 0;
  double min = 0, max = 0, def = 0;
  std::string unit;
};

// One choice of an enumerated variable.
struct Choice {
  int32_t index = 0;
  int32_t value = 0;
  std::string text;
};

Properties PropertiesOf(const std::string& name);
// The properties of every name at once (GetProps_Tamrix), as PropertiesOf answers each in turn;
// the drive's registers they depend on are read once for all of them.
std::vector<Properties> PropertiesOfAll(const std::vector<std::string>& names);
// Whether an enumerated variable's texts stand for its values in its present conversion
// (`properties`, PropertiesOf): always for a raw value; the current limits are a four-step
// enumeration on old logic and a percentage on newer logic, where their texts do not apply.
bool TextsApply(const Properties& properties);
// The choices of an enumerated variable in its present conversion (`properties`, PropertiesOf),
// in index order; empty for any other.
std::vector<Choice> ChoicesOf(const std::string& name, const Properties& properties);
// The value `text` stands for: a number or, for an enumerated variable, one of its `choices`'
// texts (any letter case) or values. A UsageError for anything else.
double ParseValue(const std::string& name, const std::string& text,
                  const std::vector<Choice>& choices);

// Whether the drive uses each variable in its present configuration (GetParamEnabled_Tamrix on
// `node`): 1 enabled, 0 disabled, -1 not for the drive's variant; none when it cannot be told.
std::vector<std::optional<int32_t>> EnabledStates(const std::vector<std::string>& names,
                                                  int32_t node);

// Every variable's name, in the catalogue's order.
std::vector<std::string> CatalogueNames();
// The canonical names, each checked before any drive is opened.
std::vector<std::string> CanonicalNames(const std::vector<std::string>& names);
// The canonical name, or a UsageError for an unknown one (with the name it may have meant).
std::string CanonicalName(const std::string& name);
ShownValue ReadValue(const std::string& name, const Place& place);
// The drive's value of a variable that is an enumeration on every drive (OpMode, FaultCode), with
// its text: unlike ReadValue, without asking for its properties, which costs exchanges.
ShownValue ReadEnumeration(const std::string& name);
void WriteValue(const std::string& name, double value, const Place& place);
// The text of an enumerated value, if the variable is enumerated and has one.
std::optional<std::string> ValueText(const std::string& name, double value);
// A value shown for people: its text, or the number and unit.
std::string Show(const ShownValue& shown);

}  // namespace tamrix_cli
