#include "tamrixcom/class_factory.h"

#include <new>

#include "tamrixcom/module.h"
#include "tamrixcom/tamrix_object.h"

namespace tamrixcom {

HRESULT TamrixClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TamrixClassFactory::AddRef() {
  const ULONG refs = ++refs_;
  if (refs == 2) ServerModule::Instance().Lock();  // the first client reference
  return refs;
}

ULONG TamrixClassFactory::Release() {
  const ULONG refs = --refs_;
  if (refs == 1) ServerModule::Instance().Unlock();  // the last client reference went
  return refs;
}

HRESULT TamrixClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // An outer object must hold the inner unknown, the only way to reach the aggregated object.
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* created = new (std::nothrow) CTamrix(outer);
  if (created == nullptr) return E_OUTOFMEMORY;
  // The first reference comes from the QueryInterface; a refused interface frees the object.
  IUnknown* inner = created->Inner();
  inner->AddRef();
  const HRESULT hr = inner->QueryInterface(iid, object);
  inner->Release();
  return hr;
}

HRESULT TamrixClassFactory::LockServer(BOOL lock) {
  if (lock != FALSE) {
    ServerModule::Instance().Lock();
  } else {
    ServerModule::Instance().Unlock();
  }
  return S_OK;
}

}  // namespace tamrixcom
