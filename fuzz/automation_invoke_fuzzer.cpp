// The automation server's late binding: IDispatch::Invoke of a Tamrix object, created through the
// runtime from a registry of the process's own, with arguments of every type a client can pass
// (numbers of each width, texts with any characters, nulls, errors, objects, values by reference
// and VARIANTs by reference, null references among them), in any number, with and without named
// arguments, a result, an exception record and an argument-error index.
//
// The input: one byte picks the method, one the call's flags and shape, one the argument count;
// then each argument is a type byte and the bytes its value takes. The methods that open a port or
// name a file (UseComPort, RDFromFile*, WRToFile*) and ChangeGetSleepTime (which would slow every
// later run) are never called; no drive is connected, so methods that need one answer with the
// library's status.
//
// Stops on an overrun, a leak or a contradiction between the call and the method's description in
// the type information: a count other than the method's not refused, a refused count that was
// right, an argument-error index past the arguments, a status that Invoke does not give, a
// failure without its HRESULT in the exception record, or a result that is missing or cannot be
// cleared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "include/tamrixcom.h"

namespace {

[[noreturn]] void Contradiction(const char* what, long detail = 0) {
  std::fprintf(stderr, "contradiction: %s (%ld, 0x%lx)\n", what, detail,
               static_cast<unsigned long>(detail));
  std::abort();
}

// What the type information says of a method: its arguments without the [out, retval] one, which
// of them are [out], and whether it has a result.
struct Method {
  std::vector<bool> out;
  bool retval = false;
};

std::string directory;
IDispatch* object = nullptr;
std::map<DISPID, Method> methods;  // the late-bound ones, from the type information

// Never called: they open a port or name a file, or slow every later call.
constexpr DISPID kNeverCalled[] = {2, 41, 42, 43, 44, 49};
// Identities that no late-bound method has (later interfaces' methods among them).
constexpr DISPID kNoMethod[] = {0, -1, -4, 71, 72, 73, 74, 80, 1000};

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

// The input, read from the front; zeros when it runs out.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T Value() {
    T value{};
    uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = Byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The storage an argument's references point into, kept for the call and freed after it.
struct ArgumentStore {
  int32_t i4 = 0;
  int16_t i2 = 0;
  double r8 = 0;
  BSTR bstr = nullptr;        // what a BSTR reference points at
  BSTR bstrBefore = nullptr;  // the text it held before the call, which an [out] replaces
  VARIANT inner{};            // what a VARIANT reference points at
};

BSTR Text(Reader& in) {
  const size_t length = in.Byte() % 48;
  std::u16string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(in.Value<uint16_t>());
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// A value argument of the type the selector picks (no references).
void PlainValue(uint8_t selector, Reader& in, VARIANT& v) {
  VariantInit(&v);
  switch (selector % 16) {
    case 0: v.vt = VT_EMPTY; break;
    case 1: v.vt = VT_NULL; break;
    case 2: v.vt = VT_I2; v.iVal = in.Value<int16_t>(); break;
    case 3: v.vt = VT_I4; v.lVal = in.Value<int32_t>(); break;
    case 4: v.vt = VT_INT; v.lVal = in.Value<int32_t>(); break;
    case 5: v.vt = VT_UI1; v.bVal = in.Byte(); break;
    case 6: v.vt = VT_I8; v.llVal = in.Value<int64_t>(); break;
    case 7: v.vt = VT_R4; v.fltVal = in.Value<float>(); break;
    case 8: v.vt = VT_R8; v.dblVal = in.Value<double>(); break;
    case 9: v.vt = VT_BOOL; v.boolVal = in.Byte() & 1 ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 10: v.vt = VT_BSTR; v.bstrVal = Text(in); break;
    case 11: v.vt = VT_BSTR; v.bstrVal = nullptr; break;  // a null text is the empty text
    case 12: v.vt = VT_ERROR; v.lVal = in.Value<int32_t>(); break;
    case 13: v.vt = VT_UI4; v.ulVal = in.Value<uint32_t>(); break;
    case 14:
      v.vt = VT_DISPATCH;
      v.pdispVal = object;
      object->AddRef();
      break;
    default: v.vt = static_cast<VARTYPE>(in.Value<uint16_t>() & ~VT_BYREF); break;  // any type code
  }
}

// An argument: a value, or a reference into store.
void Argument(Reader& in, VARIANT& v, ArgumentStore& store) {
  const uint8_t selector = in.Byte();
  VariantInit(&v);
  switch (selector >> 4) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
      PlainValue(selector, in, v);
      break;
    case 9: store.i4 = in.Value<int32_t>(); v.vt = VT_BYREF | VT_I4; v.plVal = &store.i4; break;
    case 10: store.i4 = in.Value<int32_t>(); v.vt = VT_BYREF | VT_INT; v.plVal = &store.i4; break;
    case 11: store.r8 = in.Value<double>(); v.vt = VT_BYREF | VT_R8; v.pdblVal = &store.r8; break;
    case 12: store.i2 = in.Value<int16_t>(); v.vt = VT_BYREF | VT_I2; v.byref = &store.i2; break;
    case 13:
      store.bstr = store.bstrBefore = Text(in);
      v.vt = VT_BYREF | VT_BSTR;
      v.pbstrVal = &store.bstr;
      break;
    case 14:
      PlainValue(in.Byte(), in, store.inner);
      v.vt = VT_BYREF | VT_VARIANT;
      v.pvarVal = &store.inner;
      break;
    default: {
      // A null reference of any type.
      static constexpr VARTYPE kTypes[] = {VT_I4, VT_INT, VT_R8, VT_BSTR, VT_VARIANT, VT_I2, VT_UI1,
                                           VT_BOOL};
      v.vt = VT_BYREF | kTypes[selector % 8];
      v.byref = nullptr;
      break;
    }
  }
}

// Frees what an argument holds after the call: the caller's VARIANTs and the texts an [out]
// reference received. A VARIANT by reference that the call changed must hold a value that can
// be cleared; one it left may still hold a type code the input made up (with nothing in it).
void Release(VARIANT& v, ArgumentStore& store, VARTYPE innerBefore) {
  if (v.vt == (VT_BYREF | VT_VARIANT) && VariantClear(&store.inner) != S_OK &&
      store.inner.vt != innerBefore) {
    Contradiction("an [out] VARIANT holds what cannot be cleared", store.inner.vt);
  }
  if (store.bstr != store.bstrBefore) SysFreeString(store.bstr);
  SysFreeString(store.bstrBefore);
  if ((v.vt & VT_BYREF) == 0) VariantClear(&v);  // a made-up type code holds nothing to free
}

DISPID PickMethod(uint8_t b) {
  if (b >= 0xF0) return kNoMethod[b % std::size(kNoMethod)];
  auto it = methods.begin();
  std::advance(it, b % methods.size());
  return it->first;
}

bool Expected(HRESULT hr) {
  switch (hr) {
    case S_OK: case DISP_E_MEMBERNOTFOUND: case DISP_E_BADPARAMCOUNT: case DISP_E_TYPEMISMATCH:
    case DISP_E_OVERFLOW: case DISP_E_NONAMEDARGS: case DISP_E_EXCEPTION: case E_INVALIDARG:
    case E_OUTOFMEMORY:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/automation_invoke.XXXXXX";
  if (mkdtemp(pattern) == nullptr) Contradiction("no scratch directory");
  directory = pattern;
  std::atexit(RemoveScratch);
  setenv("TAMRIX_REGISTRY", directory.c_str(), 1);
  if (DllRegisterServer() != S_OK) Contradiction("the server does not register");
  if (CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                       reinterpret_cast<void**>(&object)) != S_OK) {
    Contradiction("no object");
  }
  ITypeInfo* info = nullptr;
  if (object->GetTypeInfo(0, 0, &info) != S_OK) Contradiction("no type information");
  TYPEATTR* type = nullptr;
  if (info->GetTypeAttr(&type) != S_OK) Contradiction("no type attributes");
  for (UINT i = 0; i < type->cFuncs; ++i) {
    FUNCDESC* description = nullptr;
    if (info->GetFuncDesc(i, &description) != S_OK) Contradiction("no description of method", i);
    Method method;
    for (int16_t p = 0; p < description->cParams; ++p) {
      const USHORT flags = description->lprgelemdescParam[p].paramdesc.wParamFlags;
      if ((flags & PARAMFLAG_FRETVAL) != 0) {
        method.retval = true;
      } else {
        method.out.push_back((flags & PARAMFLAG_FOUT) != 0);
      }
    }
    if (std::find(std::begin(kNeverCalled), std::end(kNeverCalled), description->memid) ==
        std::end(kNeverCalled)) {
      methods[description->memid] = method;
    }
    info->ReleaseFuncDesc(description);
  }
  info->ReleaseTypeAttr(type);
  info->Release();
  if (methods.empty()) Contradiction("no late-bound methods");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  const DISPID dispid = PickMethod(in.Byte());
  const uint8_t shape = in.Byte();
  static constexpr WORD kFlags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET,
                                    DISPATCH_METHOD | DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT};
  const WORD flags = kFlags[shape & 3];
  const bool named = (shape & 0x04) != 0;
  const bool noArgumentArray = (shape & 0x08) != 0 && (shape & 0x10) != 0;
  const bool noParams = (shape & 0x08) != 0 && (shape & 0x10) == 0 && (shape & 0x20) != 0;
  const bool wantResult = (shape & 0x40) == 0;
  const bool wantDetails = (shape & 0x80) == 0;
  const UINT count = in.Byte() % 10;

