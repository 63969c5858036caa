#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path) {
  // Local binding: the network library's names must not leak into or clash with the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(handle_); }

void* DynamicLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

std::string NativePath(std::string_view path) { return std::string(path); }

std::string LibraryFileName(std::string_view stem) { return std::string(stem) + ".so"; }

std::string StdcallExportName(std::string_view name, int /*argumentBytes*/) {
  return std::string(name);
}

}  // namespace platform
