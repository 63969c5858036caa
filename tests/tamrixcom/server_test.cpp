// The automation server as a client meets it: registered in a private registry, created by
// ProgID through the runtime, called through its interfaces' tables and late-bound, against
// m7q-sim on a pseudo-terminal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <sstream>

#include "support/sim_process.h"
#include "tamrix.h"
#include "tamrixcom/automation_support.h"
#include "tamrixcom/server_cases.h"
#include "tamrixcom/server_module.h"

namespace {

using namespace automation_testing;
using testing_support::ScopedEnv;
using testing_support::SimProcess;

constexpr int kPort = 7;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RegisteredServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(module_.Register(), S_OK); }

  Ref<ITamrix4> Create(std::u16string_view progid = u"TamrixCom.Tamrix") {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(std::u16string(progid).c_str(), &clsid), S_OK);
    Ref<ITamrix4> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4, object.out()),
              S_OK);
    return object;
  }

  const std::string classKey_ = "CLSID\\" + GuidKey(CLSID_Tamrix);
  TemporaryRegistry registry_;
  ServerModuleHandle module_;
};

// ---- Registration -------------------------------------------------------------------------

TEST_F(RegisteredServer, WritesTheClassItsProgIdsAndTheTypeLibrary) {
  // The server is the module's own file, with its full path.
  const std::string server = std::filesystem::canonical(TAMRIXCOM_PATH).string();
  const std::string libid = GuidKey(LIBID_TamrixCOMLib);
  std::vector<RegistryEntry> cases = ClassRegistration(server);
  cases.push_back({"Interface\\" + GuidKey(IID_ITamrix) + "\\TypeLib", "Version", "2.2"});
  cases.push_back({"TypeLib\\" + libid + "\\2.2\\0\\linux64", nullptr, server});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RegistryValue(c.path, c.valueName), c.expected);
  }
  EXPECT_EQ(RegOpenKeyPath(HKEY_CLASSES_ROOT, (classKey_ + "\\Programmable").c_str()),
            ERROR_SUCCESS);
}

TEST_F(RegisteredServer, RegisteringAgainReplacesTheClassTreeWhole) {
  const std::string first = ReadFile(registry_.file());
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, (classKey_ + "\\Stale").c_str(), nullptr, "old"),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, (classKey_ + "\\Programmable\\Inner").c_str(),
                              nullptr, "old"),
            ERROR_SUCCESS);
  ASSERT_EQ(module_.Register(), S_OK);
  EXPECT_EQ(ReadFile(registry_.file()), first) << "one tree, as the first registration left it";
}

