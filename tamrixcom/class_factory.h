// The class factory of the Tamrix class.
#ifndef TAMRIXCOM_CLASS_FACTORY_H
#define TAMRIXCOM_CLASS_FACTORY_H

#include <atomic>

#include "include/tamrixcom.h"

namespace tamrixcom {

// Free-threaded; lives as long as the module (its count never frees it). The module keeps one
// reference of its own; every reference beyond it belongs to a client and holds the module, so
// that a client keeping only the factory never has the module unloaded under it.
class TamrixClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // A new object; aggregated into outer (which then must ask for IUnknown) when outer is given.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace tamrixcom

#endif
