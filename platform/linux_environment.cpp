#include <cstdlib>

#include "platform/environment.h"

namespace platform {

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  return (value ? setenv(name, value->c_str(), 1) : unsetenv(name)) == 0;
}

}  // namespace platform