TEST_F(RegisteredServer, UnregisteringRemovesItsKeysAndKeepsTheClsidKey) {
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}",
                              nullptr, "Another Class"),
            ERROR_SUCCESS);
  ASSERT_EQ(module_.Unregister(), S_OK);
  for (const std::string& gone :
       {std::string("TamrixCom.Tamrix.1"), std::string("TamrixCom.Tamrix"), classKey_,
        "TypeLib\\" + GuidKey(LIBID_TamrixCOMLib), "Interface\\" + GuidKey(IID_ITamrix4)}) {
    EXPECT_EQ(RegOpenKeyPath(HKEY_CLASSES_ROOT, gone.c_str()), ERROR_FILE_NOT_FOUND) << gone;
  }
  EXPECT_EQ(RegOpenKeyPath(HKEY_CLASSES_ROOT, "CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryValue("CLSID\\{00000000-1111-2222-3333-444444444444}"), "Another Class");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid), CO_E_CLASSSTRING);
  Ref<ITamrix4> object;
  EXPECT_EQ(CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4,
                             object.out()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
}

TEST_F(RegisteredServer, BothProgIdsCreateTheOneClass) { ExpectBothProgIdsCreateTheOneClass(); }

TEST_F(RegisteredServer, HandsOutItsFactoryForItsClassOnly) {
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(module_.GetClassObject(IID_IDispatch, IID_IClassFactory, &out),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  Ref<IClassFactory> first, second;
  ASSERT_EQ(module_.GetClassObject(CLSID_Tamrix, IID_IClassFactory, first.out()), S_OK);
  ASSERT_EQ(module_.GetClassObject(CLSID_Tamrix, IID_IUnknown, second.out()), S_OK);
  EXPECT_EQ(static_cast<IUnknown*>(first.get()), static_cast<IUnknown*>(second.get()))
      << "created once and kept";
  EXPECT_EQ(module_.GetClassObject(CLSID_Tamrix, IID_IDispatch, &out), E_NOINTERFACE);
}

// ---- Lifetime and identity ------------------------------------------------------------------

TEST_F(RegisteredServer, ObjectsAndServerLocksKeepTheModuleLoaded) {
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
  {
    Ref<ITamrix4> object = Create();
    ASSERT_TRUE(object);
    EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
  Ref<IClassFactory> factory;
  ASSERT_EQ(module_.GetClassObject(CLSID_Tamrix, IID_IClassFactory, factory.out()), S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE) << "the factory itself is still held";
  factory.reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
  CoFreeUnusedLibraries();  // the module may go; creating again loads it again
  EXPECT_TRUE(Create());
}

TEST(ModuleLifetime, AFactoryHeldByAClientKeepsTheModuleLoaded) {
  TemporaryRegistry registry;
  {
    ServerModuleHandle module;
    ASSERT_EQ(module.Register(), S_OK);
  }
  const std::string server = RegistryValue("CLSID\\" + GuidKey(CLSID_Tamrix) + "\\InprocServer32");
  ExpectAHeldFactoryKeepsTheModuleLoaded([&server] {
    void* handle = dlopen(server.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  });
}

TEST_F(RegisteredServer, EveryInterfaceIsTheOneObjectAndTable) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_ITamrix, &IID_ITamrix2,
                         &IID_ITamrix3, &IID_ITamrix4}) {
    void* p = nullptr;
    ASSERT_EQ(object->QueryInterface(*iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(object.get()));
    static_cast<IUnknown*>(p)->Release();
  }
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_ITamrix, nullptr), E_POINTER);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
}


TEST_F(RegisteredServer, AggregatedObjectDelegatesToItsOuterObject) {
  ExpectAnAggregatedObjectDelegatesToItsOuterObject([this] { return module_.CanUnloadNow(); });
}

// ---- The type library and late binding --------------------------------------------------

// The slot of each method in the C++ declarations: a pointer to a virtual member function holds
// 1 + the byte offset of its table entry.
template <class Method>
int SlotOf(Method method) {
  uintptr_t raw = 0;
  std::memcpy(&raw, &method, sizeof raw);
  return static_cast<int>((raw - 1) / sizeof(void*));
}

#define TAMRIX_METHOD(name) {#name, SlotOf(&ITamrix4::name)}

TEST_F(RegisteredServer, TypeLibraryMatchesTheInterfaceDeclarations) {
  const std::pair<const char*, int> declared[] = {
      TAMRIX_METHOD(GetDLLVersion), TAMRIX_METHOD(UseComPort), TAMRIX_METHOD(GetVarNum),
      TAMRIX_METHOD(GetVarName), TAMRIX_METHOD(GetStdVarName), TAMRIX_METHOD(CKLogicVersion),
      TAMRIX_METHOD(CKModel), TAMRIX_METHOD(GetModel), TAMRIX_METHOD(SetModel),
      TAMRIX_METHOD(GetModelOnline), TAMRIX_METHOD(GetModeOnline), TAMRIX_METHOD(SetOpModeOnline),
      TAMRIX_METHOD(GetMode), TAMRIX_METHOD(SetOpMode), TAMRIX_METHOD(GetSetupS21),
      TAMRIX_METHOD(SetSetupS21), TAMRIX_METHOD(GetVariableOnline),
      TAMRIX_METHOD(PutVariableOnline), TAMRIX_METHOD(GetVariable), TAMRIX_METHOD(PutVariable),
      TAMRIX_METHOD(GetVarProperty), TAMRIX_METHOD(VarReadOnly), TAMRIX_METHOD(VarForUser),
      TAMRIX_METHOD(VarUserNVPara), TAMRIX_METHOD(VarMfgNVPara), TAMRIX_METHOD(VarStatVar),
      TAMRIX_METHOD(VarQRVSelect), TAMRIX_METHOD(VarEnabledUnchange), TAMRIX_METHOD(GetValStr),
      TAMRIX_METHOD(GetIdxStr), TAMRIX_METHOD(GetValIdx), TAMRIX_METHOD(GetIdxVal),
      TAMRIX_METHOD(RDFromDriveUser), TAMRIX_METHOD(RDFromDriveMfg), TAMRIX_METHOD(WRToDriveUser),
      TAMRIX_METHOD(WRToDriveMfg), TAMRIX_METHOD(RDFromNVUser), TAMRIX_METHOD(RDFromNVMfg),
      TAMRIX_METHOD(WRToNVUser), TAMRIX_METHOD(WRToNVMfg), TAMRIX_METHOD(RDFromFileUser),
      TAMRIX_METHOD(RDFromFileMfg), TAMRIX_METHOD(WRToFileUser), TAMRIX_METHOD(WRToFileMfg),
      TAMRIX_METHOD(ErrorMessage), TAMRIX_METHOD(LoadShowData), TAMRIX_METHOD(GetMotorData),
      TAMRIX_METHOD(GetDataUnit), TAMRIX_METHOD(ChangeGetSleepTime), TAMRIX_METHOD(ReadUnitFPGA),
      TAMRIX_METHOD(WriteUnitFPGA), TAMRIX_METHOD(ReadUnitEEPROM), TAMRIX_METHOD(WriteUnitEEPROM),
      TAMRIX_METHOD(GetParmMeanRMS), TAMRIX_METHOD(ReadQRV), TAMRIX_METHOD(WriteQRV),
      TAMRIX_METHOD(SetDefaultUser), TAMRIX_METHOD(SetDefaultMfg), TAMRIX_METHOD(SetNode),
      TAMRIX_METHOD(GetModeOnline_GUI), TAMRIX_METHOD(GetStringOnline),
      TAMRIX_METHOD(PutStringOnline), TAMRIX_METHOD(SetupOfflineNode), TAMRIX_METHOD(CloseComPort),
      TAMRIX_METHOD(GetXQLVersion), TAMRIX_METHOD(SetDriveType), TAMRIX_METHOD(GetDriveType),
      TAMRIX_METHOD(GetMaxRinglinkNodes), TAMRIX_METHOD(GetFaultHistory),
      TAMRIX_METHOD(UseComPort2), TAMRIX_METHOD(UseComPort3), TAMRIX_METHOD(HandleISCFile),
      TAMRIX_METHOD(EraseFlash), TAMRIX_METHOD(ConfigFlash),
      TAMRIX_METHOD(ParamSupportedByVersion), TAMRIX_METHOD(GetParamEnabled),
      TAMRIX_METHOD(GetParamStaticOrDynamic), TAMRIX_METHOD(SetParamsArray),
      TAMRIX_METHOD(HandleI00File),
  };
  const TLIBRESOURCE* library = module_.TypeLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_STREQ(library->help, "TamrixCom 2.02 Type Library");
  EXPECT_EQ(library->major, 2);
  EXPECT_EQ(library->minor, 2);
  size_t seen = 0;
  const uint16_t ownMethods[] = {69, 1, 1, 8};
  for (uint16_t i = 0; i < library->interfaceCount; ++i) {
    const TLIBINTERFACE& itf = library->interfaces[i];
    EXPECT_EQ(itf.methodCount, ownMethods[i]) << itf.name;
    EXPECT_EQ(itf.base, i - 1) << itf.name;
    for (uint16_t k = 0; k < itf.methodCount; ++k, ++seen) {
      const TLIBMETHOD& m = itf.methods[k];
      ASSERT_LT(seen, std::size(declared));
      EXPECT_STREQ(m.name, declared[seen].first);
      EXPECT_EQ(m.slot, declared[seen].second) << m.name;
    }
  }
  EXPECT_EQ(seen, std::size(declared));
}

TEST_F(RegisteredServer, LateBindingFindsTheFirstInterfacesMethodsOnly) {
  Ref<ITamrix4> object = Create();
  ExpectLateBindingFindsTheFirstInterfacesMethodsOnly(object.get());
}

TEST_F(RegisteredServer, LateBoundCallsCheckTheirArguments) {
  Ref<ITamrix4> object = Create();
  ExpectLateBoundCallsCheckTheirArguments(object.get(), VT_INT, true);
  // Linux's runtime takes no named arguments at all.
  VARIANT text = TextArg("abc");
  VARIANT result;
  VariantInit(&result);
  DISPID named = 0;
  DISPPARAMS withNames{&text, &named, 1, 1};
  EXPECT_EQ(object->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &withNames, &result, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  VariantClear(&text);
}

// A call refused for an argument after an [out] VARIANT that holds a number (the starting value
// a method may read) leaves that VARIANT as it was and frees nothing of it: its number is no
// text. (The system's DispInvoke on Windows takes a value for an [out] parameter instead.)
TEST_F(RegisteredServer, ARefusedLateBoundCallLeavesItsOutputVariants) {
  Ref<ITamrix4> object = Create();
  ASSERT_TRUE(object);
  struct Case {
    const char* method;
    DISPID dispid;
    std::vector<VARIANT> args;  // in parameter order; an [out] as the VARIANT it points to
    std::vector<bool> out;
    UINT refused;  // the index in rgvarg of the argument that is no reference
  };
  Case cases[] = {
      {"ReadUnitEEPROM", 52, {IntArg(4), IntArg(7), IntArg(0)}, {false, true, false}, 0},
      {"GetParmMeanRMS", 54, {TextArg("KVP"), IntArg(2), DoubleArg(1.5), DoubleArg(0), VARIANT{}},
       {false, false, true, false, true}, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.method);
    const size_t n = c.args.size();
    std::vector<VARIANT> rgvarg(n);
    for (size_t k = 0; k < n; ++k) {
      VARIANT& arg = rgvarg[n - 1 - k];
      if (c.out[k]) {
        VariantInit(&arg);
        arg.vt = VT_BYREF | VT_VARIANT;
        arg.pvarVal = &c.args[k];
      } else {
        arg = c.args[k];
      }
    }
    const std::vector<VARIANT> before = c.args;  // the [out] ones hold numbers or nothing
    DISPPARAMS params{rgvarg.data(), nullptr, static_cast<UINT>(n), 0};
    VARIANT result;
    VariantInit(&result);
    UINT argError = 99;
    EXPECT_EQ(object->Invoke(c.dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                             &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, c.refused);
    EXPECT_EQ(result.vt, VT_EMPTY);
    for (size_t k = 0; k < n; ++k) {
      if (!c.out[k]) continue;
      SCOPED_TRACE(k);
      EXPECT_EQ(c.args[k].vt, before[k].vt);
      EXPECT_EQ(c.args[k].llVal, before[k].llVal);
    }
    for (VARIANT& arg : c.args) VariantClear(&arg);
  }
}

// ---- The methods against the simulated drive ------------------------------------------------

class ServerOnDrive : public RegisteredServer {
 protected:
  void SetUp() override {
    RegisteredServer::SetUp();
    sim_ = std::make_unique<SimProcess>(std::vector<std::string>{});
    ASSERT_FALSE(sim_->DevicePath().empty()) << "m7q-sim did not start";
    env_ = std::make_unique<ScopedEnv>("TAMRIX_COM7", sim_->DevicePath().c_str());
    object_ = Create();
    ASSERT_TRUE(object_);
    int version = 3, stat = 0;
    ASSERT_EQ(object_->UseComPort(kPort, 19200, 1, 0, 0, &version, &stat), S_OK);
    ASSERT_EQ(stat, 1);
  }
  void TearDown() override {
    int stat = 0;
    if (object_) object_->CloseComPort(&stat);
  }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ScopedEnv> env_;
  Ref<ITamrix4> object_;
};

TEST_F(ServerOnDrive, ReadsWritesAndExplainsThroughTheInterface) {
  auto kvp = MakeBstr(u"KVP");
  double gain = 0, direct = 0;
  int stat = 0;
  ASSERT_EQ(object_->GetVariableOnline(kvp.get(), &gain, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &direct), 1);
  EXPECT_EQ(gain, direct);
  ASSERT_EQ(object_->PutVariableOnline(kvp.get(), gain + 1, &stat), S_OK);
  EXPECT_EQ(stat, 1);
  double changed = 0;
  ASSERT_EQ(object_->GetVariableOnline(kvp.get(), &changed, &stat), S_OK);
  ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &direct), 1);
  EXPECT_EQ(changed, direct);
  EXPECT_GT(changed, gain) << "the drive took the new gain";

  auto unknown = MakeBstr(u"NoSuchVariable");
  ASSERT_EQ(object_->GetVariableOnline(unknown.get(), &gain, &stat), S_OK)
      << "a status is never a failing HRESULT";
  EXPECT_NE(stat, 1);
  BSTR message = nullptr;
  ASSERT_EQ(object_->ErrorMessage(stat, &message), S_OK);
  char expected[TAMRIX_MESSAGE_SIZE];
  ErrorMessage_Tamrix(stat, expected);
  EXPECT_EQ(Text(message), Wide(expected));
  EXPECT_FALSE(Text(message).empty());
  SysFreeString(message);
}

TEST_F(ServerOnDrive, EdgeCasesOfTheForwardingRules) {
  BSTR text = nullptr;
  int stat = -1;
  // ErrorMessage has no stat and always gives its text.
  ASSERT_EQ(object_->ErrorMessage(50332, &text), S_OK);
  EXPECT_EQ(Text(text), u"Wrong file format when reading file at No.3 variable");
  SysFreeString(text);
  // A value without a choice: stat 0 and no text.
  auto opmode = MakeBstr(u"OpMode");
  text = reinterpret_cast<BSTR>(1);
  ASSERT_EQ(object_->GetValStr(opmode.get(), 77, &text, &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(text, nullptr);
  // Position 0 names no variable.
  ASSERT_EQ(object_->GetVarName(0, &text, &stat), S_OK);
  EXPECT_EQ(stat, 0);
  EXPECT_EQ(text, nullptr);
  ASSERT_EQ(object_->GetVarName(1, &text, &stat), S_OK);
  char first[TAMRIX_NAME_SIZE];
  ASSERT_TRUE(GetVarName_Tamrix(1, first));
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(Text(text), Wide(first));
  SysFreeString(text);
  // The serial link through UseComPort3: no network error, no message.
  int version = 3;
  LONG errorCode = 77;
  text = reinterpret_cast<BSTR>(1);
  auto address = MakeBstr(u"127.0.0.1");
  ASSERT_EQ(object_->UseComPort3(kPort, 19200, 1, 0, 0, address.get(), 0, &version, &errorCode,
                                 &text, &stat),
            S_OK);
  EXPECT_EQ(stat, 1);
  EXPECT_EQ(errorCode, 0);
  EXPECT_EQ(text, nullptr);
  // An empty or null name reaches the library as the empty text.
  double value = 0;
  auto empty = MakeBstr(u"");
  for (BSTR name : {empty.get(), static_cast<BSTR>(nullptr)}) {
    ASSERT_EQ(object_->GetVariable(name, &value, &stat), S_OK);
    EXPECT_EQ(stat, GetVariable_Tamrix("", &value));
  }
}

TEST_F(ServerOnDrive, NullOutputsAreRefusedBeforeAnythingIsCalled) {
  auto kvp = MakeBstr(u"KVP");
  double before = 0, after = 0;
  ASSERT_EQ(GetVariable_Tamrix("KVP", &before), 1);
  EXPECT_EQ(object_->PutVariable(kvp.get(), before + 5, nullptr), E_POINTER);
  ASSERT_EQ(GetVariable_Tamrix("KVP", &after), 1);
  EXPECT_EQ(after, before) << "nothing was stored";
  int stat = 0, value = 0;
  double d = 0;
  EXPECT_EQ(object_->GetDLLVersion(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetVarName(1, nullptr, &stat), E_POINTER);
  EXPECT_EQ(object_->GetVarProperty(kvp.get(), &value, &d, nullptr, &d, nullptr, &stat),
            E_POINTER);
  EXPECT_EQ(object_->GetFaultHistory(0, 0, nullptr, &stat), E_POINTER);
  EXPECT_EQ(object_->UseComPort(kPort, 19200, 1, 0, 0, nullptr, &stat), E_POINTER);
  EXPECT_EQ(object_->EraseFlash(nullptr), E_POINTER);
  EXPECT_EQ(object_->GetValIdx(kvp.get(), 0, nullptr), E_POINTER);
}

TEST_F(ServerOnDrive, StatusMethodsReturnTheirStatusAsTheResult) {
  int stat = 0, flag = -1;
  // Erasing the logic memory succeeds with status 1, which as an HRESULT is S_FALSE.
  EXPECT_EQ(object_->EraseFlash(&stat), S_FALSE);
  EXPECT_EQ(stat, 1);
  auto name = MakeBstr(u"KVP"), version = MakeBstr(u"3.2A"), shortVersion = MakeBstr(u"3.2");
  for (BSTR verLW : {version.get(), shortVersion.get()}) {
    const HRESULT hr = object_->ParamSupportedByVersion(name.get(), verLW, 3, &flag, &stat);
    bool expected = true;
    const int32_t status = ParamSupportedByVersion_Tamrix(
        "KVP", verLW == version.get() ? "3.2A" : "3.2", 3, &expected);
    EXPECT_EQ(hr, status);
    EXPECT_EQ(stat, status);
    EXPECT_EQ(flag, expected ? 1 : 0);
  }
  EXPECT_EQ(object_->GetParamEnabled(name.get(), 9, &flag, &stat), 23) << "node outside 0-6";
  EXPECT_EQ(stat, 23);
  EXPECT_EQ(object_->GetParamStaticOrDynamic(name.get(), &flag, &stat), S_FALSE);
  EXPECT_EQ(flag, 0) << "a setting";
  auto missing = MakeBstr(u"/nonexistent/file.isc");
  EXPECT_EQ(object_->HandleISCFile(missing.get(), 0, 0x1234, &stat), 31);
  EXPECT_EQ(stat, 31);
  EXPECT_EQ(object_->HandleI00File(missing.get(), 1, 0, &stat), 31);
  EXPECT_EQ(object_->SetParamsArray(&stat), S_OK) << "the status stays in stat";
  EXPECT_EQ(stat, SetParamsArray_Tamrix());
}

TEST_F(ServerOnDrive, LateBoundUseComPortReadsThePreferredGenerationFromItsOutput) {
  ExpectLateBoundUseComPortReadsThePreferredGeneration(object_.get(), VT_INT);
}

TEST_F(ServerOnDrive, CombinedFaultTextsAreCutAtAWholeEntry) {
  int32_t node0 = 0;
  ASSERT_EQ(SetNode_Tamrix(node0), 1);
  auto name = MakeBstr(u"AuxFBMitFlt");
  const struct {
    int value;
    std::u16string expected;
  } cases[] = {
      {1, u"Detected a CRC error on last data transfer"},
      {3, u"Detected a CRC error on last data transfer"},  // two entries are 86 characters
      {4 | 8 | 16, u"UART frame error;UART over run error"},
      {4 | 8, u"UART frame error;UART over run error"},
  };
  for (const auto& c : cases) {
    BSTR text = nullptr;
    int stat = 0;
    ASSERT_EQ(object_->GetValStr(name.get(), c.value, &text, &stat), S_OK);
    EXPECT_EQ(stat, 1);
    EXPECT_EQ(Text(text), c.expected) << c.value;
    EXPECT_LE(SysStringLen(text), 59u);
    SysFreeString(text);
  }
}

TEST_F(ServerOnDrive, SamplingSharesOneUnitTextWhateverTheStatus) {
  auto name = MakeBstr(u"VelFB");
  double mean = 0, spread = 0;
  BSTR unit = nullptr;
  int stat = 0;
  ASSERT_EQ(object_->GetParmMeanRMS(name.get(), 3, &mean, &spread, &unit, &stat), S_OK);
  ASSERT_EQ(stat, 1);
  const std::u16string sampledUnit = Text(unit);
  SysFreeString(unit);
  ASSERT_EQ(object_->GetParmMeanRMS(name.get(), 0, &mean, &spread, &unit, &stat), S_OK);
  EXPECT_EQ(stat, 8);
  EXPECT_EQ(Text(unit), sampledUnit) << "the shared buffer's text, as the last call left it";
  SysFreeString(unit);
}

// Every method of ITamrix, late-bound, against the function behind it called directly: the same
// status and the same outputs. Writes use values the drive already holds, or values the library
// refuses, so that the two calls meet the same state.
TEST_F(ServerOnDrive, EveryLateBoundMethodForwardsToItsFunction) {
  using Inputs = std::vector<VARIANT>;
  using Check = std::function<void(const LateBoundResult&)>;
  const auto stat = [](const LateBoundResult& r) {
    EXPECT_EQ(r.result.vt, VT_INT);
    return r.result.intVal;
  };
  const auto text = [](const VARIANT& v) {
    EXPECT_TRUE(v.vt == VT_BSTR || v.vt == VT_EMPTY);
    return v.vt == VT_BSTR ? Text(v.bstrVal) : std::u16string();
  };
  const auto integer = [](const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_INT);
    return v.intVal;
  };
  const auto number = [](const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_R8);
    return v.dblVal;
  };
  // A status-only method: the late-bound status against the direct call's.
  const auto same = [&](std::function<int32_t()> direct) -> Check {
    return [=](const LateBoundResult& r) { EXPECT_EQ(stat(r), direct()); };
  };
  const auto isOne = [&](const LateBoundResult& r) { EXPECT_EQ(stat(r), 1); };
  // A status with one integer output.
  const auto sameOut = [&](int32_t (*direct)(int32_t*)) -> Check {
    return [=](const LateBoundResult& r) {
      int32_t value = -12345;
      EXPECT_EQ(stat(r), direct(&value));
      EXPECT_EQ(integer(r.outs.at(0)), value);
    };
  };
  const auto flag = [&](const char* name, bool (*query)(const char*, bool*)) -> Check {
    return [=](const LateBoundResult& r) {
      bool value = false;
      EXPECT_EQ(stat(r), query(name, &value) ? 1 : 0);
      EXPECT_EQ(integer(r.outs.at(0)), value ? 1 : 0);
    };
  };
  const auto versionText = [&](void (*direct)(char*)) -> Check {
    return [=](const LateBoundResult& r) {
      char expected[TAMRIX_VERSION_TEXT_SIZE] = {};
      direct(expected);
      EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
    };
  };
  const std::string user = (std::filesystem::path(registry_.dir()) / "user.txt").string();
  const std::string mfg = (std::filesystem::path(registry_.dir()) / "mfg.txt").string();
  double kvp = 0;
  ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &kvp), 1);
  int32_t mode = 0;
  ASSERT_EQ(GetMode_Tamrix(&mode), 1);

  struct Case {
    const char* name;
    std::function<Inputs()> inputs;
    Check check;
  };
  const auto none = [] { return Inputs{}; };
  const Case cases[] = {
      {"GetDLLVersion", none, versionText(DLLVersion_Tamrix)},
      {"UseComPort", [] { return Inputs{IntArg(kPort), IntArg(19200), IntArg(1), IntArg(0), IntArg(0)}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(stat(r), 1);
         EXPECT_EQ(r.outs.size(), 1u);
       }},
      {"GetVarNum", none, [&](const LateBoundResult& r) { EXPECT_EQ(stat(r), GetVarNum_Tamrix()); }},
      {"GetVarName", [] { return Inputs{IntArg(2)}; },
       [&](const LateBoundResult& r) {
         char name[TAMRIX_NAME_SIZE];
         ASSERT_TRUE(GetVarName_Tamrix(2, name));
         EXPECT_EQ(stat(r), 1);
         EXPECT_EQ(text(r.outs.at(0)), Wide(name));
       }},
      {"GetStdVarName", [] { return Inputs{TextArg("kvp")}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(stat(r), 1);
         EXPECT_EQ(text(r.outs.at(0)), u"KVP");
       }},
      {"CKLogicVersion", none,
       [&](const LateBoundResult& r) {
         bool yes = false;
         EXPECT_EQ(stat(r), CKLogicVersion_Tamrix(&yes));
         EXPECT_EQ(integer(r.outs.at(0)), yes ? 1 : 0);
       }},
      {"CKModel", none, same(CKModel_Tamrix)},
      {"GetModel", none, sameOut(GetModel_Tamrix)},
      {"SetModel", [] { return Inputs{IntArg(31)}; }, isOne},
      {"GetModelOnline", none, sameOut(GetModelOnline_Tamrix)},
      {"GetModeOnline", none, sameOut(GetModeOnline_Tamrix)},
      {"SetOpModeOnline", [] { return Inputs{IntArg(9)}; }, same([] { return SetOpModeOnline_Tamrix(9); })},
      {"GetMode", none, sameOut(GetMode_Tamrix)},
      {"SetOpMode", [&] { return Inputs{IntArg(mode)}; }, isOne},
      {"GetSetupS21", none, sameOut(GetSetupS21_Tamrix)},
      {"SetSetupS21", [] { return Inputs{IntArg(7)}; }, same([] { return SetSetupS21_Tamrix(7); })},
      {"GetVariableOnline", [] { return Inputs{TextArg("KVP")}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(stat(r), 1);
         EXPECT_EQ(number(r.outs.at(0)), kvp);
       }},
      {"PutVariableOnline", [&] { return Inputs{TextArg("KVP"), DoubleArg(kvp)}; }, isOne},
      {"PutVariable", [&] { return Inputs{TextArg("KVP"), DoubleArg(kvp)}; }, isOne},
      {"GetVariable", [] { return Inputs{TextArg("KVP")}; },
       [&](const LateBoundResult& r) {
         double offline = 0;
         EXPECT_EQ(stat(r), GetVariable_Tamrix("KVP", &offline));
         EXPECT_EQ(number(r.outs.at(0)), offline);
       }},
      {"GetVarProperty", [] { return Inputs{TextArg("KVP")}; },
       [&](const LateBoundResult& r) {
         int32_t type = 0;
         double min = 0, max = 0, def = 0;
         char unit[TAMRIX_UNIT_SIZE] = {};
         EXPECT_EQ(stat(r), GetProp_Tamrix("KVP", &type, &min, &max, &def, unit));
         ASSERT_EQ(r.outs.size(), 5u);
         EXPECT_EQ(integer(r.outs[0]), type);
         EXPECT_EQ(number(r.outs[1]), min);
         EXPECT_EQ(number(r.outs[2]), max);
         EXPECT_EQ(number(r.outs[3]), def);
         EXPECT_EQ(text(r.outs[4]), Wide(unit));
       }},
      {"VarReadOnly", [] { return Inputs{TextArg("VelFB")}; }, flag("VelFB", ReadOnly_Tamrix)},
      {"VarForUser", [] { return Inputs{TextArg("KVP")}; }, flag("KVP", ForUser_Tamrix)},
      {"VarUserNVPara", [] { return Inputs{TextArg("KVP")}; }, flag("KVP", UserNVPara_Tamrix)},
      {"VarMfgNVPara", [] { return Inputs{TextArg("KVP")}; }, flag("KVP", MfgNVPara_Tamrix)},
      {"VarStatVar", [] { return Inputs{TextArg("VelFB")}; }, flag("VelFB", StatVar_Tamrix)},
      {"VarQRVSelect", [] { return Inputs{TextArg("KVP")}; }, flag("KVP", QRVSelect_Tamrix)},
      {"VarEnabledUnchange", [] { return Inputs{TextArg("OpMode")}; },
       flag("OpMode", EnabledUnchange_Tamrix)},
      {"GetValStr", [] { return Inputs{TextArg("OpMode"), IntArg(1)}; },
       [&](const LateBoundResult& r) {
         char expected[TAMRIX_VALUE_STRING_SIZE] = {};
         EXPECT_EQ(stat(r), GetValStr_Tamrix("OpMode", 1, expected) ? 1 : 0);
         EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
       }},
      {"GetIdxStr", [] { return Inputs{TextArg("OpMode"), IntArg(0)}; },
       [&](const LateBoundResult& r) {
         char expected[TAMRIX_VALUE_STRING_SIZE] = {};
         EXPECT_EQ(stat(r), GetIdxStr_Tamrix("OpMode", 0, expected) ? 1 : 0);
         EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
       }},
      {"GetValIdx", [] { return Inputs{TextArg("OpMode"), IntArg(3)}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(r.result.vt, VT_EMPTY) << "no stat";
         EXPECT_EQ(integer(r.outs.at(0)), GetValIdx_Tamrix("OpMode", 3, nullptr));
       }},
      {"GetIdxVal", [] { return Inputs{TextArg("OpMode"), IntArg(1)}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(integer(r.outs.at(0)), GetIdxVal_Tamrix("OpMode", 1, nullptr));
       }},
      {"RDFromDriveUser", none, isOne},
      {"RDFromDriveMfg", none, isOne},
      {"WRToDriveUser", none, isOne},
      {"WRToDriveMfg", none, isOne},
      {"RDFromNVUser", none, isOne},
      {"RDFromNVMfg", none, isOne},
      {"WRToNVUser", none, isOne},
      {"WRToNVMfg", none, isOne},
      {"WRToFileUser", [&] { return Inputs{TextArg(user)}; }, isOne},
      {"WRToFileMfg", [&] { return Inputs{TextArg(mfg)}; }, isOne},
      {"RDFromFileUser", [&] { return Inputs{TextArg(user)}; }, isOne},
      {"RDFromFileMfg", [&] { return Inputs{TextArg(mfg)}; }, isOne},
      {"ErrorMessage", [] { return Inputs{IntArg(50332)}; },
       [&](const LateBoundResult& r) {
         EXPECT_EQ(r.result.vt, VT_EMPTY);
         EXPECT_EQ(text(r.outs.at(0)), u"Wrong file format when reading file at No.3 variable");
       }},
      {"LoadShowData", none, same(LoadShowData_QRVMDB)},
      {"GetMotorData", [] { return Inputs{TextArg("MNum")}; },
       [&](const LateBoundResult& r) {
         char expected[TAMRIX_MOTOR_TEXT_SIZE] = {};
         EXPECT_EQ(stat(r), GetMotorData_QRVMDB("MNum", expected));
         EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
       }},
      {"GetDataUnit", [] { return Inputs{TextArg("Kt")}; },
       [&](const LateBoundResult& r) {
         char expected[TAMRIX_UNIT_SIZE] = {};
         EXPECT_EQ(stat(r), GetDataUnit_QRVMDB("Kt", expected));
         EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
       }},
      {"ChangeGetSleepTime", [] { return Inputs{IntArg(1)}; },
       [&](const LateBoundResult& r) { EXPECT_EQ(r.result.vt, VT_EMPTY); }},
      {"ReadUnitFPGA", [] { return Inputs{IntArg(4)}; },
       [&](const LateBoundResult& r) {
         int32_t value = -1;
         EXPECT_EQ(stat(r), ReadUnitFPGA_Tamrix(4, &value));
         EXPECT_EQ(integer(r.outs.at(0)), value);
       }},
      {"WriteUnitFPGA", [] { return Inputs{IntArg(200), IntArg(1)}; },
       same([] { return WriteUnitFPGA_Tamrix(200, 1); })},
      {"ReadUnitEEPROM", [] { return Inputs{IntArg(3)}; },
       [&](const LateBoundResult& r) {
         int32_t reg = -1, value = -1;
         EXPECT_EQ(stat(r), ReadUnitEEPROM_Tamrix(3, &reg, &value));
         EXPECT_EQ(integer(r.outs.at(0)), reg);
         EXPECT_EQ(integer(r.outs.at(1)), value);
       }},
      {"WriteUnitEEPROM", [] { return Inputs{IntArg(300), IntArg(1), IntArg(1)}; },
       same([] { return WriteUnitEEPROM_Tamrix(300, 1, 1); })},
      {"GetParmMeanRMS", [] { return Inputs{TextArg("VelFB"), IntArg(2)}; },
       [&](const LateBoundResult& r) {
         double mean = 0, spread = 0;
         char unit[TAMRIX_UNIT_SIZE] = {};
         EXPECT_EQ(stat(r), GetParmMeanRMS_Tamrix("VelFB", 2, &mean, &spread, unit));
         ASSERT_EQ(r.outs.size(), 3u);
         number(r.outs[0]);
         number(r.outs[1]);
         EXPECT_EQ(text(r.outs[2]), Wide(unit));
       }},
      {"ReadQRV", [] { return Inputs{TextArg("NoSuch")}; },
       [&](const LateBoundResult& r) {
         double value = 0;
         EXPECT_EQ(stat(r), Read_QRV("NoSuch", &value));
       }},
      {"WriteQRV", [] { return Inputs{TextArg("NoSuch"), DoubleArg(1)}; },
       same([] { return Write_QRV("NoSuch", 1); })},
      {"SetDefaultUser", none, isOne},
      {"SetDefaultMfg", none, isOne},
      {"SetNode", [] { return Inputs{IntArg(0)}; }, isOne},
      {"GetModeOnline_GUI", none, sameOut(GetModeOnline_GUI_Tamrix)},
      {"GetStringOnline", [] { return Inputs{TextArg("VerLW")}; },
       [&](const LateBoundResult& r) {
         char scratch[TAMRIX_STRING_SIZE] = {}, expected[TAMRIX_STRING_SIZE] = {};
         EXPECT_EQ(stat(r), GetStringOnline_Tamrix("VerLW", scratch, expected));
         EXPECT_EQ(text(r.outs.at(0)), Wide(expected));
       }},
      {"PutStringOnline", [] { return Inputs{TextArg("VerLW"), TextArg("x")}; },
       same([] { return PutStringOnline_Tamrix("VerLW", "x"); })},
      {"SetupOfflineNode", [] { return Inputs{IntArg(9)}; }, same([] { return SetupOfflineNode_Tamrix(9); })},
      {"GetXQLVersion", none, versionText(XQLVersion_Tamrix)},
      {"SetDriveType", [] { return Inputs{IntArg(1)}; }, isOne},
      {"GetDriveType", none, sameOut(GetDriveType_Tamrix)},
      {"GetMaxRinglinkNodes", none, sameOut(GetMaxNumRinglinkAxes_Tamrix)},
      {"GetFaultHistory", [] { return Inputs{IntArg(0), IntArg(1)}; },
       [&](const LateBoundResult& r) {
         uint8_t fault = 0xEE;
         EXPECT_EQ(stat(r), GetFaultHistory_Tamrix(0, 1, &fault));
         ASSERT_EQ(r.outs.at(0).vt, VT_UI1);
         EXPECT_EQ(r.outs[0].bVal, fault);
       }},
      {"CloseComPort", none, isOne},
  };
  std::set<std::string> reached;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LateBoundResult r = CallLateBound(object_.get(), c.name, c.inputs());
    ASSERT_EQ(r.hr, S_OK);
    c.check(r);
    reached.insert(c.name);
  }
  // Every late-bound method of the type library was called.
  const TLIBINTERFACE& first = module_.TypeLibrary()->interfaces[0];
  for (uint16_t i = 0; i < first.methodCount; ++i) {
    EXPECT_TRUE(reached.count(first.methods[i].name)) << first.methods[i].name;
  }
}

}  // namespace
