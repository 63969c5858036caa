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

// Every variable's name, in the catalogue's order.
std::vector<std::string> CatalogueNames();
// The canonical name, or a UsageError for an unknown one (with the name it may have meant).
std::string CanonicalName(const std::string& name);
ShownValue ReadValue(const std::string& name, const Place& place);
// `text` is a number or, for an enumerated variable, one of its texts (any letter case).
void WriteValue(const std::string& name, const std::string& text, const Place& place);
// The text of an enumerated value, if the variable is enumerated and has one.
std::optional<std::string> ValueText(const std::string& name, double value);
// A value shown for people: its text, or the number and unit.
std::string Show(const ShownValue& shown);

}  // namespace tamrix_cli
