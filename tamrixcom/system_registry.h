// What registration needs of the system: the keys under HKEY_CLASSES_ROOT, the module's own path,
// and the registration of its type library. Linux has them from the component runtime
// libtamrixrt, Windows from the system.
#ifndef TAMRIXCOM_SYSTEM_REGISTRY_H
#define TAMRIXCOM_SYSTEM_REGISTRY_H

#include <functional>
#include <string>
#include <vector>

#include "include/tamrixcom.h"

namespace tamrixcom::system_registry {

// Registry statuses (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a key that is not there, ...).
// Paths are below HKEY_CLASSES_ROOT, their components separated by '\'.
LONG CreateKey(const std::string& path);
// valueName null: the key's default value. Creates the key when it is missing.
LONG SetText(const std::string& path, const char* valueName, const std::string& value);
// ERROR_FILE_NOT_FOUND when the key or the value is not there.
LONG GetText(const std::string& path, const char* valueName, std::string& value);
// The key with all its subkeys and values.
LONG DeleteTree(const std::string& path);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", as the registry names a GUID.
std::string GuidText(REFGUID guid);
// A registry status as an HRESULT.
HRESULT Failure(LONG status);

// The loaded server module as its registration names it: its full path and its type library
// (its resource 1).
class Module {
 public:
  Module() = default;
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Everything about the module that can fail, checked before anything is written: a path the
  // system can load the module from, and a type library that loads.
  HRESULT Open();

  const std::string& path() const { return path_; }
  ITypeLib* library() const { return library_; }

 private:
  std::string path_;
  ITypeLib* library_ = nullptr;
};

// The module's type library, registered with the module's path, and removed again; removing a
// library that is not registered does nothing.
HRESULT RegisterModuleTypeLibrary(const Module& module);
HRESULT UnregisterModuleTypeLibrary();

// Runs the steps as one change of the registry: when a step fails, the registry is put back as it
// was before the first. trees names the keys (each with its subkeys) the steps may change besides
// those of the module's type library.
HRESULT AsOneChange(const Module& module, const std::vector<std::string>& trees,
                    const std::function<HRESULT()>& steps);

}  // namespace tamrixcom::system_registry

#endif
