// tamrixcom-register: registers an in-process automation server module in the class registry
// (its DllRegisterServer), or removes it again (--unregister, its DllUnregisterServer).
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "tamrixrt.h"

namespace {

std::string Resolve(const std::string& module) {
  char resolved[PATH_MAX];
  return realpath(module.c_str(), resolved) != nullptr ? std::string(resolved) : module;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Registers an in-process automation server (such as libtamrixcom.so) in the class "
               "registry, or removes it with --unregister. The registry is the file under "
               "$TAMRIX_REGISTRY (default ~/.local/share/tamrix/registry)."};
  std::string module;
  bool unregister = false;
  bool quiet = false;
  app.add_option("module", module, "the server module's file")->required();
  app.add_flag("-u,--unregister", unregister, "remove the server's registration");
  app.add_flag("-s,--quiet", quiet, "print nothing on success");
  CLI11_PARSE(app, argc, argv);

  const std::string path = Resolve(module);
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "The module \"%s\" failed to load: %s\n", path.c_str(), dlerror());
    return 3;
  }
  using Entry = HRESULT (*)();
  auto call = reinterpret_cast<Entry>(dlsym(handle, entry));
  if (call == nullptr) {
    std::fprintf(stderr, "The module \"%s\" was loaded, but the entry point %s was not found.\n",
                 path.c_str(), entry);
    dlclose(handle);
    return 4;
  }
  const HRESULT hr = call();
  dlclose(handle);
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s in \"%s\" failed. Return code was: 0x%08X\n", entry, path.c_str(),
                 static_cast<unsigned>(hr));
    return 5;
  }
  char registry[PATH_MAX];
  if (!quiet) {
    RegistryFilePath(registry, sizeof registry);
    std::printf("%s in \"%s\" succeeded (registry %s).\n", entry, path.c_str(), registry);
  }
  return 0;
}
