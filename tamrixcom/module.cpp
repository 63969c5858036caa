#if defined(_WIN32)
// The system's headers first; then the identities the IDL declares are defined here, once for
// the module.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <initguid.h>
#endif

#include "tamrixcom/module.h"

#include <new>

#include "include/tamrixcom.h"
#include "tamrixcom/class_factory.h"
#include "tamrixcom/registration.h"
#include "tamrixcom/type_library_version.h"
#if !defined(_WIN32)
#include "tamrixcom/type_library.h"
#endif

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
    HRESULT hr = LoadRegTypeLib(LIBID_TamrixCOMLib, kTypeLibraryMajor, kTypeLibraryMinor,
                                kTypeLibraryLocale, &library);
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

#if !defined(_WIN32)
namespace {

// What the module does when it is loaded into a process and when it leaves it.
struct ModuleLifetime {
  ModuleLifetime() { ServerModule::Instance(); }
  ~ModuleLifetime() { ServerModule::Instance().Terminate(); }
} lifetime;

}  // namespace
#endif
}  // namespace tamrixcom

using tamrixcom::ServerModule;

extern "C" {

#if defined(_WIN32)
// The module's entry point: it keeps its handle when it is loaded, wants no word of threads
// starting and ending, and lets go of its class factory and type information when it leaves.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ServerModule::Instance().Attach(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    ServerModule::Instance().Terminate();
  }
  return TRUE;
}
#endif

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!(clsid == CLSID_Tamrix)) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = ServerModule::Instance().ClassFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  return factory->QueryInterface(iid, out);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow(void) {
  return ServerModule::Instance().LockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer(void) { return tamrixcom::RegisterServer(); }

HRESULT STDAPICALLTYPE DllUnregisterServer(void) { return tamrixcom::UnregisterServer(); }

#if !defined(_WIN32)
// Linux's stand-in for the module's TYPELIB resource, which a Windows module carries as such.
const TLIBRESOURCE* DllTypeLibResource(UINT id) {
  return id == 1 ? &tamrixcom::TypeLibraryResource() : nullptr;
}
#endif

}  // extern "C"
