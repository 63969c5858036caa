// The product version a module carries: on Windows the "ProductVersion" of the version resource
// in the module's file, as Explorer shows it; on Linux, whose shared libraries carry no such
// resource, the version the module was built as.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The product version of the module that holds `addressInModule`. On Windows nullopt when the
// module has no version information, and the empty text when that has no product version; on
// Linux always `builtIn`.
std::optional<std::string> ModuleProductVersion(const void* addressInModule,
                                                std::string_view builtIn);

}  // namespace platform
