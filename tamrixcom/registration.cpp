// The registration script: the class's ProgIDs and its CLSID key, applied in order. A key marked
// kReplace is deleted first so that registering again replaces the tree rather than merging into
// it; a key marked kKeep is never removed (the CLSID key belongs to every class).
#include "tamrixcom/registration.h"

#include <dlfcn.h>

#include <new>
#include <string_view>

#include "include/tamrixcom.h"

namespace tamrixcom {
namespace {

enum class OnUnregister { kRemove, kKeep, kWithParent };

struct ScriptKey {
  const char* path;          // %CLSID% and %LIBID% stand for the GUIDs, %MODULE% for the module
  const char* defaultValue;  // null: none
  const char* valueName;     // a named value, or null
  const char* value;
  bool replace;              // deleted before it is written
  OnUnregister unregister;
};

constexpr ScriptKey kScript[] = {
    {"TamrixCom.Tamrix.1", "Tamrix Class", nullptr, nullptr, false, OnUnregister::kRemove},
    {"TamrixCom.Tamrix.1\\CLSID", "%CLSID%", nullptr, nullptr, false, OnUnregister::kWithParent},
    {"TamrixCom.Tamrix", "Tamrix Class", nullptr, nullptr, false, OnUnregister::kRemove},
    {"TamrixCom.Tamrix\\CLSID", "%CLSID%", nullptr, nullptr, false, OnUnregister::kWithParent},
    {"TamrixCom.Tamrix\\CurVer", "TamrixCom.Tamrix.1", nullptr, nullptr, false,
     OnUnregister::kWithParent},
    {"CLSID", nullptr, nullptr, nullptr, false, OnUnregister::kKeep},
    {"CLSID\\%CLSID%", "Tamrix Class", nullptr, nullptr, true, OnUnregister::kRemove},
    {"CLSID\\%CLSID%\\ProgID", "TamrixCom.Tamrix.1", nullptr, nullptr, false,
     OnUnregister::kWithParent},
    {"CLSID\\%CLSID%\\VersionIndependentProgID", "TamrixCom.Tamrix", nullptr, nullptr, false,
     OnUnregister::kWithParent},
    {"CLSID\\%CLSID%\\Programmable", nullptr, nullptr, nullptr, true, OnUnregister::kWithParent},
    {"CLSID\\%CLSID%\\InprocServer32", "%MODULE%", "ThreadingModel", "Apartment", false,
     OnUnregister::kWithParent},
    {"CLSID\\%CLSID%\\TypeLib", "%LIBID%", nullptr, nullptr, false, OnUnregister::kWithParent},
};

std::string GuidText(REFGUID guid) {
  char text[40];
  StringFromGUID2(guid, text, sizeof text);
  return text;
}

std::string Expand(std::string_view text, const std::string& module) {
  const std::pair<std::string_view, std::string> replacements[] = {
      {"%CLSID%", GuidText(CLSID_Tamrix)},
      {"%LIBID%", GuidText(LIBID_TamrixCOMLib)},
      {"%MODULE%", module},
  };
  std::string out(text);
  for (const auto& [placeholder, value] : replacements) {
    for (size_t at = out.find(placeholder); at != std::string::npos;
         at = out.find(placeholder, at + value.size())) {
      out.replace(at, placeholder.size(), value);
    }
  }
  return out;
}

HRESULT Failure(LONG error) { return HRESULT_FROM_ERRNO(static_cast<uint32_t>(error)); }

HRESULT ApplyScript(const std::string& module) {
  for (const ScriptKey& key : kScript) {
    const std::string path = Expand(key.path, module);
    if (key.replace) {
      const LONG removed = RegDeleteKeyTree(HKEY_CLASSES_ROOT, path.c_str());
      if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return Failure(removed);
    }
    LONG status = RegCreateKeyPath(HKEY_CLASSES_ROOT, path.c_str());
    if (status == ERROR_SUCCESS && key.defaultValue != nullptr) {
      status = RegSetStringValue(HKEY_CLASSES_ROOT, path.c_str(), nullptr,
                                 Expand(key.defaultValue, module).c_str());
    }
    if (status == ERROR_SUCCESS && key.valueName != nullptr) {
      status = RegSetStringValue(HKEY_CLASSES_ROOT, path.c_str(), key.valueName, key.value);
    }
    if (status != ERROR_SUCCESS) return Failure(status);
  }
  return S_OK;
}

HRESULT RemoveScript() {
  for (const ScriptKey& key : kScript) {
    if (key.unregister != OnUnregister::kRemove) continue;
    const LONG status = RegDeleteKeyTree(HKEY_CLASSES_ROOT, Expand(key.path, "").c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return Failure(status);
  }
  return S_OK;
}

// Runs the steps as one change of the registry: read once, changed in memory and written with one
// replace, so that a registration cut short (a kill, a crash) leaves the registry as it was. A
// failing step ends the steps; the ones done before it are kept, as they would be had each been
// written on its own.
HRESULT AsOneChange(HRESULT (*steps)()) {
  const LONG began = RegBeginTransaction(HKEY_CLASSES_ROOT);
  if (began != ERROR_SUCCESS) return Failure(began);
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = steps();
  } catch (const std::bad_alloc&) {
  }
  const LONG ended = RegEndTransaction(HKEY_CLASSES_ROOT, TRUE);
  return FAILED(hr) || ended == ERROR_SUCCESS ? hr : Failure(ended);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  char resolved[4096];
  return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

HRESULT RegisterServer() {
  return AsOneChange([] {
    const std::string module = ModulePath();
    if (module.empty()) return E_UNEXPECTED;
    HRESULT hr = ApplyScript(module);
    if (FAILED(hr)) return hr;
    // No component categories are declared, so there are none to register.
    ITypeLib* library = nullptr;
    hr = LoadTypeLib(module.c_str(), &library);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(library, module.c_str(), DirectoryOf(module).c_str());
    library->Release();
    return hr;
  });
}

HRESULT UnregisterServer() {
  return AsOneChange([] {
    const HRESULT hr = RemoveScript();
    if (FAILED(hr)) return hr;
    return UnRegisterTypeLib(LIBID_TamrixCOMLib, 2, 2, 0x409);
  });
}

}  // namespace tamrixcom
