// The environment block of the process itself, which Windows searches without regard to the
// letter case of a name. The C runtime's copy (getenv) is not used: it does not see changes made
// through SetEnvironmentVariable.
#include <windows.h>

#include "platform/environment.h"

namespace platform {

std::optional<std::string> EnvironmentValue(const char* name) {
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) {
    // Not set, or set to the empty text, which the system reports as a length of zero too.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  // The variable may change between the two calls; then ask again with the new size.
  for (;;) {
    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, value.data(), size);
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < size) {
      value.resize(length);
      return value;
    }
    size = length;
  }
}

bool SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  return SetEnvironmentVariableA(name, value ? value->c_str() : nullptr) != FALSE;
}

}  // namespace platform
