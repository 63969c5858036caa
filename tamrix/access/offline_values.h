// Each node's offline copy in the values a user works with: engineering units, enumeration values,
// composite values; the properties of each variable (data type, limits, default, unit text); and
// the per-model default tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tamrix/access/conversion.h"
#include "tamrix/access/variable_dictionary.h"
#include "tamrix/access/variable_layouts.h"
#include "tamrix/catalogue/default_tables.h"

namespace tamrix {

class DriveLink;
class OnlineAccess;
class RegisterMap;
class UnitScaling;
class VariableAccess;
class VariableCatalogue;
class DriveConfiguration;

struct VariableProperties {
  Conversion datatype = Conversion::kRaw;  // the conversion the value follows
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;
};

class OfflineValues {
 public:
  OfflineValues(DriveLink& link, RegisterMap& registers, VariableCatalogue& catalogue,
                VariableLayouts& layouts, UnitScaling& scaling, VariableAccess& variables,
                OnlineAccess& online)
      : link_(link), registers_(registers), catalogue_(catalogue), layouts_(layouts),
        scaling_(scaling), variables_(variables), online_(online) {}

  // The offline value of a variable on node 0-6. Status 8 unknown, 21 no offline meaning, or the
  // conversion's status.
  int32_t GetOfflineValue(std::string_view name, int node, double& value);
  // Stores a value in the node's offline copy, range-checked. Status 8, 21, 22, 23 or the
  // conversion's status.
  int32_t PutOfflineValue(std::string_view name, double value, int node);
  int32_t GetProperties(std::string_view name, int node, VariableProperties& properties);
  // The unit text for the node; none when the variable is unknown or its command source cannot be
  // read.
  std::optional<std::string> UnitTextFor(std::string_view name, int node);
  // Whether the node's logic version is 4 or above (node 0: read from the drive; a failed read
  // gives false).
  bool IsLogic4(int node);
  // The default table of `set` for the node's link and logic, and its model column (0-7).
  // Status 1; the link type when it is neither 1 nor 2; 9 for a model without a column.
  int32_t SelectDefaultTable(DefaultSet set, int node, const DefaultTable*& table, int& column);

 private:
  friend class VariableDictionary;

  PropertyScale ScaleOf(int node);
  int32_t CurrentLimitProperties(CurrentLimit limit, std::string_view name,
                                 const PropertyScale& scale, VariableProperties& p);
  int32_t LeaveRetiredCommandSource();
  int32_t ReadCommandScaling(int node, CommandScaling& command);
  int32_t CommandPairProperties(Conversion code, const CommandScaling& command,
                                const PropertyScale& scale, VariableProperties& p);
  int32_t ConvertedRange(Conversion code, std::string_view entry, const PropertyScale& scale,
                         VariableProperties& p);
  int32_t ConvertRaws(Conversion code, const std::array<int32_t, 3>& minMaxDefault,
                      const PropertyScale& scale, VariableProperties& p);
  DriveConfiguration& Configuration();

  DriveLink& link_;
  RegisterMap& registers_;
  VariableCatalogue& catalogue_;
  VariableLayouts& layouts_;
  UnitScaling& scaling_;
  VariableAccess& variables_;
  OnlineAccess& online_;
};

}  // namespace tamrix
