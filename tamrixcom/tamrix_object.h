// CTamrix, the automation object: every method converts its arguments, calls one function of the
// parameter library and converts the results back. It keeps no state; all objects share the
// library's process-wide state.
#ifndef TAMRIXCOM_TAMRIX_OBJECT_H
#define TAMRIXCOM_TAMRIX_OBJECT_H

#include <cstdint>

#include "include/tamrixcom.h"

namespace tamrixcom {

class CTamrix final : public ITamrix4 {
 public:
  // A new object with no reference yet; outer, when given, is the object it is aggregated into.
  explicit CTamrix(IUnknown* outer);
  CTamrix(const CTamrix&) = delete;
  CTamrix& operator=(const CTamrix&) = delete;

  // The object's own IUnknown: the identity an outer object holds when it aggregates this one.
  IUnknown* Inner() { return &inner_; }
  // QueryInterface on the object itself, whatever the aggregation.
  HRESULT OwnQueryInterface(REFIID iid, void** object);

  // IUnknown: delegated to the outer object when aggregated.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch, served from the type information of ITamrix.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* dispids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override;

  // Every method of ITamrix ... ITamrix4, as the IDL declares them.
#include "tamrixcom/tamrix_object_methods.h"

 private:
  // The non-delegating IUnknown; it owns the reference count.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(CTamrix& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    CTamrix& owner_;
  };

  ~CTamrix();

  IUnknown* outer_;
  InnerUnknown inner_;
  ULONG refs_ = 0;  // apartment-threaded: one thread at a time
};

}  // namespace tamrixcom

#endif
