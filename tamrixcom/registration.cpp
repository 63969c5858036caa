// The registration script: the class's ProgIDs and its CLSID key, applied in order. A key marked
// kReplace is deleted first so that registering again replaces the tree rather than merging into
// it; a key marked kKeep is never removed (the CLSID key belongs to every class). A registration
// and an unregistration are each one change: when a step fails, the registry is put back as it
// was.
#include "tamrixcom/registration.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>
#include <vector>

#include "include/tamrixcom.h"
#include "tamrixcom/system_registry.h"

namespace tamrixcom {
namespace {

using system_registry::CreateKey;
using system_registry::DeleteTree;
using system_registry::Failure;
using system_registry::GetText;
using system_registry::GuidText;
using system_registry::Module;
using system_registry::SetText;

enum class OnUnregister { kRemove, kKeep, kWithParent };

struct ScriptKey {
  const char* path;          // %CLSID% and %LIBID% stand for the GUIDs, %MODULE% for the module
  const char* defaultValue;  // null: none
  const char* valueName;     // a named value, or null
  const char* value;
  bool replace;  // deleted before it is written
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

HRESULT ApplyScript(const std::string& module) {
  for (const ScriptKey& key : kScript) {
    const std::string path = Expand(key.path, module);
    if (key.replace) {
      const LONG removed = DeleteTree(path);
      if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return Failure(removed);
    }
    LONG status = CreateKey(path);
    if (status == ERROR_SUCCESS && key.defaultValue != nullptr) {
      status = SetText(path, nullptr, Expand(key.defaultValue, module));
    }
    if (status == ERROR_SUCCESS && key.valueName != nullptr) {
      status = SetText(path, key.valueName, key.value);
    }
    if (status != ERROR_SUCCESS) return Failure(status);
  }
  return S_OK;
}

// The script's key that names the class of key (its "CLSID" subkey), or null when it has none.
const ScriptKey* ClassOf(const ScriptKey& key) {
  const std::string path = std::string(key.path) + "\\CLSID";
  for (const ScriptKey& other : kScript) {
    if (path == other.path) return &other;
  }
  return nullptr;
}

// A ProgID may have been taken over by another class since this one registered it: such a key is
// that class's now, and so is one that names no class.
bool StillOurs(const ScriptKey& key) {
  const ScriptKey* named = ClassOf(key);
  if (named == nullptr) return true;
  std::string clsid;
  if (GetText(Expand(named->path, ""), nullptr, clsid) != ERROR_SUCCESS) return false;
  const std::string ours = Expand(named->defaultValue, "");
  // A GUID's hexadecimal digits in either letter case.
  return std::equal(clsid.begin(), clsid.end(), ours.begin(), ours.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

// Removes the keys that are still this class's; one already gone is nothing to do.
HRESULT RemoveScript() {
  for (const ScriptKey& key : kScript) {
    if (key.unregister != OnUnregister::kRemove || !StillOurs(key)) continue;
    const LONG status = DeleteTree(Expand(key.path, ""));
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return Failure(status);
  }
  return S_OK;
}

// The trees the script writes and removes, each with its subkeys.
std::vector<std::string> ScriptTrees() {
  std::vector<std::string> trees;
  for (const ScriptKey& key : kScript) {
    if (key.unregister == OnUnregister::kRemove) trees.push_back(Expand(key.path, ""));
  }
  return trees;
}

HRESULT Guarded(const std::function<HRESULT()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT RegisterServer() {
  return Guarded([] {
    Module module;
    const HRESULT opened = module.Open();
    if (FAILED(opened)) return opened;
    return system_registry::AsOneChange(module, ScriptTrees(), [&module] {
      const HRESULT hr = ApplyScript(module.path());
      if (FAILED(hr)) return hr;
      // No component categories are declared, so there are none to register.
      return system_registry::RegisterModuleTypeLibrary(module);
    });
  });
}

HRESULT UnregisterServer() {
  return Guarded([] {
    Module module;
    const HRESULT opened = module.Open();
    if (FAILED(opened)) return opened;
    return system_registry::AsOneChange(module, ScriptTrees(), [] {
      const HRESULT hr = RemoveScript();
      if (FAILED(hr)) return hr;
      return system_registry::UnregisterModuleTypeLibrary();
    });
  });
}

}  // namespace tamrixcom
