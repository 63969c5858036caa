// A method is called through the object's function table with the C calling convention of the
// platform: libffi lays out the object pointer and the arguments (integers, doubles, pointers)
// as the method's signature in the type library says.
#include "runtime/late_binding.h"

#include <ffi.h>

#include <cstring>
#include <vector>

namespace automation {
namespace {

// A value in the form the method takes it: a number of its parameter's type, a text or a pointer.
union Slot {
  int32_t i4;
  int64_t i8;
  double r8;
  uint8_t ui1;
  VARIANT_BOOL boolean;
  BSTR bstr;
  void* pointer;
};

// One argument as the method receives it, and where an [out] result goes afterwards.
struct Argument {
  Slot value{};
  Slot result{};        // storage of an [out] value that is delivered into a VARIANT
  VARIANT converted{};  // an [in] argument converted to the parameter's type
  VARIANT* target = nullptr;  // the VARIANT that receives an [out] value
};

ffi_type* InType(VARTYPE vt) {
  switch (vt) {
    case VT_INT: case VT_I4: return &ffi_type_sint32;
    case VT_I8: return &ffi_type_sint64;
    case VT_R8: return &ffi_type_double;
    case VT_UI1: return &ffi_type_uint8;
    case VT_BOOL: return &ffi_type_sint16;
    default: return &ffi_type_pointer;  // VT_BSTR
  }
}

bool SameWidthInteger(VARTYPE a, VARTYPE b) {
  const auto is32 = [](VARTYPE t) { return t == VT_INT || t == VT_I4; };
  return a == b || (is32(a) && is32(b));
}

// The value of `from`, a VARIANT of type vt, into a slot (a text is shared, not copied).
void Load(Slot& slot, VARTYPE vt, const VARIANT& from) {
  switch (vt) {
    case VT_INT: case VT_I4: slot.i4 = from.lVal; break;
    case VT_I8: slot.i8 = from.llVal; break;
    case VT_R8: slot.r8 = from.dblVal; break;
    case VT_UI1: slot.ui1 = from.bVal; break;
    case VT_BOOL: slot.boolean = from.boolVal; break;
    default: slot.bstr = from.bstrVal; break;
  }
}

// Moves an [out] value into a VARIANT (which then owns a BSTR).
void Deliver(Argument& a, VARTYPE vt, VARIANT* to) {
  VariantInit(to);
  to->vt = vt;
  switch (vt) {
    case VT_INT: case VT_I4: to->lVal = a.result.i4; break;
    case VT_I8: to->llVal = a.result.i8; break;
    case VT_R8: to->dblVal = a.result.r8; break;
    case VT_UI1: to->bVal = a.result.ui1; break;
    default: to->bstrVal = a.result.bstr; a.result.bstr = nullptr; break;
  }
}

// An [out] slot's starting value from the caller's VARIANT, when it holds a number of that kind.
void TakeStartingValue(Argument& a, VARTYPE vt, const VARIANT& given) {
  VARIANT start;
  VariantInit(&start);
  if (given.vt == VT_EMPTY || FAILED(VariantChangeType(&start, &given, 0, vt))) return;
  Load(a.result, vt, start);
}

}  // namespace

HRESULT CallMethod(void* instance, const MethodModel& method, void** arguments) {
  std::vector<ffi_type*> types{&ffi_type_pointer};
  for (const auto& p : method.params) types.push_back(p.out() ? &ffi_type_pointer : InType(p.vt));
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), &ffi_type_sint32,
                   types.data()) != FFI_OK) {
    return E_UNEXPECTED;
  }
  void** table = *static_cast<void***>(instance);
  ffi_arg returned = 0;
  ffi_call(&cif, reinterpret_cast<void (*)()>(table[method.slot]), &returned, arguments);
  return static_cast<HRESULT>(static_cast<int32_t>(returned));
}

HRESULT InvokeMethod(void* instance, const MethodModel& method, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  static DISPPARAMS none{};
  if (params == nullptr) params = &none;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  const bool hasRetval = !method.params.empty() && method.params.back().retval();
  const UINT wanted = static_cast<UINT>(method.params.size()) - (hasRetval ? 1 : 0);
  if (params->cArgs != wanted) return DISP_E_BADPARAMCOUNT;
  if (wanted > 0 && params->rgvarg == nullptr) return E_INVALIDARG;

  std::vector<Argument> args(method.params.size());
  std::vector<void*> call{&instance};
  // Whatever happens, converted [in] values and undelivered [out] texts are freed. Only a text
  // parameter's slot holds a text: a number's (a starting value) is no pointer to free.
  struct Cleanup {
    std::vector<Argument>& args;
    const MethodModel& method;
    ~Cleanup() {
      for (size_t k = 0; k < args.size(); ++k) {
        VariantClear(&args[k].converted);
        if (args[k].target != nullptr && method.params[k].vt == VT_BSTR) {
          SysFreeString(args[k].result.bstr);
        }
      }
    }
  } cleanup{args, method};

  for (size_t k = 0; k < method.params.size(); ++k) {
    const ParameterModel& p = method.params[k];
    Argument& a = args[k];
    if (p.retval()) {
      a.value.pointer = &a.result;
      call.push_back(&a.value);
      continue;
    }
    const UINT index = params->cArgs - 1 - static_cast<UINT>(k);
    VARIANT& given = params->rgvarg[index];
    if (p.out()) {
      if ((given.vt & VT_BYREF) != 0 && SameWidthInteger(given.vt & VT_TYPEMASK, p.vt)) {
        a.value.pointer = given.byref;
      } else if (given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal != nullptr) {
        a.target = given.pvarVal;
        a.value.pointer = &a.result;
        // The method may read what the caller left there (a preference it is asked for), so a
        // number the VARIANT holds starts the slot off; texts start empty, owned by the method.
        if (p.vt != VT_BSTR) TakeStartingValue(a, p.vt, *given.pvarVal);
      } else {
        if (argError != nullptr) *argError = index;
        return DISP_E_TYPEMISMATCH;
      }
    } else {
      const HRESULT hr = VariantChangeType(&a.converted, &given, 0, p.vt);
      if (FAILED(hr)) {
        if (argError != nullptr) *argError = index;
        return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
      }
      Load(a.value, p.vt, a.converted);
    }
    call.push_back(&a.value);
  }

  const HRESULT hr = CallMethod(instance, method, call.data());

  for (size_t k = 0; k < method.params.size(); ++k) {
    Argument& a = args[k];
    if (a.target != nullptr) {
      VariantClear(a.target);
      Deliver(a, method.params[k].vt, a.target);
      a.target = nullptr;
    }
  }
  if (hasRetval) {
    Argument& r = args.back();
    if (result != nullptr && SUCCEEDED(hr)) {
      Deliver(r, method.params.back().vt, result);
    } else if (method.params.back().vt == VT_BSTR) {
      SysFreeString(r.result.bstr);
    }
  } else if (result != nullptr) {
    VariantInit(result);
  }
  if (FAILED(hr)) {
    if (exception != nullptr) {
      std::memset(exception, 0, sizeof *exception);
      exception->scode = hr;
    }
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

}  // namespace automation
