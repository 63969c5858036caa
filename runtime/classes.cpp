// GUIDs, the interface identities the runtime defines, and creation of registered classes: a
// class is found through the registry and its in-process server module loaded on demand.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "include/tamrixrt.h"
#include "runtime/registry.h"
#include "runtime/text_conversion.h"

extern "C" {

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

BOOL IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

int StringFromGUID2(REFGUID g, char* buffer, int size) {
  char text[40];
  const int n = std::snprintf(text, sizeof text,
                              "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                              g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                              g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  if (buffer == nullptr || size < n + 1) return 0;
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
  return n + 1;
}

HRESULT GUIDFromString(const char* text, GUID* guid) {
  if (text == nullptr || guid == nullptr) return E_INVALIDARG;
  if (std::strlen(text) != 38) return CO_E_CLASSSTRING;
  unsigned parts[11];
  char close = 0;
  int consumed = 0;
  if (std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c%n", &parts[0], &parts[1],
                  &parts[2], &parts[3], &parts[4], &parts[5], &parts[6], &parts[7], &parts[8],
                  &parts[9], &parts[10], &close, &consumed) != 12 ||
      close != '}' || consumed != 38) {
    return CO_E_CLASSSTRING;
  }
  // Every digit must be a hexadecimal digit where the format has one (sscanf skips signs).
  for (int i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
      return CO_E_CLASSSTRING;
    }
  }
  guid->Data1 = parts[0];
  guid->Data2 = static_cast<uint16_t>(parts[1]);
  guid->Data3 = static_cast<uint16_t>(parts[2]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<uint8_t>(parts[3 + i]);
  return S_OK;
}

}  // extern "C"

namespace {

// The server modules loaded for their classes, kept until they say they can go. A module is in
// use from the moment its entry point is found until its DllGetClassObject has returned: only
// then does the caller hold the factory, whose reference holds the module, so a module in use is
// never unloaded.
class ServerModules {
 public:
  static ServerModules& Instance() {
    static ServerModules modules;
    return modules;
  }

  HRESULT ClassObject(REFCLSID clsid, REFIID iid, void** out) {
    std::string path;
    const LONG found = automation::RegistryString(
        "CLSID\\" + automation::GuidKey(clsid) + "\\InprocServer32", nullptr, path);
    if (found == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
    if (found != ERROR_SUCCESS || path.empty()) return REGDB_E_CLASSNOTREG;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    GetClassObject entry = nullptr;
    Module* module = nullptr;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto [it, added] = modules_.try_emplace(path);
      module = &it->second;
      if (added) module->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module->handle == nullptr) {
        modules_.erase(it);
        return CO_E_DLLNOTFOUND;
      }
      entry = reinterpret_cast<GetClassObject>(dlsym(module->handle, "DllGetClassObject"));
      if (entry == nullptr) return CO_E_ERRORINDLL;
      ++module->users;
    }
    const HRESULT hr = entry(clsid, iid, out);
    std::lock_guard<std::mutex> guard(mutex_);
    --module->users;  // the map's nodes stay where they are while the module is in use
    return hr;
  }

  void FreeUnused() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = modules_.begin(); it != modules_.end();) {
      using CanUnloadNow = HRESULT (*)();
      Module& module = it->second;
      auto canUnload = reinterpret_cast<CanUnloadNow>(dlsym(module.handle, "DllCanUnloadNow"));
      if (module.users == 0 && canUnload != nullptr && canUnload() == S_OK) {
        dlclose(module.handle);
        it = modules_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Module {
    void* handle = nullptr;
    int users = 0;  // callers between finding DllGetClassObject and its return
  };

  std::mutex mutex_;
  std::map<std::string, Module> modules_;
};

}  // namespace

extern "C" {

HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (progid == nullptr || clsid == nullptr) return E_INVALIDARG;
  size_t len = 0;
  while (progid[len] != 0) ++len;
  if (len == 0 || len > 255) return CO_E_CLASSSTRING;
  const std::string name = automation::Utf8(std::u16string_view(progid, len));
  if (name.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
  std::string text;
  const LONG found = automation::RegistryString(name + "\\CLSID", nullptr, text);
  if (found == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
  if (found != ERROR_SUCCESS || text.empty()) return CO_E_CLASSSTRING;
  return GUIDFromString(text.c_str(), clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  try {
    return ServerModules::Instance().ClassObject(clsid, iid, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  void* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, &factory);
  if (FAILED(hr)) return hr;
  auto* classFactory = static_cast<IClassFactory*>(factory);
  hr = classFactory->CreateInstance(outer, iid, out);
  classFactory->Release();
  return hr;
}

void CoFreeUnusedLibraries(void) { ServerModules::Instance().FreeUnused(); }

}  // extern "C"
