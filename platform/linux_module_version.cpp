#include "platform/module_version.h"

namespace platform {

std::optional<std::string> ModuleProductVersion(const void* /*addressInModule*/,
                                                std::string_view builtIn) {
  return std::string(builtIn);
}

}  // namespace platform
