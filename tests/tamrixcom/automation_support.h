// Helpers for the automation tests: owned BSTRs and interface pointers, a private class registry
// for each test (Linux), and a late-bound call that builds its [out] arguments from the type
// information.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "include/tamrixcom.h"
#if !defined(_WIN32)
#include <stdlib.h>
#include <unistd.h>

#include "support/scoped_env.h"
#endif

namespace automation_testing {

struct BstrFree {
  void operator()(OLECHAR* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrFree>;

// The runtime's characters: char16_t on Linux, wchar_t on Windows, UTF-16 on both.
using OleString = std::basic_string<OLECHAR>;
inline OleString Ole(std::u16string_view text) { return OleString(text.begin(), text.end()); }

inline Bstr MakeBstr(std::u16string_view text) {
  return Bstr(SysAllocStringLen(Ole(text).data(), static_cast<UINT>(text.size())));
}

inline std::u16string Text(BSTR text) {
  return std::u16string(text, text + SysStringLen(text));
}

inline std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// An interface pointer released when it goes.
template <class Interface>
class Ref {
 public:
  Ref() = default;
  explicit Ref(Interface* p) : p_(p) {}
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  Interface* get() const { return p_; }
  Interface* operator->() const { return p_; }
  void** out() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Interface* p_ = nullptr;
};

#if !defined(_WIN32)
// A registry of its own in a fresh directory, removed afterwards.
class TemporaryRegistry {
 public:
  TemporaryRegistry() {
    char pattern[] = "/tmp/tamrix-registry-XXXXXX";
    dir_ = mkdtemp(pattern);
    env_ = std::make_unique<testing_support::ScopedEnv>("TAMRIX_REGISTRY", dir_.c_str());
  }
  ~TemporaryRegistry() {
    env_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::string& dir() const { return dir_; }
  std::string file() const { return dir_ + "/HKEY_CLASSES_ROOT.json"; }

 private:
  std::string dir_;
  std::unique_ptr<testing_support::ScopedEnv> env_;
};

inline std::string RegistryValue(const std::string& path, const char* valueName = nullptr) {
  char buffer[1024];
  DWORD size = sizeof buffer;
  if (RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, buffer, &size) !=
      ERROR_SUCCESS) {
    return "<missing>";
  }
  return buffer;
}

#endif

// "{XXXXXXXX-XXXX-...}", as the registry names a GUID.
inline std::string GuidKey(REFGUID guid) {
#if defined(_WIN32)
  OLECHAR text[40] = {};
  const int length = StringFromGUID2(guid, text, 40);
  return std::string(text, text + (length > 0 ? length - 1 : 0));
#else
  char text[40];
  StringFromGUID2(guid, text, sizeof text);
  return text;
#endif
}

// What registering the server writes for its class, the same on both platforms: the ProgIDs and
// the class's key, with the full path of the server module as its in-process server.
struct RegistryEntry {
  std::string path;
  const char* valueName;  // null: the key's default value
  std::string expected;
};
inline std::vector<RegistryEntry> ClassRegistration(const std::string& server) {
  const std::string clsid = GuidKey(CLSID_Tamrix);
  const std::string classKey = "CLSID\\" + clsid;
  return {
      {"TamrixCom.Tamrix.1", nullptr, "Tamrix Class"},
      {"TamrixCom.Tamrix.1\\CLSID", nullptr, clsid},
      {"TamrixCom.Tamrix", nullptr, "Tamrix Class"},
      {"TamrixCom.Tamrix\\CLSID", nullptr, clsid},
      {"TamrixCom.Tamrix\\CurVer", nullptr, "TamrixCom.Tamrix.1"},
      {classKey, nullptr, "Tamrix Class"},
      {classKey + "\\ProgID", nullptr, "TamrixCom.Tamrix.1"},
      {classKey + "\\VersionIndependentProgID", nullptr, "TamrixCom.Tamrix"},
      {classKey + "\\InprocServer32", nullptr, server},
      {classKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {classKey + "\\TypeLib", nullptr, GuidKey(LIBID_TamrixCOMLib)},
      {"TypeLib\\" + GuidKey(LIBID_TamrixCOMLib) + "\\2.2", nullptr,
       "TamrixCom 2.02 Type Library"},
  };
}

// Names late binding finds (the methods of ITamrix, in any letter case) and does not (those of
// the later interfaces).
struct LateBoundName {
  const char* name;
  HRESULT hr;
  DISPID dispid;
};
constexpr LateBoundName kLateBoundNames[] = {
    {"GetFaultHistory", S_OK, 79},
    {"GetDLLVersion", S_OK, 1},
    {"getvarnum", S_OK, 3},
    {"GetMaxRinglinkNodes", S_OK, 68},
    {"HandleISCFile", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    {"UseComPort2", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    {"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
};

// An object that aggregates the server's object and counts what reaches it.
class Outer final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    ++queries;
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner != nullptr ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  IUnknown* inner = nullptr;
  ULONG refs = 1;
  int queries = 0;
};

// The outcome of a late-bound call: Invoke's HRESULT, the method's result and its [out] values
// in parameter order.
struct LateBoundResult {
  HRESULT hr = E_FAIL;
  UINT argError = ~0u;
  HRESULT scode = S_OK;
  VARIANT result{};
  std::vector<VARIANT> outs;
  LateBoundResult() = default;
  LateBoundResult(const LateBoundResult&) = delete;
  LateBoundResult& operator=(const LateBoundResult&) = delete;
  LateBoundResult(LateBoundResult&& other) noexcept
      : hr(other.hr), argError(other.argError), scode(other.scode), result(other.result),
        outs(std::move(other.outs)) {
    VariantInit(&other.result);
    other.outs.clear();
  }
  ~LateBoundResult() {
    VariantClear(&result);
    for (auto& v : outs) VariantClear(&v);
  }
};

inline VARIANT IntArg(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

inline VARIANT DoubleArg(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

// Owns its BSTR: clear it with VariantClear.
inline VARIANT TextArg(std::string_view text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = MakeBstr(Wide(text)).release();
  return v;
}

// Calls `name` on object with the [in] arguments given (in parameter order; they are cleared
// afterwards); each [out] parameter gets a VARIANT by reference, holding what `starts` gives it
// (in order) or nothing.
inline LateBoundResult CallLateBound(IDispatch* object, std::string_view name,
                                     std::vector<VARIANT> inputs, std::vector<VARIANT> starts = {}) {
  LateBoundResult r;
  OleString wide = Ole(Wide(name));
  LPOLESTR names[] = {wide.data()};
  DISPID dispid = DISPID_UNKNOWN;
  r.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
  if (FAILED(r.hr)) return r;
  Ref<ITypeInfo> info;
  r.hr = object->GetTypeInfo(0, LOCALE_USER_DEFAULT, reinterpret_cast<ITypeInfo**>(info.out()));
  if (FAILED(r.hr)) return r;
  TYPEATTR* attr = nullptr;
  info->GetTypeAttr(&attr);
  const FUNCDESC* found = nullptr;
  FUNCDESC* desc = nullptr;
  for (UINT i = 0; i < attr->cFuncs && found == nullptr; ++i) {
    info->GetFuncDesc(i, &desc);
    if (desc->memid == dispid) {
      found = desc;
    } else {
      info->ReleaseFuncDesc(desc);
    }
  }
  info->ReleaseTypeAttr(attr);
  // Arguments in parameter order, then reversed as Invoke takes them.
  std::vector<VARIANT> args;
  size_t nextInput = 0;
  size_t outCount = 0;
  for (int16_t i = 0; i < found->cParams; ++i) {
    const USHORT flags = found->lprgelemdescParam[i].paramdesc.wParamFlags;
    if ((flags & PARAMFLAG_FRETVAL) != 0) continue;
    if ((flags & PARAMFLAG_FOUT) != 0) ++outCount;
  }
  r.outs.resize(outCount);
  for (size_t i = 0; i < r.outs.size(); ++i) {
    VariantInit(&r.outs[i]);
    if (i < starts.size()) r.outs[i] = starts[i];
  }
  size_t nextOut = 0;
  for (int16_t i = 0; i < found->cParams; ++i) {
    const USHORT flags = found->lprgelemdescParam[i].paramdesc.wParamFlags;
    if ((flags & PARAMFLAG_FRETVAL) != 0) continue;
    VARIANT a;
    VariantInit(&a);
    if ((flags & PARAMFLAG_FOUT) != 0) {
      a.vt = VT_BYREF | VT_VARIANT;
      a.pvarVal = &r.outs[nextOut++];
    } else if (nextInput < inputs.size()) {
      a = inputs[nextInput++];
    }
    args.push_back(a);
  }
  info->ReleaseFuncDesc(desc);
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO exception{};
  VariantInit(&r.result);
  r.hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &r.result,
                        &exception, &r.argError);
  r.scode = exception.scode;
  for (auto& v : inputs) VariantClear(&v);
  return r;
}

}  // namespace automation_testing
