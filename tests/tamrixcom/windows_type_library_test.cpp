// The type library TamrixCom.dll carries is the one widl compiled from the IDL; the Linux build
// writes its own table and declarations from the same IDL with its own reader. The library the
// system loads from the module must say what that reader reads, item by item, or the two
// platforms would serve different methods.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tamrixcom/idl/idl_reader.h"
#include "tamrixcom/idl_description.h"
#include "tamrixcom/windows_server_support.h"

namespace {

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string Narrow(BSTR text) {
  std::string narrow;
  for (UINT i = 0; text != nullptr && i < SysStringLen(text); ++i) {
    narrow += static_cast<char>(text[i]);
  }
  SysFreeString(text);
  return narrow;
}

std::string Unbraced(const GUID& guid) {
  OLECHAR text[40] = {};
  StringFromGUID2(guid, text, 40);
  std::string narrow;
  for (int i = 1; text[i] != 0 && text[i] != L'}'; ++i) narrow += static_cast<char>(text[i]);
  return narrow;
}

// A type's name and help string, or a member's (memid).
void Documentation(ITypeInfo* info, MEMBERID memid, std::string& name, std::string& help) {
  BSTR n = nullptr;
  BSTR h = nullptr;
  ASSERT_EQ(info->GetDocumentation(memid, &n, &h, nullptr, nullptr), S_OK);
  name = Narrow(n);
  help = Narrow(h);
}

std::string TypeName(ITypeInfo* info) {
  std::string name, help;
  Documentation(info, MEMBERID_NIL, name, help);
  return name;
}

// The type a reference of `info` names.
ITypeInfo* Referenced(ITypeInfo* info, int implIndex) {
  HREFTYPE ref = 0;
  ITypeInfo* target = nullptr;
  if (info->GetRefTypeOfImplType(implIndex, &ref) != S_OK) return nullptr;
  if (info->GetRefTypeInfo(ref, &target) != S_OK) return nullptr;
  return target;
}

int IndexOf(const idl::Library& library, const std::string& name) {
  for (size_t i = 0; i < library.interfaces.size(); ++i) {
    if (library.interfaces[i].name == name) return static_cast<int>(i);
  }
  return name == "IDispatch" ? -1 : -2;
}

// A dual interface's function-table half: its own methods with their slots and parameters.
void ReadInterface(ITypeInfo* dispatch, idl::Library& library) {
  ITypeInfo* vtable = Referenced(dispatch, -1);
  ASSERT_NE(vtable, nullptr);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
  idl::Interface itf;
  Documentation(vtable, MEMBERID_NIL, itf.name, itf.help);
  itf.uuid = Unbraced(attr->guid);
  // What the reader records of the flags; the compiler adds what follows from the base.
  itf.typeFlags = attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
  ITypeInfo* base = Referenced(vtable, 0);
  ASSERT_NE(base, nullptr);
  itf.base = IndexOf(library, TypeName(base));
  base->Release();
  for (UINT f = 0; f < attr->cFuncs; ++f) {
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(f, &desc), S_OK);
    idl::Method method;
    method.dispid = desc->memid;
    method.slot = desc->oVft / static_cast<int>(sizeof(void*));
    Documentation(vtable, desc->memid, method.name, method.help);
    BSTR names[16] = {};
    UINT count = 0;
    ASSERT_EQ(vtable->GetNames(desc->memid, names, 16, &count), S_OK);
    ASSERT_EQ(count, static_cast<UINT>(desc->cParams) + 1) << method.name;
    Narrow(names[0]);
    for (SHORT p = 0; p < desc->cParams; ++p) {
      const ELEMDESC& e = desc->lprgelemdescParam[p];
      const USHORT flags = e.paramdesc.wParamFlags;
      const bool out = (flags & PARAMFLAG_FOUT) != 0;
      const VARTYPE vt = out && e.tdesc.vt == VT_PTR ? e.tdesc.lptdesc->vt : e.tdesc.vt;
      method.params.push_back({Narrow(names[p + 1]), vt, flags});
    }
    itf.methods.push_back(std::move(method));
    vtable->ReleaseFuncDesc(desc);
  }
  vtable->ReleaseTypeAttr(attr);
  vtable->Release();
  library.interfaces.push_back(std::move(itf));
}

void ReadCoclass(ITypeInfo* info, idl::Library& library) {
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  idl::Coclass coclass;
  Documentation(info, MEMBERID_NIL, coclass.name, coclass.help);
  coclass.uuid = Unbraced(attr->guid);
  coclass.typeFlags = attr->wTypeFlags;
  coclass.defaultInterface = -2;
  for (UINT i = 0; i < attr->cImplTypes; ++i) {
    INT implFlags = 0;
    ASSERT_EQ(info->GetImplTypeFlags(i, &implFlags), S_OK);
    ITypeInfo* target = Referenced(info, static_cast<int>(i));
    ASSERT_NE(target, nullptr);
    if ((implFlags & IMPLTYPEFLAG_FDEFAULT) != 0) {
      coclass.defaultInterface = IndexOf(library, TypeName(target));
    }
    target->Release();
  }
  info->ReleaseTypeAttr(attr);
  library.coclasses.push_back(std::move(coclass));
}

// The module's type library in the reader's shape.
idl::Library FromModule(ITypeLib* typeLib) {
  idl::Library library;
  TLIBATTR* attr = nullptr;
  EXPECT_EQ(typeLib->GetLibAttr(&attr), S_OK);
  if (attr == nullptr) return library;
  library.uuid = Unbraced(attr->guid);
  library.major = attr->wMajorVerNum;
  library.minor = attr->wMinorVerNum;
  library.lcid = attr->lcid;
  typeLib->ReleaseTLibAttr(attr);
  BSTR name = nullptr;
  BSTR help = nullptr;
  EXPECT_EQ(typeLib->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  library.name = Narrow(name);
  library.help = Narrow(help);
  for (UINT i = 0; i < typeLib->GetTypeInfoCount(); ++i) {
    ITypeInfo* info = nullptr;
    TYPEKIND kind = TKIND_MAX;
    EXPECT_EQ(typeLib->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(typeLib->GetTypeInfo(i, &info), S_OK);
    if (info == nullptr) continue;
    if (kind == TKIND_DISPATCH) {
      ReadInterface(info, library);
    } else if (kind == TKIND_COCLASS) {
      ReadCoclass(info, library);
    } else {
      ADD_FAILURE() << "type " << i << " of kind " << kind << ": the IDL declares none";
    }
    info->Release();
  }
  return library;
}

TEST(ServerTypeLibrary, SaysWhatTheIdlSays) {
  std::ifstream in(TAMRIXCOM_IDL_PATH);
  std::stringstream text;
  text << in.rdbuf();
  const idl::ReadResult idl = idl::Read(text.str());
  ASSERT_EQ(idl.error, "") << TAMRIXCOM_IDL_PATH;

  ITypeLib* typeLib = nullptr;
  const std::wstring path = Wide(automation_testing::ServerPath());
  ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &typeLib), S_OK);
  idl_testing::ExpectSameDescription(idl.library, FromModule(typeLib), "module");
  typeLib->Release();
}

}  // namespace
