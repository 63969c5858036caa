// TamrixCom.dll as a Windows client meets it: registered in the system registry, created by ProgID
// through the system's component runtime, held through its class factory, aggregated, and called
// late-bound with the VARIANTs by reference that scripting clients pass.
// The system's headers first; then this file defines the server's identities, which the
// interface header declares.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <initguid.h>

#include <gtest/gtest.h>

#include <string>

#include "include/tamrix.h"
#include "tamrixcom/automation_support.h"
#include "tamrixcom/server_cases.h"
#include "tamrixcom/windows_server_support.h"

namespace {

using namespace automation_testing;

// ---- The module ---------------------------------------------------------------------------

// What the module carries: its type library (TYPELIB 1), its name (string 100), a manifest that
// runs it at its caller's level (resource 2) and the product's version.
TEST(ServerModule, CarriesItsTypeLibraryNameManifestAndVersion) {
  const std::string path = ServerPath();
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), "TYPELIB"), nullptr);
  char name[32] = {};
  EXPECT_EQ(LoadStringA(module, 100, name, sizeof name), 9);
  EXPECT_STREQ(name, "TamrixCom");
  HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(24));
  ASSERT_NE(manifest, nullptr);
  const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                         SizeofResource(module, manifest));
  EXPECT_NE(text.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos) << text;
  FreeLibrary(module);

  DWORD ignored = 0;
  std::string version(GetFileVersionInfoSizeA(path.c_str(), &ignored), '\0');
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(version.size()),
                                  version.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  ASSERT_TRUE(VerQueryValueA(version.data(), "\\", reinterpret_cast<void**>(&fixed), &size));
  EXPECT_EQ(fixed->dwFileVersionMS, (TAMRIX_VERSION_MAJOR << 16u) |
                                        TAMRIX_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(TAMRIX_VERSION_PATCH << 16u));
}

// ---- Registration -------------------------------------------------------------------------

TEST_F(RegisteredServer, WritesTheClassItsProgIdsAndTheTypeLibrary) {
  std::vector<RegistryEntry> cases = ClassRegistration(ServerPath());
  cases.push_back({"TypeLib\\" + GuidKey(LIBID_TamrixCOMLib) + "\\2.2\\409\\win32", nullptr,
                   ServerPath()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RegistryText(c.path, c.valueName), c.expected);
  }
  EXPECT_TRUE(KeyExists(classKey_ + "\\Programmable"));
}

TEST_F(RegisteredServer, RegisteringAgainReplacesTheClassTreeWhole) {
  ASSERT_EQ(SetRegistryText(classKey_ + "\\Stale", "old"), ERROR_SUCCESS);
  ASSERT_EQ(SetRegistryText(classKey_ + "\\Programmable\\Inner", "old"), ERROR_SUCCESS);
  ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  EXPECT_FALSE(KeyExists(classKey_ + "\\Stale"));
  EXPECT_FALSE(KeyExists(classKey_ + "\\Programmable\\Inner"));
  EXPECT_TRUE(KeyExists(classKey_ + "\\Programmable"));
  EXPECT_EQ(RegistryText(classKey_ + "\\InprocServer32", "ThreadingModel"), "Apartment");
}

TEST_F(RegisteredServer, UnregisteringRemovesItsKeysAndKeepsTheClsidKey) {
  const std::string another = "CLSID\\{00000000-1111-2222-3333-444444444444}";
  ASSERT_EQ(SetRegistryText(another, "Another Class"), ERROR_SUCCESS);
  ASSERT_EQ(CallEntry("DllUnregisterServer"), S_OK);
  for (const std::string& gone :
       {std::string("TamrixCom.Tamrix.1"), std::string("TamrixCom.Tamrix"), classKey_,
        "TypeLib\\" + GuidKey(LIBID_TamrixCOMLib), "Interface\\" + GuidKey(IID_ITamrix4)}) {
    EXPECT_FALSE(KeyExists(gone)) << gone;
  }
  EXPECT_TRUE(KeyExists("CLSID"));
  EXPECT_EQ(RegistryText(another), "Another Class");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"TamrixCom.Tamrix", &clsid), CO_E_CLASSSTRING);
  Ref<ITamrix4> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4,
                             object.out()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, another.c_str()), ERROR_SUCCESS);
  // The fixture unregisters once more: nothing left to remove is no failure.
}

