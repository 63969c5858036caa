// Whether the drive uses a variable in its present configuration and, when it does not, the
// settings that decide it: what `describe` shows and what `set` warns of.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "variables.h"

namespace tamrix_cli {

struct Enabling {
  std::optional<int32_t> state;  // 1 enabled, 0 disabled, -1 not for this variant; none: unknown
  std::string reason;            // why not ("not used with OpMode = Torque"), read from `place`
  nlohmann::json settings = nlohmann::json::object();  // the deciding settings' values
};

// The variable's enabling `state` (EnabledStates) with, unless it is enabled, the reason.
Enabling EnablingOf(const std::string& name, std::optional<int32_t> state, const Place& place);

}  // namespace tamrix_cli
