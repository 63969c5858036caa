// The cases of the automation server that read the same on Linux's component runtime and on the
// system's one on Windows: each platform's test registers the server and says what it can see of
// the module (whether it is loaded, its lock count), then runs the case.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "include/tamrix.h"
#include "tamrixcom/automation_support.h"

namespace automation_testing {

// Both ProgIDs, in any letter case, name the one class, which creates working objects.
inline void ExpectBothProgIdsCreateTheOneClass() {
  for (std::u16string_view progid : {u"TamrixCom.Tamrix", u"TamrixCom.Tamrix.1",
                                     u"tamrixcom.TAMRIX"}) {
    SCOPED_TRACE(std::string(progid.begin(), progid.end()));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(Ole(progid).c_str(), &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_Tamrix);
    Ref<ITamrix4> object;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4, object.out()),
              S_OK);
    int num = 0;
    EXPECT_EQ(object->GetVarNum(&num), S_OK);
    EXPECT_EQ(num, GetVarNum_Tamrix());
  }
  CLSID none{};
  EXPECT_EQ(CLSIDFromProgID(Ole(u"TamrixCom.Nothing").c_str(), &none), CO_E_CLASSSTRING);
}

// A client may keep only the class factory and create objects from it now and then; freeing
// unused servers in between must not pull the module from under it. loaded tells whether the
// server module is in the process.
inline void ExpectAHeldFactoryKeepsTheModuleLoaded(const std::function<bool()>& loaded) {
  CoFreeUnusedLibraries();
  ASSERT_FALSE(loaded()) << "something else holds the server";
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      Ref<ITamrix4> object;
      ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITamrix4, object.out()), S_OK);
      int num = 0;
      EXPECT_EQ(object->GetVarNum(&num), S_OK);
    }
    CoFreeUnusedLibraries();
    // Unloaded, the factory's code is gone: calling it again would crash, so it is left alone.
    ASSERT_TRUE(loaded()) << "the server was unloaded while its factory was held";
  }
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(loaded()) << "the last reference to the factory lets the server go";
}

// Aggregated, the object's interfaces delegate their references and queries to the outer object,
// and only its inner unknown is its own. canUnloadNow is the module's DllCanUnloadNow.
inline void ExpectAnAggregatedObjectDelegatesToItsOuterObject(
    const std::function<HRESULT()>& canUnloadNow) {
  Outer outer;
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_Tamrix, &outer, CLSCTX_INPROC_SERVER, IID_ITamrix, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(CoCreateInstance(CLSID_Tamrix, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&outer.inner)),
            S_OK);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  void* tamrix = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IID_ITamrix4, &tamrix), S_OK);
  EXPECT_NE(tamrix, static_cast<void*>(outer.inner)) << "the inner unknown is its own table";
  EXPECT_EQ(outer.refs, 2u) << "the interface's reference is the outer object's";
  auto* t = static_cast<ITamrix4*>(tamrix);
  void* identity = nullptr;
  ASSERT_EQ(t->QueryInterface(IID_IUnknown, &identity), S_OK);
  EXPECT_EQ(identity, static_cast<void*>(&outer));
  EXPECT_EQ(outer.queries, 1);
  static_cast<IUnknown*>(identity)->Release();
  int num = 0;
  EXPECT_EQ(t->GetVarNum(&num), S_OK);
  EXPECT_EQ(num, GetVarNum_Tamrix());
  t->Release();
  EXPECT_EQ(outer.refs, 1u);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(canUnloadNow(), S_OK);
}

// One type information, that of ITamrix: late binding finds its methods (and their parameters
// by position) and none of the later interfaces'.
inline void ExpectLateBindingFindsTheFirstInterfacesMethodsOnly(IDispatch* object) {
  UINT count = 0;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(object->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);
  for (const auto& c : kLateBoundNames) {
    SCOPED_TRACE(c.name);
    OleString name = Ole(Wide(c.name));
    LPOLESTR names[] = {name.data()};
    DISPID dispid = 12345;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &dispid), c.hr);
    EXPECT_EQ(dispid, c.dispid);
  }
  OleString method = Ole(u"GetVariable"), param = Ole(u"val"), wrong = Ole(u"nope");
  LPOLESTR names[] = {method.data(), param.data(), wrong.data()};
  DISPID ids[3];
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 19);
  EXPECT_EQ(ids[1], 1) << "a parameter's identifier is its position";
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  EXPECT_EQ(object->GetIDsOfNames(IID_ITamrix, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

// A late-bound call reaches only the methods of ITamrix, with as many arguments as they take and
// of types that convert; a number in a text is taken as the number, as scripting clients expect.
// integer is the type of the 32-bit integer result (see below); namesBadArgument says whether
// the runtime tells which argument did not convert (Wine's DispInvoke does not).
inline void ExpectLateBoundCallsCheckTheirArguments(IDispatch* object, VARTYPE integer,
                                                    bool namesBadArgument) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(object->Invoke(73, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
      << "no method has dispatch identifier 73";
  EXPECT_EQ(object->Invoke(71, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
      << "HandleISCFile is not late-bound";
  EXPECT_EQ(object->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  VARIANT text = TextArg("abc");
  UINT argError = 99;
  DISPPARAMS badType{&text, nullptr, 1, 0};
  EXPECT_EQ(object->Invoke(9, IID_NULL, 0, DISPATCH_METHOD, &badType, &result, nullptr, &argError),
            DISP_E_TYPEMISMATCH);
  if (namesBadArgument) {
    EXPECT_EQ(argError, 0u);
  }
  VariantClear(&text);
  LateBoundResult set = CallLateBound(object, "SetModel", {TextArg("31")});
  ASSERT_EQ(set.hr, S_OK);
  EXPECT_EQ(set.result.vt, integer);
  EXPECT_EQ(set.result.lVal, TAMRIX_OK);
  int32_t model = 0;
  EXPECT_EQ(GetModel_Tamrix(&model), TAMRIX_OK);
  EXPECT_EQ(model, 31);
}

// No network library is installed: the link keeps the generation it was asked for, so what the
// client left in the [out] VARIANT must have reached the library. integer is the type of the
// 32-bit integer the VARIANT then holds (VT_INT from Linux's runtime, VT_I4 from the system's).
inline void ExpectLateBoundUseComPortReadsThePreferredGeneration(IDispatch* object,
                                                                  VARTYPE integer) {
  for (int32_t preferred : {3, 4}) {
    SCOPED_TRACE(preferred);
    const LateBoundResult r = CallLateBound(
        object, "UseComPort", {IntArg(0), IntArg(19200), IntArg(2), IntArg(1), IntArg(0)},
        {IntArg(preferred)});
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.result.lVal, TAMRIX_ERR_NO_TRANSPORT) << "no network library";
    ASSERT_EQ(r.outs.at(0).vt, integer);
    EXPECT_EQ(r.outs[0].lVal, preferred);
  }
}

}  // namespace automation_testing