TEST_F(RegisteredServer, BothProgIdsCreateTheOneClass) { ExpectBothProgIdsCreateTheOneClass(); }

// ---- Lifetime and identity ------------------------------------------------------------------

TEST_F(RegisteredServer, ObjectsAndServerLocksKeepTheModuleLoaded) {
  Ref<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.out()),
            S_OK);
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "the client's factory reference";
  {
    Ref<ITamrix4> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITamrix4, object.out()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "an object and a server lock";
  }
  EXPECT_EQ(CanUnloadNow(), S_FALSE) << "the server lock";
  ASSERT_EQ(CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.out()),
            S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  factory.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(RegisteredServer, AFactoryHeldByAClientKeepsTheModuleLoaded) {
  ExpectAHeldFactoryKeepsTheModuleLoaded(ServerLoaded);
}

TEST_F(RegisteredServer, AggregatedObjectDelegatesToItsOuterObject) {
  ExpectAnAggregatedObjectDelegatesToItsOuterObject(CanUnloadNow);
}

// ---- Late binding ---------------------------------------------------------------------------

TEST_F(RegisteredServer, LateBindingFindsTheFirstInterfacesMethodsOnly) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  ExpectLateBindingFindsTheFirstInterfacesMethodsOnly(object.get());
}

TEST_F(RegisteredServer, LateBoundCallsCheckTheirArguments) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  ExpectLateBoundCallsCheckTheirArguments(object.get(), VT_I4, false);
}

// A scripting client passes its variables as VARIANTs by reference; the server hands the method
// typed values and gives the results back in the client's VARIANTs, whatever they held before.
TEST_F(RegisteredServer, LateBoundOutputsReachTheClientsVariants) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  ASSERT_EQ(SetNode_Tamrix(0), TAMRIX_OK);
  ASSERT_EQ(PutVariable_Tamrix("KVP", 0.125), TAMRIX_OK);
  double expected = 0;
  ASSERT_EQ(GetVariable_Tamrix("KVP", &expected), TAMRIX_OK);

  const LateBoundResult value =
      CallLateBound(object.get(), "GetVariable", {TextArg("KVP")}, {TextArg("held a text")});
  ASSERT_EQ(value.hr, S_OK);
  EXPECT_EQ(value.result.lVal, TAMRIX_OK);
  ASSERT_EQ(value.outs.at(0).vt, VT_R8);
  EXPECT_EQ(value.outs[0].dblVal, expected);

  char message[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(50332, message);
  const LateBoundResult text = CallLateBound(object.get(), "ErrorMessage", {IntArg(50332)});
  ASSERT_EQ(text.hr, S_OK);
  ASSERT_EQ(text.outs.at(0).vt, VT_BSTR);
  EXPECT_EQ(Text(text.outs[0].bstrVal), Wide(message));
}

TEST_F(RegisteredServer, LateBoundUseComPortReadsThePreferredGenerationFromItsOutput) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  // The system's 32-bit integer by reference.
  ExpectLateBoundUseComPortReadsThePreferredGeneration(object.get(), VT_I4);
}

TEST_F(RegisteredServer, TypedReferencesPassStraightThrough) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  ASSERT_EQ(PutVariable_Tamrix("KVP", 0.25), TAMRIX_OK);
  double expected = 0;
  ASSERT_EQ(GetVariable_Tamrix("KVP", &expected), TAMRIX_OK);
  std::wstring method = L"GetVariable";
  LPOLESTR names[] = {method.data()};
  DISPID dispid = DISPID_UNKNOWN;
  ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
  double value = -1;
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0].vt = VT_BYREF | VT_R8;
  args[0].pdblVal = &value;
  args[1] = TextArg("KVP");
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                           &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, TAMRIX_OK);
  EXPECT_EQ(value, expected);
  VariantClear(&args[1]);
}

}  // namespace
