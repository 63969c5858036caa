// A shared library loaded at run time and its functions found by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class DynamicLibrary {
 public:
  // Null when the file cannot be loaded.
  static std::unique_ptr<DynamicLibrary> Open(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of a function, or null when the library has none of that name.
  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// `path` with its folders separated as this system writes them: "a/b/" stays as it is on Linux
// and becomes "a\b\" on Windows.
std::string NativePath(std::string_view path);

// The file name of the library `stem` on this system: "xqlvc60.so", "xqlvc60.dll".
std::string LibraryFileName(std::string_view stem);

// The name under which a library built for this system exports the stdcall function `name`
// whose arguments take `argumentBytes` bytes: "_name@bytes" on 32-bit Windows, the plain name
// where functions carry no decoration.
std::string StdcallExportName(std::string_view name, int argumentBytes);

}  // namespace platform
