// The server module as the registry names it, loaded once more by a test to reach its entry
// points.
#pragma once

#include <dlfcn.h>

#include "include/tamrixrt.h"

namespace automation_testing {

class ServerModuleHandle {
 public:
  explicit ServerModuleHandle(const char* path = TAMRIXCOM_PATH)
      : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~ServerModuleHandle() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  ServerModuleHandle(const ServerModuleHandle&) = delete;
  ServerModuleHandle& operator=(const ServerModuleHandle&) = delete;

  template <class Function>
  Function Entry(const char* name) const {
    return reinterpret_cast<Function>(dlsym(handle_, name));
  }
  HRESULT Register() const { return Entry<HRESULT (*)()>("DllRegisterServer")(); }
  HRESULT Unregister() const { return Entry<HRESULT (*)()>("DllUnregisterServer")(); }
  HRESULT CanUnloadNow() const { return Entry<HRESULT (*)()>("DllCanUnloadNow")(); }
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
    return Entry<HRESULT (*)(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, iid, out);
  }
  const TLIBRESOURCE* TypeLibrary() const {
    return Entry<DllTypeLibResourceFunction>("DllTypeLibResource")(1);
  }

 private:
  void* handle_;
};

}  // namespace automation_testing
