// What registration needs of the system: the keys under HKEY_CLASSES_ROOT, the module's own path,
// and the registration of its type library. Linux has them from the component runtime
// libtamrixrt, Windows from the system.
#ifndef TAMRIXCOM_SYSTEM_REGISTRY_H
#define TAMRIXCOM_SYSTEM_REGISTRY_H

#include <string>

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

// The full path of the loaded server module; empty when it cannot be had.
std::string ModulePath();

// The type library of the module at `module` (its resource 1), registered with that path, and
// removed again; removing a library that is not registered does nothing.
HRESULT RegisterModuleTypeLibrary(const std::string& module);
HRESULT UnregisterModuleTypeLibrary();

// Runs the steps as one change of the registry where the registry can make one (see the
// platforms' files).
HRESULT AsOneChange(HRESULT (*steps)());

}  // namespace tamrixcom::system_registry

#endif
