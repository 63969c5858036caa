#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/module_version.h"

namespace platform {
namespace {

// The string table of the resource's first translation ("\StringFileInfo\<language><code page>\"),
// or of language and code page 0 when the resource lists no translation.
std::string StringTablePrefix(std::vector<char>& information) {
  void* translation = nullptr;
  UINT length = 0;
  char prefix[40] = "\\StringFileInfo\\00000000\\";
  if (VerQueryValueA(information.data(), "\\VarFileInfo\\Translation", &translation, &length) &&
      length >= 4) {
    const WORD* halves = static_cast<const WORD*>(translation);
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", halves[0], halves[1]);
  }
  return prefix;
}

}  // namespace

std::optional<std::string> ModuleProductVersion(const void* addressInModule,
                                                std::string_view /*builtIn*/) {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(addressInModule), &module) == FALSE) {
    return std::nullopt;
  }
  char path[MAX_PATH] = {};
  const DWORD pathLength = GetModuleFileNameA(module, path, sizeof path);
  if (pathLength == 0 || pathLength >= sizeof path) return std::nullopt;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return std::nullopt;
  std::vector<char> information(size);
  if (GetFileVersionInfoA(path, 0, size, information.data()) == FALSE) return std::nullopt;
  const std::string key = StringTablePrefix(information) + "ProductVersion";
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(information.data(), key.c_str(), &value, &length) == FALSE ||
      value == nullptr) {
    return std::string();
  }
  return std::string(static_cast<const char*>(value));
}

}  // namespace platform