  std::vector<VARIANT> args(count);
  std::vector<ArgumentStore> stores(count);
  std::vector<VARTYPE> innerBefore(count);
  for (UINT i = 0; i < count; ++i) {
    Argument(in, args[i], stores[i]);
    innerBefore[i] = stores[i].inner.vt;
  }
  DISPID namedIds[] = {DISPID_PROPERTYPUT};
  DISPPARAMS params{noArgumentArray ? nullptr : args.data(), named ? namedIds : nullptr, count,
                    named && count > 0 ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  UINT argError = 0xDEADu;

  const HRESULT hr = object->Invoke(dispid, IID_NULL, 0, flags, noParams ? nullptr : &params,
                                    wantResult ? &result : nullptr,
                                    wantDetails ? &exception : nullptr,
                                    wantDetails ? &argError : nullptr);

  if (!Expected(hr)) Contradiction("a status Invoke does not give", hr);
  const auto known = methods.find(dispid);
  const bool callable = known != methods.end() && (flags & DISPATCH_METHOD) != 0;
  const UINT given = noParams ? 0 : count;
  const UINT namedGiven = noParams ? 0 : params.cNamedArgs;
  if (callable && namedGiven == 0 && !(noArgumentArray && count > 0)) {
    const bool rightCount = given == known->second.out.size();
    if (hr == DISP_E_BADPARAMCOUNT && rightCount) Contradiction("the right count was refused", given);
    if (!rightCount && hr != DISP_E_BADPARAMCOUNT) Contradiction("a wrong count was taken", hr);
  }
  if (known == methods.end() && hr != DISP_E_MEMBERNOTFOUND) {
    Contradiction("a dispatch identifier of no method was served", dispid);
  }
  if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) && wantDetails && argError != 0xDEADu &&
      argError >= given) {
    Contradiction("the argument-error index is past the arguments", argError);
  }
  if (hr == DISP_E_EXCEPTION && wantDetails && SUCCEEDED(exception.scode)) {
    Contradiction("a failure without its HRESULT", exception.scode);
  }
  if (hr == S_OK && wantResult) {
    if (known->second.retval && result.vt == VT_EMPTY) Contradiction("no result", dispid);
    if (!known->second.retval && result.vt != VT_EMPTY) Contradiction("a result of none", result.vt);
  }
  if (hr == S_OK) {
    // Every [out] VARIANT by reference received its value.
    for (UINT k = 0; k < given && k < known->second.out.size(); ++k) {
      const VARIANT& arg = args[given - 1 - k];
      if (known->second.out[k] && arg.vt == (VT_BYREF | VT_VARIANT) &&
          stores[given - 1 - k].inner.vt == VT_EMPTY) {
        Contradiction("an [out] VARIANT received nothing", static_cast<long>(k));
      }
    }
  }
  if (VariantClear(&result) != S_OK) Contradiction("the result cannot be cleared", result.vt);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  for (UINT i = 0; i < count; ++i) Release(args[i], stores[i], innerBefore[i]);
  return 0;
}
