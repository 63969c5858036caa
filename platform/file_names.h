// How this system separates the directories of a path: Windows takes either slash, and the colon
// after a drive letter ends a name too; Linux only the forward slash, and a backslash is part of
// a name there.
#pragma once

#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr std::string_view kDirectorySeparators = "/\\:";
#else
inline constexpr std::string_view kDirectorySeparators = "/";
#endif

// The file's own name: what follows the path's last separator.
constexpr std::string_view FileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of(kDirectorySeparators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace platform
