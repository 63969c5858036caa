// The process environment, as the link reads its configuration from it: the installation folders
// of the network library and, on Linux, the devices behind the COM port numbers. Windows compares
// the variables' names without regard to letter case, Linux exactly.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The variable's value, or nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// Sets the variable, or removes it when `value` is nullopt. False when the system refuses.
bool SetEnvironmentValue(const char* name, const std::optional<std::string>& value);

}  // namespace platform
