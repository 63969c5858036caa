#include "tamrixcom/module.h"

#include <new>

#include "include/tamrixcom.h"
#include "tamrixcom/class_factory.h"
#include "tamrixcom/registration.h"
#include "tamrixcom/type_library.h"

namespace tamrixcom {

ServerModule& ServerModule::Instance() {
  static ServerModule module;
  return module;
}

IClassFactory* ServerModule::ClassFactory() {
  std::call_once(factoryOnce_, [this] { factory_ = new (std::nothrow) TamrixClassFactory(); });
  return factory_;
}

HRESULT ServerModule::DispatchTypeInfo(ITypeInfo** info) {
  std::lock_guard<std::mutex> guard(typeInfoMutex_);
  if (typeInfo_ == nullptr) {
    ITypeLib* library = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_TamrixCOMLib, 2, 2, 0, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID_ITamrix, &typeInfo_);
    library->Release();
    if (FAILED(hr)) return hr;
  }
  typeInfo_->AddRef();
  *info = typeInfo_;
  return S_OK;
}

void ServerModule::Terminate() {
  delete static_cast<TamrixClassFactory*>(factory_);
  factory_ = nullptr;
  std::lock_guard<std::mutex> guard(typeInfoMutex_);
  if (typeInfo_ != nullptr) typeInfo_->Release();
  typeInfo_ = nullptr;
}

namespace {

// What the module does when it is loaded into a process and when it leaves it.
struct ModuleLifetime {
  ModuleLifetime() { ServerModule::Instance(); }
  ~ModuleLifetime() { ServerModule::Instance().Terminate(); }
} lifetime;

}  // namespace
}  // namespace tamrixcom

using tamrixcom::ServerModule;

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!(clsid == CLSID_Tamrix)) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = ServerModule::Instance().ClassFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(iid, out);
}

HRESULT DllCanUnloadNow(void) {
  return ServerModule::Instance().LockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer(void) { return tamrixcom::RegisterServer(); }

HRESULT DllUnregisterServer(void) { return tamrixcom::UnregisterServer(); }

const TLIBRESOURCE* DllTypeLibResource(UINT id) {
  return id == 1 ? &tamrixcom::TypeLibraryResource() : nullptr;
}

}  // extern "C"
