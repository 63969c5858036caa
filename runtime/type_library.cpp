// Type libraries: the copy of a module's resource table, the ITypeLib and ITypeInfo objects over
// it, and their registration.
#include "runtime/type_library.h"

#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

#include "runtime/late_binding.h"
#include "runtime/registry.h"
#include "runtime/text_conversion.h"

namespace automation {
namespace {

bool Text(const char* text, std::string& out) {
  if (text == nullptr) return false;
  out = text;
  return true;
}

bool PassableType(const TLIBPARAM& p) {
  const bool out = (p.flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) != 0;
  switch (p.vt) {
    case VT_INT: case VT_I4: case VT_R8: case VT_BSTR: case VT_I8: case VT_UI1:
      return true;
    case VT_BOOL:
      return !out;
    default:
      return false;
  }
}

bool CopyMethod(const TLIBMETHOD& m, MethodModel& out) {
  out.dispid = m.dispid;
  out.slot = m.slot;
  if (m.slot < 0 || !Text(m.name, out.name) || !Text(m.help, out.help)) return false;
  if (m.paramCount > 0 && m.params == nullptr) return false;
  for (uint16_t i = 0; i < m.paramCount; ++i) {
    const TLIBPARAM& p = m.params[i];
    ParameterModel param{"", p.vt, p.flags};
    if (!Text(p.name, param.name) || !PassableType(p)) return false;
    // Only the last parameter can be the method's result.
    if (param.retval() && i + 1 != m.paramCount) return false;
    out.params.push_back(std::move(param));
  }
  return true;
}

bool CopyInterface(const TLIBINTERFACE& in, int count, InterfaceModel& out) {
  if (in.iid == nullptr || !Text(in.name, out.name) || !Text(in.help, out.help)) return false;
  if (in.base < -1 || in.base >= count) return false;
  out.iid = *in.iid;
  out.base = in.base;
  out.typeFlags = in.typeFlags;
  if (in.methodCount > 0 && in.methods == nullptr) return false;
  for (uint16_t i = 0; i < in.methodCount; ++i) {
    out.methods.emplace_back();
    if (!CopyMethod(in.methods[i], out.methods.back())) return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const LibraryModel> LibraryModel::FromResource(const TLIBRESOURCE& r) {
  auto model = std::make_shared<LibraryModel>();
  if (r.libid == nullptr || !Text(r.name, model->name) || !Text(r.help, model->help)) return {};
  model->libid = *r.libid;
  model->major = r.major;
  model->minor = r.minor;
  model->lcid = r.lcid;
  if ((r.interfaceCount > 0 && r.interfaces == nullptr) ||
      (r.coclassCount > 0 && r.coclasses == nullptr)) {
    return {};
  }
  for (uint16_t i = 0; i < r.interfaceCount; ++i) {
    model->interfaces.emplace_back();
    if (!CopyInterface(r.interfaces[i], r.interfaceCount, model->interfaces.back())) return {};
  }
  for (uint16_t i = 0; i < r.coclassCount; ++i) {
    const TLIBCOCLASS& c = r.coclasses[i];
    CoclassModel coclass{};
    if (c.clsid == nullptr || !Text(c.name, coclass.name) || !Text(c.help, coclass.help) ||
        c.defaultInterface < 0 || c.defaultInterface >= r.interfaceCount) {
      return {};
    }
    coclass.clsid = *c.clsid;
    coclass.defaultInterface = c.defaultInterface;
    coclass.typeFlags = c.typeFlags;
    model->coclasses.push_back(std::move(coclass));
  }
  return model;
}

namespace {

HRESULT NewBstr(std::string_view utf8, BSTR* out) {
  if (out == nullptr) return S_OK;
  const std::u16string wide = Utf16(utf8);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT Documentation(const std::string& name, const std::string& help, BSTR* nameOut,
                      BSTR* helpOut) {
  if (nameOut != nullptr) *nameOut = nullptr;
  if (helpOut != nullptr) *helpOut = nullptr;
  HRESULT hr = NewBstr(name, nameOut);
  if (SUCCEEDED(hr)) hr = NewBstr(help, helpOut);
  if (FAILED(hr) && nameOut != nullptr) {
    SysFreeString(*nameOut);
    *nameOut = nullptr;
  }
  return hr;
}

bool SameName(const std::string& a, LPCOLESTR wide) {
  if (wide == nullptr) return false;
  size_t len = 0;
  while (wide[len] != 0) ++len;
  const std::string b = Utf8(std::u16string_view(wide, len));
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The reference count every object of the runtime keeps; apartment-threaded objects need no
// more, but the count is atomic so that a stray Release from another thread cannot corrupt it.
template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;
  HRESULT Answer(REFIID iid, const IID& own, void** object) {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == own) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class TypeInfo final : public RefCounted<ITypeInfo> {
 public:
  TypeInfo(std::shared_ptr<const LibraryModel> library, size_t index)
      : library_(std::move(library)), interface_(library_->interfaces[index]) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return Answer(iid, IID_ITypeInfo, object);
  }

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (attr == nullptr) return E_INVALIDARG;
    auto* a = new (std::nothrow) TYPEATTR{};
    if (a == nullptr) return E_OUTOFMEMORY;
    a->guid = interface_.iid;
    a->lcid = library_->lcid;
    a->typekind = (interface_.typeFlags & TYPEFLAG_FDUAL) != 0 ? TKIND_DISPATCH : TKIND_INTERFACE;
    a->cFuncs = static_cast<WORD>(interface_.methods.size());
    a->cImplTypes = 1;
    a->cbSizeVft = static_cast<WORD>(TableSize() * sizeof(void*));
    a->wTypeFlags = interface_.typeFlags;
    a->wMajorVerNum = library_->major;
    a->wMinorVerNum = library_->minor;
    *attr = a;
    return S_OK;
  }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (desc == nullptr) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= interface_.methods.size()) return TYPE_E_ELEMENTNOTFOUND;
    const MethodModel& m = interface_.methods[index];
    try {
      auto block = std::make_unique<FuncDescBlock>();
      block->params.resize(m.params.size());
      block->pointees.resize(m.params.size());
      for (size_t i = 0; i < m.params.size(); ++i) {
        ELEMDESC& e = block->params[i];
        e.paramdesc.wParamFlags = m.params[i].flags;
        if (m.params[i].out()) {
          block->pointees[i].vt = m.params[i].vt;
          e.tdesc.vt = VT_PTR;
          e.tdesc.lptdesc = &block->pointees[i];
        } else {
          e.tdesc.vt = m.params[i].vt;
        }
      }
      FUNCDESC& d = block->desc;
      d.memid = m.dispid;
      d.funckind = FUNC_PUREVIRTUAL;
      d.invkind = INVOKE_FUNC;
      d.callconv = CC_CDECL;
      d.cParams = static_cast<int16_t>(m.params.size());
      d.cParamsOpt = 0;
      d.oVft = static_cast<int16_t>(m.slot * sizeof(void*));
      d.elemdescFunc.tdesc.vt = VT_HRESULT;
      d.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
      *desc = &block->desc;
      std::lock_guard<std::mutex> guard(mutex_);
      descriptions_[*desc] = std::move(block);
    } catch (const std::bad_alloc&) {
      *desc = nullptr;
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_INVALIDARG;
    *count = 0;
    const MethodModel* m = Find(memid);
    if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    std::vector<const std::string*> all{&m->name};
    for (const auto& p : m->params) all.push_back(&p.name);
    for (UINT i = 0; i < maxNames && i < all.size(); ++i) {
      if (FAILED(NewBstr(*all[i], &names[i]))) {
        while (i > 0) SysFreeString(names[--i]);
        return E_OUTOFMEMORY;
      }
      *count = i + 1;
    }
    return S_OK;
  }

  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) override {
    if (names == nullptr || memids == nullptr || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) memids[i] = DISPID_UNKNOWN;
    const MethodModel* method = nullptr;
    for (const auto& m : interface_.methods) {
      if (SameName(m.name, names[0])) method = &m;
    }
    if (method == nullptr) return DISP_E_UNKNOWNNAME;
    memids[0] = method->dispid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      for (size_t k = 0; k < method->params.size(); ++k) {
        if (SameName(method->params[k].name, names[i])) memids[i] = static_cast<MEMBERID>(k);
      }
      if (memids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    if (instance == nullptr) return E_INVALIDARG;
    const MethodModel* m = Find(memid);
    if (m == nullptr || (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) {
      return DISP_E_MEMBERNOTFOUND;
    }
    return InvokeMethod(instance, *m, params, result, exception, argError);
  }

  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* help) override {
    if (memid == DISPID_UNKNOWN) return Documentation(interface_.name, interface_.help, name, help);
    const MethodModel* m = Find(memid);
    if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    return Documentation(m->name, m->help, name, help);
  }

  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  void ReleaseFuncDesc(FUNCDESC* desc) override {
    std::lock_guard<std::mutex> guard(mutex_);
    descriptions_.erase(desc);
  }

 private:
  struct FuncDescBlock {
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
    std::vector<TYPEDESC> pointees;
  };

  const MethodModel* Find(MEMBERID memid) const {
    for (const auto& m : interface_.methods) {
      if (m.dispid == memid) return &m;
    }
    return nullptr;
  }

  // Slots up to the last of this interface's own methods; IDispatch's seven at least.
  size_t TableSize() const {
    size_t size = 7;
    for (const auto& m : interface_.methods) size = std::max(size, static_cast<size_t>(m.slot) + 1);
    return size;
  }

  std::shared_ptr<const LibraryModel> library_;
  const InterfaceModel& interface_;
  std::mutex mutex_;
  std::map<const FUNCDESC*, std::unique_ptr<FuncDescBlock>> descriptions_;
};

class TypeLib final : public RefCounted<ITypeLib> {
 public:
  explicit TypeLib(std::shared_ptr<const LibraryModel> model) : model_(std::move(model)) {}

  const LibraryModel& model() const { return *model_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return Answer(iid, IID_ITypeLib, object);
  }

  UINT GetTypeInfoCount() override {
    return static_cast<UINT>(model_->interfaces.size() + model_->coclasses.size());
  }

  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    for (size_t i = 0; i < model_->interfaces.size(); ++i) {
      if (model_->interfaces[i].iid == guid) {
        *info = new (std::nothrow) TypeInfo(model_, i);
        return *info != nullptr ? S_OK : E_OUTOFMEMORY;
      }
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetLibAttr(GUID* libid, WORD* major, WORD* minor, LCID* lcid) override {
    if (libid != nullptr) *libid = model_->libid;
    if (major != nullptr) *major = model_->major;
    if (minor != nullptr) *minor = model_->minor;
    if (lcid != nullptr) *lcid = model_->lcid;
    return S_OK;
  }

  HRESULT GetDocumentation(int index, BSTR* name, BSTR* help) override {
    if (index == -1) return Documentation(model_->name, model_->help, name, help);
    if (index < 0 || static_cast<UINT>(index) >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
    const size_t i = static_cast<size_t>(index);
    if (i < model_->interfaces.size()) {
      return Documentation(model_->interfaces[i].name, model_->interfaces[i].help, name, help);
    }
    const CoclassModel& c = model_->coclasses[i - model_->interfaces.size()];
    return Documentation(c.name, c.help, name, help);
  }

 private:
  std::shared_ptr<const LibraryModel> model_;
};

std::string VersionText(WORD major, WORD minor) {
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x", major, minor);
  return text;
}


// The proxy/stub class of automation-compatible interfaces.
constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

}  // namespace
}  // namespace automation

using automation::LibraryModel;
using automation::TypeLib;

extern "C" {

HRESULT CreateTypeLibFromResource(const TLIBRESOURCE* resource, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (resource == nullptr) return E_INVALIDARG;
  try {
    auto model = LibraryModel::FromResource(*resource);
    if (model == nullptr) return TYPE_E_CANTLOADLIBRARY;
    *out = new TypeLib(std::move(model));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT LoadTypeLib(const char* modulePath, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (modulePath == nullptr || *modulePath == 0) return E_INVALIDARG;
  void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
  auto resource =
      reinterpret_cast<DllTypeLibResourceFunction>(dlsym(module, "DllTypeLibResource"));
  HRESULT hr = TYPE_E_CANTLOADLIBRARY;
  if (resource != nullptr && resource(1) != nullptr) {
    hr = CreateTypeLibFromResource(resource(1), out);
  }
  dlclose(module);
  return hr;
}

HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID, ITypeLib** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string base = "TypeLib\\" + automation::GuidKey(libid);
  std::string path;
  const LONG read = automation::RegistryStore::Read([&](const automation::RegistryKey& tree) {
    const automation::RegistryKey* library = tree.Lookup(base);
    if (library == nullptr) return ERROR_SUCCESS;
    // The highest registered minor version of the major version asked for.
    const automation::RegistryKey* best = nullptr;
    unsigned bestMinor = 0;
    for (const auto& version : library->subkeys) {
      unsigned ma = 0, mi = 0;
      char extra = 0;
      if (std::sscanf(version->name.c_str(), "%x.%x%c", &ma, &mi, &extra) == 2 && ma == major &&
          mi >= minor && (best == nullptr || mi > bestMinor)) {
        best = version.get();
        bestMinor = mi;
      }
    }
    const automation::RegistryKey* module = best != nullptr ? best->Lookup("0\\linux64") : nullptr;
    const std::string* value = module != nullptr ? module->Value("") : nullptr;
    if (value != nullptr) path = *value;
    return ERROR_SUCCESS;
  });
  if (read == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
  if (read != ERROR_SUCCESS || path.empty()) return TYPE_E_LIBNOTREGISTERED;
  ITypeLib* library = nullptr;
  const HRESULT hr = LoadTypeLib(path.c_str(), &library);
  if (FAILED(hr)) return hr;
  GUID loaded{};
  library->GetLibAttr(&loaded, nullptr, nullptr, nullptr);
  if (!(loaded == libid)) {
    library->Release();
    return TYPE_E_CANTLOADLIBRARY;
  }
  *out = library;
  return S_OK;
}

// All of a registration's keys are one change of the registry: read once, replaced once.
HRESULT RegisterTypeLib(ITypeLib* typeLib, const char* modulePath, const char* helpDir) {
  auto* library = dynamic_cast<TypeLib*>(typeLib);
  if (library == nullptr || modulePath == nullptr) return E_INVALIDARG;
  const LibraryModel& m = library->model();
  const std::string libid = automation::GuidKey(m.libid);
  const std::string version = "TypeLib\\" + libid + "\\" + automation::VersionText(m.major, m.minor);
  struct Entry {
    std::string path;
    const char* valueName;
    std::string value;
  };
  std::vector<Entry> entries = {
      {version, "", m.help},
      {version + "\\FLAGS", "", "0"},
      {version + "\\0\\linux64", "", modulePath},
      {version + "\\HELPDIR", "", helpDir != nullptr ? helpDir : ""},
  };
  for (const auto& i : m.interfaces) {
    if ((i.typeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) == 0) continue;
    const std::string key = "Interface\\" + automation::GuidKey(i.iid);
    entries.push_back({key, "", i.name});
    entries.push_back({key + "\\ProxyStubClsid32", "", automation::kAutomationMarshaler});
    entries.push_back({key + "\\TypeLib", "", libid});
    entries.push_back({key + "\\TypeLib", "Version", automation::VersionText(m.major, m.minor)});
  }
  LONG written = ERROR_CANTWRITE;
  try {
    written = automation::RegistryStore::Change([&](automation::RegistryKey& tree, bool& changed) {
      for (const auto& e : entries) tree.Create(e.path).SetValue(e.valueName, e.value);
      changed = true;
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (written == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
  return written == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

// Found and removed in one change of the registry.
HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID) {
  const std::string id = automation::GuidKey(libid);
  const std::string version = automation::VersionText(major, minor);
  HRESULT hr = S_OK;
  LONG changed = ERROR_CANTWRITE;
  try {
    changed = automation::RegistryStore::Change([&](automation::RegistryKey& tree, bool& edited) {
      automation::RegistryKey* libraries = tree.Find("TypeLib");
      automation::RegistryKey* library = libraries != nullptr ? libraries->Find(id) : nullptr;
      if (library == nullptr || library->Find(version) == nullptr) {
        hr = TYPE_E_LIBNOTREGISTERED;
        return ERROR_SUCCESS;
      }
      // The interfaces registered for this library and version.
      if (automation::RegistryKey* interfaces = tree.Find("Interface")) {
        auto& keys = interfaces->subkeys;
        std::erase_if(keys, [&](const std::unique_ptr<automation::RegistryKey>& key) {
          const automation::RegistryKey* typeLib = key->Find("TypeLib");
          const std::string* registeredId = typeLib != nullptr ? typeLib->Value("") : nullptr;
          const std::string* registeredVersion =
              typeLib != nullptr ? typeLib->Value("Version") : nullptr;
          return registeredId != nullptr && strcasecmp(registeredId->c_str(), id.c_str()) == 0 &&
                 registeredVersion != nullptr && *registeredVersion == version;
        });
      }
      library->Remove(version);
      if (library->subkeys.empty()) libraries->Remove(id);
      edited = true;
      return ERROR_SUCCESS;
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (changed == ERROR_ACCESS_DENIED) return E_ACCESSDENIED;
  if (changed == ERROR_BADDB) return TYPE_E_LIBNOTREGISTERED;  // nothing could be read
  return changed == ERROR_SUCCESS ? hr : TYPE_E_REGISTRYACCESS;
}

}  // extern "C"
