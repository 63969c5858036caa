// On Windows the system's DispInvoke makes the call from the type information. It takes an [out]
// argument only as a pointer to the parameter's own type, so a scripting client's variable, a
// VARIANT by reference, would fail as a type mismatch. Each such argument is swapped for a typed
// temporary before the call, and the temporary's value moved into the caller's VARIANT after it.
#include <new>
#include <vector>

#include "tamrixcom/late_bound_call.h"

namespace tamrixcom {
namespace {

// The description of the method a dispatch identifier names, released when done.
class MethodDescription {
 public:
  MethodDescription(ITypeInfo* info, DISPID dispid) : info_(info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) return;
    for (UINT i = 0; i < attr->cFuncs && desc_ == nullptr; ++i) {
      FUNCDESC* desc = nullptr;
      if (FAILED(info->GetFuncDesc(i, &desc))) continue;
      if (desc->memid == dispid && (desc->invkind & INVOKE_FUNC) != 0) {
        desc_ = desc;
      } else {
        info->ReleaseFuncDesc(desc);
      }
    }
    info->ReleaseTypeAttr(attr);
  }
  ~MethodDescription() {
    if (desc_ != nullptr) info_->ReleaseFuncDesc(desc_);
  }
  MethodDescription(const MethodDescription&) = delete;
  MethodDescription& operator=(const MethodDescription&) = delete;
  const FUNCDESC* get() const { return desc_; }

 private:
  ITypeInfo* info_;
  FUNCDESC* desc_ = nullptr;
};

// The type of the temporary that stands in for an [out] parameter's pointer; VT_EMPTY when none
// can. The system passes a 32-bit integer, int or long, by reference as VT_I4.
VARTYPE OutputType(const ELEMDESC& param) {
  if ((param.paramdesc.wParamFlags & PARAMFLAG_FOUT) == 0) return VT_EMPTY;
  if (param.tdesc.vt != VT_PTR || param.tdesc.lptdesc == nullptr) return VT_EMPTY;
  switch (param.tdesc.lptdesc->vt) {
    case VT_INT:
    case VT_I4:
      return VT_I4;
    case VT_I8:
    case VT_R8:
    case VT_UI1:
    case VT_BSTR:
      return param.tdesc.lptdesc->vt;
    default:
      return VT_EMPTY;
  }
}

// A typed value standing in for the caller's VARIANT during the call.
struct Temporary {
  VARIANT* target;
  VARIANT value;
};

// The typed temporary for target: a number starts from what target holds (a preference the method
// reads), a text starts empty, owned by the method once it writes it.
Temporary MakeTemporary(VARIANT* target, VARTYPE vt) {
  Temporary t{target, {}};
  VariantInit(&t.value);
  if (vt != VT_BSTR && target->vt != VT_EMPTY &&
      SUCCEEDED(VariantChangeType(&t.value, target, 0, vt))) {
    return t;
  }
  VariantInit(&t.value);
  t.value.vt = vt;
  return t;
}

}  // namespace

HRESULT LateBoundCall(ITypeInfo* info, void* instance, DISPID dispid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  const MethodDescription method(info, dispid);
  // Named arguments (and an unknown method) leave nothing to match by position: the system
  // decides on them alone.
  if (params == nullptr || params->cNamedArgs != 0 || params->rgvarg == nullptr ||
      method.get() == nullptr) {
    return DispInvoke(instance, info, dispid, flags, params, result, exception, argError);
  }
  std::vector<VARIANTARG> args;
  std::vector<Temporary> temporaries;
  try {
    args.assign(params->rgvarg, params->rgvarg + params->cArgs);
    temporaries.reserve(params->cArgs);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Parameters in declaration order; arguments come last first.
  UINT position = 0;
  for (SHORT k = 0; k < method.get()->cParams && position < params->cArgs; ++k) {
    const ELEMDESC& param = method.get()->lprgelemdescParam[k];
    if ((param.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) != 0) continue;
    VARIANTARG& arg = args[params->cArgs - 1 - position++];
    const VARTYPE vt = OutputType(param);
    if (vt == VT_EMPTY || arg.vt != (VT_BYREF | VT_VARIANT) || arg.pvarVal == nullptr) continue;
    temporaries.push_back(MakeTemporary(arg.pvarVal, vt));
    // Every member of the union starts where the union does.
    arg.vt = static_cast<VARTYPE>(VT_BYREF | vt);
    arg.byref = &temporaries.back().value.llVal;
  }
  DISPPARAMS typed = *params;
  typed.rgvarg = args.data();
  const HRESULT hr = DispInvoke(instance, info, dispid, flags, &typed, result, exception, argError);
  // The method ran (and may have written its outputs) unless the system refused the arguments.
  const bool ran = SUCCEEDED(hr) || hr == DISP_E_EXCEPTION;
  for (Temporary& t : temporaries) {
    if (ran) {
      VariantClear(t.target);
      *t.target = t.value;
    } else {
      VariantClear(&t.value);
    }
  }
  return hr;
}

}  // namespace tamrixcom
