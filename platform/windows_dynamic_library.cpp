#include <windows.h>

#include "platform/dynamic_library.h"

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path) {
  // A library that cannot be loaded is an answer, not a reason for the system to ask the user.
  DWORD previousMode = 0;
  const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
                                        &previousMode) != FALSE;
  // The libraries it needs in turn are looked for beside it and in the program's and the system's
  // folders, never in the current directory, where anyone may have put one. A system without
  // these search flags (Windows 7 before its loader update) refuses them; it then searches from
  // the library's own folder first.
  HMODULE module = LoadLibraryExA(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (quiet) SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string NativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

std::string LibraryFileName(std::string_view stem) { return std::string(stem) + ".dll"; }

// The compiler's decoration of a stdcall function on 32-bit Windows.
std::string StdcallExportName(std::string_view name, int argumentBytes) {
  return "_" + std::string(name) + "@" + std::to_string(argumentBytes);
}

}  // namespace platform
