#include "tamrixcom/tamrix_object.h"

#include <cstring>
#include <new>

#include "include/tamrix.h"
#include "tamrixcom/late_bound_call.h"
#include "tamrixcom/module.h"
#include "tamrixcom/text.h"

namespace tamrixcom {
namespace {

// Sizes of the buffers the methods hand to the library.
constexpr size_t kVersionText = TAMRIX_VERSION_TEXT_SIZE;
constexpr size_t kNameText = TAMRIX_NAME_SIZE;
constexpr size_t kUnitText = TAMRIX_UNIT_SIZE;
constexpr size_t kMessageText = TAMRIX_MESSAGE_SIZE;
constexpr size_t kStringText = TAMRIX_STRING_SIZE;
// A motor database field's display text or unit.
constexpr size_t kFieldText = TAMRIX_MOTOR_TEXT_SIZE;
static_assert(TAMRIX_UNIT_SIZE <= kFieldText);
// The network link's message, which the library hands on; the server's own size.
constexpr size_t kNetworkMessageText = 80;
// GetValStr_Tamrix writes up to TAMRIX_COMBINED_FAULTS_SIZE bytes for the combined auxiliary
// encoder faults; the text is then fitted, whole entries only, into the method's value text of
// the server's own 60 bytes.
constexpr size_t kCombinedFaultsText = TAMRIX_COMBINED_FAULTS_SIZE;
constexpr size_t kValueText = 60;

template <class... Pointers>
bool AnyNull(Pointers... pointers) {
  return ((pointers == nullptr) || ...);
}

// Calls body with the converted [in] texts, or returns why one could not be converted.
template <class Body>
HRESULT WithText(BSTR text, Body body) {
  const InText converted(text);
  if (FAILED(converted.status())) return converted.status();
  return body(converted.c_str());
}

template <class Body>
HRESULT WithTexts(BSTR first, BSTR second, Body body) {
  return WithText(first, [&](const char* a) {
    return WithText(second, [&](const char* b) { return body(a, b); });
  });
}

// The text result of a call that answered `ok`: its BSTR, or a null one.
HRESULT TextResult(bool ok, const char* buffer, BSTR* out) {
  if (!ok) {
    *out = nullptr;
    return S_OK;
  }
  return ToBstr(buffer, out);
}

// Methods of one shape: a status with no argument, one integer in, one integer out.
HRESULT Status(int32_t(TAMRIX_CALL* call)(), int* stat) {
  if (stat == nullptr) return E_POINTER;
  *stat = call();
  return S_OK;
}

HRESULT StatusIn(int32_t(TAMRIX_CALL* call)(int32_t), int value, int* stat) {
  if (stat == nullptr) return E_POINTER;
  *stat = call(value);
  return S_OK;
}

HRESULT StatusOut(int32_t(TAMRIX_CALL* call)(int32_t*), int* value, int* stat) {
  if (AnyNull(value, stat)) return E_POINTER;
  *stat = call(value);
  return S_OK;
}

// The status HRESULT of the methods that return their status code as the HRESULT.
HRESULT StatusAsResult(int32_t status, int* stat) {
  *stat = status;
  return static_cast<HRESULT>(status);
}

// A catalogue flag query: its flag as 0 or 1, and stat 1 when the name is known.
HRESULT Flag(bool(TAMRIX_CALL* query)(const char*, bool*), BSTR varname, int* flag, int* stat) {
  if (AnyNull(flag, stat)) return E_POINTER;
  return WithText(varname, [&](const char* name) {
    bool value = false;
    const bool known = query(name, &value);
    *flag = value ? 1 : 0;
    *stat = known ? 1 : 0;
    return S_OK;
  });
}

// A name and a double out, or a name and a double in.
HRESULT NamedValueOut(int32_t(TAMRIX_CALL* call)(const char*, double*), BSTR varname, double* val,
                      int* stat) {
  if (AnyNull(val, stat)) return E_POINTER;
  return WithText(varname, [&](const char* name) {
    *stat = call(name, val);
    return S_OK;
  });
}

HRESULT NamedValueIn(int32_t(TAMRIX_CALL* call)(const char*, double), BSTR varname, double val,
                     int* stat) {
  if (stat == nullptr) return E_POINTER;
  return WithText(varname, [&](const char* name) {
    *stat = call(name, val);
    return S_OK;
  });
}

// A name and a text out whose status says whether the text means anything.
HRESULT NamedTextOut(int32_t(TAMRIX_CALL* call)(const char*, char*), BSTR varname, BSTR* text,
                     int* stat) {
  if (AnyNull(text, stat)) return E_POINTER;
  *text = nullptr;
  return WithText(varname, [&](const char* name) {
    char buffer[kFieldText] = {};
    *stat = call(name, buffer);
    return TextResult(*stat == TAMRIX_OK, buffer, text);
  });
}

// A choice's text by value or by index; stat 1 or 0.
HRESULT ChoiceText(bool(TAMRIX_CALL* lookup)(const char*, int32_t, char*), BSTR varname, int key,
                   BSTR* valstr, int* stat) {
  if (AnyNull(valstr, stat)) return E_POINTER;
  *valstr = nullptr;
  return WithText(varname, [&](const char* name) {
    char buffer[kCombinedFaultsText] = {};
    const bool found = lookup(name, key, buffer);
    *stat = found ? 1 : 0;
    if (!found) return S_OK;
    return ToBstr(FitEntries(buffer, kValueText), valstr);
  });
}

// What the library says of a file it cannot open, and so of a name that holds a NUL: the
// library would see only the part before it, and read or write another file.
constexpr int32_t kUnreadableFile =
    TAMRIX_STATUS(TAMRIX_CONTEXT_READ_FILE, 0, TAMRIX_ERR_CANNOT_OPEN_FILE);
constexpr int32_t kUnwritableFile =
    TAMRIX_STATUS(TAMRIX_CONTEXT_WRITE_FILE, 0, TAMRIX_ERR_CANNOT_OPEN_FILE);
constexpr int32_t kUnreadableLogicFile = TAMRIX_ERR_CANNOT_OPEN_FILE;

// A file name in, a status out; `refused` for a name the library would cut short.
HRESULT FileStatus(int32_t(TAMRIX_CALL* call)(const char*), BSTR filename, int32_t refused,
                   int* stat) {
  if (stat == nullptr) return E_POINTER;
  if (HoldsNul(filename)) {
    *stat = refused;
    return S_OK;
  }
  return WithText(filename, [&](const char* name) {
    *stat = call(name);
    return S_OK;
  });
}

HRESULT VersionText(void(TAMRIX_CALL* call)(char*), BSTR* out) {
  if (out == nullptr) return E_POINTER;
  char buffer[kVersionText] = {};
  call(buffer);
  return ToBstr(buffer, out);
}

// A logic file's programming or verification; the status is the HRESULT.
HRESULT LogicFile(int32_t(TAMRIX_CALL* call)(const char*, int32_t, int64_t), BSTR filename,
                  int operation, int64_t hWnd, int* stat) {
  if (stat == nullptr) return E_POINTER;
  if (HoldsNul(filename)) return StatusAsResult(kUnreadableLogicFile, stat);
  return WithText(filename, [&](const char* name) {
    return StatusAsResult(call(name, operation, hWnd), stat);
  });
}

}  // namespace

CTamrix::CTamrix(IUnknown* outer) : outer_(outer), inner_(*this) {
  ServerModule::Instance().Lock();
}

// The object's count on the module goes in its last Release, after the object (see there).
CTamrix::~CTamrix() = default;

// ---- IUnknown -------------------------------------------------------------------------------

HRESULT CTamrix::OwnQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown) {
    // Aggregated, the object's identity is its inner unknown; on its own, the one table.
    *object = outer_ != nullptr ? static_cast<IUnknown*>(&inner_) : static_cast<ITamrix4*>(this);
  } else if (iid == IID_IDispatch || iid == IID_ITamrix || iid == IID_ITamrix2 ||
             iid == IID_ITamrix3 || iid == IID_ITamrix4) {
    *object = static_cast<ITamrix4*>(this);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::InnerUnknown::QueryInterface(REFIID iid, void** object) {
  return owner_.OwnQueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE CTamrix::InnerUnknown::AddRef() { return ++owner_.refs_; }

ULONG STDMETHODCALLTYPE CTamrix::InnerUnknown::Release() {
  const ULONG left = --owner_.refs_;
  if (left == 0) {
    delete &owner_;
    // The module's last lock may go here, and another thread may then unload it: nothing of the
    // module's code but the return may run after it.
    ServerModule::Instance().Unlock();
  }
  return left;
}

HRESULT STDMETHODCALLTYPE CTamrix::QueryInterface(REFIID iid, void** object) {
  return outer_ != nullptr ? outer_->QueryInterface(iid, object) : OwnQueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE CTamrix::AddRef() {
  return outer_ != nullptr ? outer_->AddRef() : inner_.AddRef();
}

ULONG STDMETHODCALLTYPE CTamrix::Release() {
  return outer_ != nullptr ? outer_->Release() : inner_.Release();
}

// ---- IDispatch ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTamrix::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return ServerModule::Instance().DispatchTypeInfo(info);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                                 DISPID* dispids) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = ServerModule::Instance().DispatchTypeInfo(&info);
  if (FAILED(hr)) return hr;
  const HRESULT found = info->GetIDsOfNames(names, count, dispids);
  info->Release();
  return found;
}

HRESULT STDMETHODCALLTYPE CTamrix::Invoke(DISPID dispid, REFIID iid, LCID, WORD flags,
                                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                          UINT* argError) {
  if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = ServerModule::Instance().DispatchTypeInfo(&info);
  if (FAILED(hr)) return hr;
  ITamrix* self = this;
  const HRESULT invoked =
      LateBoundCall(info, self, dispid, flags, params, result, exception, argError);
  info->Release();
  return invoked;
}

// ---- ITamrix --------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTamrix::GetDLLVersion(BSTR* dllversion) {
  return VersionText(DLLVersion_Tamrix, dllversion);
}

HRESULT STDMETHODCALLTYPE CTamrix::UseComPort(int port, int baud, int type, int nodeNumber,
                                              int controller, int* ringlinkVersion, int* stat) {
  if (AnyNull(ringlinkVersion, stat)) return E_POINTER;
  // The value the client leaves in ringlinkVersion is the network library generation it prefers.
  *stat = ::UsePort(port, baud, type, nodeNumber, controller, ringlinkVersion);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::GetVarNum(int* num) {
  if (num == nullptr) return E_POINTER;
  *num = GetVarNum_Tamrix();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::GetVarName(int idx, BSTR* varname, int* stat) {
  if (AnyNull(varname, stat)) return E_POINTER;
  char buffer[kNameText] = {};
  const bool found = GetVarName_Tamrix(idx, buffer);
  *stat = found ? 1 : 0;
  return TextResult(found, buffer, varname);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetStdVarName(BSTR vname, BSTR* varname, int* stat) {
  if (AnyNull(varname, stat)) return E_POINTER;
  *varname = nullptr;
  return WithText(vname, [&](const char* name) {
    char buffer[kNameText] = {};
    const bool found = GetStdVarName_Tamrix(name, buffer);
    *stat = found ? 1 : 0;
    return TextResult(found, buffer, varname);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::CKLogicVersion(int* yesno, int* stat) {
  if (AnyNull(yesno, stat)) return E_POINTER;
  bool flag = false;
  *stat = CKLogicVersion_Tamrix(&flag);
  *yesno = static_cast<unsigned char>(flag);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::CKModel(int* stat) { return Status(CKModel_Tamrix, stat); }
HRESULT STDMETHODCALLTYPE CTamrix::GetModel(int* model, int* stat) {
  return StatusOut(GetModel_Tamrix, model, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetModel(int model, int* stat) {
  return StatusIn(SetModel_Tamrix, model, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetModelOnline(int* model, int* stat) {
  return StatusOut(GetModelOnline_Tamrix, model, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetModeOnline(int* mode, int* stat) {
  return StatusOut(GetModeOnline_Tamrix, mode, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetOpModeOnline(int opmode, int* stat) {
  return StatusIn(SetOpModeOnline_Tamrix, opmode, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetMode(int* mode, int* stat) {
  return StatusOut(GetMode_Tamrix, mode, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetOpMode(int opmode, int* stat) {
  return StatusIn(SetOpMode_Tamrix, opmode, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetSetupS21(int* setup1, int* stat) {
  return StatusOut(GetSetupS21_Tamrix, setup1, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetSetupS21(int setup1, int* stat) {
  return StatusIn(SetSetupS21_Tamrix, setup1, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetVariableOnline(BSTR varname, double* val, int* stat) {
  return NamedValueOut(GetVariableOnline_Tamrix, varname, val, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::PutVariableOnline(BSTR varname, double val, int* stat) {
  return NamedValueIn(PutVariableOnline_Tamrix, varname, val, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetVariable(BSTR varname, double* val, int* stat) {
  return NamedValueOut(GetVariable_Tamrix, varname, val, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::PutVariable(BSTR varname, double val, int* stat) {
  return NamedValueIn(PutVariable_Tamrix, varname, val, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetVarProperty(BSTR varname, int* datatype, double* min,
                                                  double* max, double* def, BSTR* unit, int* stat) {
  if (AnyNull(datatype, min, max, def, unit, stat)) return E_POINTER;
  *unit = nullptr;
  return WithText(varname, [&](const char* name) {
    char buffer[kUnitText] = {};
    *stat = GetProp_Tamrix(name, datatype, min, max, def, buffer);
    return TextResult(*stat == TAMRIX_OK, buffer, unit);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::VarReadOnly(BSTR varname, int* readonly, int* stat) {
  return Flag(ReadOnly_Tamrix, varname, readonly, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarForUser(BSTR varname, int* foruse, int* stat) {
  return Flag(ForUser_Tamrix, varname, foruse, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarUserNVPara(BSTR varname, int* nvpara, int* stat) {
  return Flag(UserNVPara_Tamrix, varname, nvpara, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarMfgNVPara(BSTR varname, int* nvpara, int* stat) {
  return Flag(MfgNVPara_Tamrix, varname, nvpara, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarStatVar(BSTR varname, int* statvar, int* stat) {
  return Flag(StatVar_Tamrix, varname, statvar, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarQRVSelect(BSTR varname, int* qrvsel, int* stat) {
  return Flag(QRVSelect_Tamrix, varname, qrvsel, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::VarEnabledUnchange(BSTR varname, int* enunchange, int* stat) {
  return Flag(EnabledUnchange_Tamrix, varname, enunchange, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetValStr(BSTR varname, int val, BSTR* valstr, int* stat) {
  return ChoiceText(GetValStr_Tamrix, varname, val, valstr, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetIdxStr(BSTR varname, int idx, BSTR* valstr, int* stat) {
  return ChoiceText(GetIdxStr_Tamrix, varname, idx, valstr, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetValIdx(BSTR varname, int val, int* idx) {
  if (idx == nullptr) return E_POINTER;
  return WithText(varname, [&](const char* name) {
    *idx = GetValIdx_Tamrix(name, val, nullptr);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::GetIdxVal(BSTR varname, int idx, int* val) {
  if (val == nullptr) return E_POINTER;
  return WithText(varname, [&](const char* name) {
    *val = GetIdxVal_Tamrix(name, idx, nullptr);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::RDFromDriveUser(int* stat) {
  return Status(RDFromDriveUser_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::RDFromDriveMfg(int* stat) {
  return Status(RDFromDriveMfg_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WRToDriveUser(int* stat) {
  return Status(WRToDriveUser_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WRToDriveMfg(int* stat) {
  return Status(WRToDriveMfg_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::RDFromNVUser(int* stat) {
  return Status(RDFromNVUser_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::RDFromNVMfg(int* stat) {
  return Status(RDFromNVMfg_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WRToNVUser(int* stat) { return Status(WRToNVUser_Tamrix, stat); }
HRESULT STDMETHODCALLTYPE CTamrix::WRToNVMfg(int* stat) { return Status(WRToNVMfg_Tamrix, stat); }

HRESULT STDMETHODCALLTYPE CTamrix::RDFromFileUser(BSTR filename, int* stat) {
  return FileStatus(RDFromFileUser_Tamrix, filename, kUnreadableFile, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::RDFromFileMfg(BSTR filename, int* stat) {
  return FileStatus(RDFromFileMfg_Tamrix, filename, kUnreadableFile, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WRToFileUser(BSTR filename, int* stat) {
  return FileStatus(WRToFileUser_Tamrix, filename, kUnwritableFile, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WRToFileMfg(BSTR filename, int* stat) {
  return FileStatus(WRToFileMfg_Tamrix, filename, kUnwritableFile, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::ErrorMessage(int errcode, BSTR* errmsg) {
  if (errmsg == nullptr) return E_POINTER;
  char buffer[kMessageText] = {};
  ErrorMessage_Tamrix(errcode, buffer);
  return ToBstr(buffer, errmsg);
}

HRESULT STDMETHODCALLTYPE CTamrix::LoadShowData(int* stat) {
  return Status(LoadShowData_QRVMDB, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetMotorData(BSTR varname, BSTR* strval, int* stat) {
  return NamedTextOut(GetMotorData_QRVMDB, varname, strval, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetDataUnit(BSTR varname, BSTR* unint, int* stat) {
  return NamedTextOut(GetDataUnit_QRVMDB, varname, unint, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::ChangeGetSleepTime(int tm) {
  ChangeGetSleepTime_Tamrix(tm);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::ReadUnitFPGA(int addr, int* val, int* stat) {
  if (AnyNull(val, stat)) return E_POINTER;
  *stat = ReadUnitFPGA_Tamrix(addr, val);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::WriteUnitFPGA(int addr, int val, int* stat) {
  if (stat == nullptr) return E_POINTER;
  *stat = WriteUnitFPGA_Tamrix(addr, val);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::ReadUnitEEPROM(int addr, int* addrFPGA, int* val, int* stat) {
  if (AnyNull(addrFPGA, val, stat)) return E_POINTER;
  *stat = ReadUnitEEPROM_Tamrix(addr, addrFPGA, val);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::WriteUnitEEPROM(int addr, int addrFPGA, int val, int* stat) {
  if (stat == nullptr) return E_POINTER;
  *stat = WriteUnitEEPROM_Tamrix(addr, addrFPGA, val);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CTamrix::GetParmMeanRMS(BSTR varname, int ct, double* mval, double* rval,
                                                  BSTR* unit, int* stat) {
  if (AnyNull(mval, rval, unit, stat)) return E_POINTER;
  *unit = nullptr;
  return WithText(varname, [&](const char* name) {
    char* shared = ServerModule::Instance().SharedUnitBuffer();
    *stat = GetParmMeanRMS_Tamrix(name, ct, mval, rval, shared);
    shared[ServerModule::kSharedUnitBufferSize - 1] = 0;
    return ToBstr(shared, unit);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::ReadQRV(BSTR varname, double* val, int* stat) {
  return NamedValueOut(Read_QRV, varname, val, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::WriteQRV(BSTR varname, double val, int* stat) {
  return NamedValueIn(Write_QRV, varname, val, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::SetDefaultUser(int* stat) {
  return Status(SetDefaultUser_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetDefaultMfg(int* stat) {
  return Status(SetDefaultMfg_Tamrix, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetNode(int node, int* stat) {
  return StatusIn(SetNode_Tamrix, node, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetModeOnline_GUI(int* mode, int* stat) {
  return StatusOut(GetModeOnline_GUI_Tamrix, mode, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetStringOnline(BSTR varname, BSTR* stringname, int* stat) {
  if (AnyNull(stringname, stat)) return E_POINTER;
  *stringname = nullptr;
  return WithText(varname, [&](const char* name) {
    char scratch[kStringText] = {};
    char buffer[kStringText] = {};
    *stat = GetStringOnline_Tamrix(name, scratch, buffer);
    return TextResult(*stat == TAMRIX_OK, buffer, stringname);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::PutStringOnline(BSTR varname, BSTR stringname, int* stat) {
  if (stat == nullptr) return E_POINTER;
  return WithTexts(varname, stringname, [&](const char* name, const char* text) {
    *stat = PutStringOnline_Tamrix(name, text);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::SetupOfflineNode(int node, int* stat) {
  return StatusIn(SetupOfflineNode_Tamrix, node, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::CloseComPort(int* stat) { return Status(ClosePort, stat); }
HRESULT STDMETHODCALLTYPE CTamrix::GetXQLVersion(BSTR* xqlversion) {
  return VersionText(XQLVersion_Tamrix, xqlversion);
}
HRESULT STDMETHODCALLTYPE CTamrix::SetDriveType(int drivetype, int* stat) {
  return StatusIn(SetDriveType_Tamrix, drivetype, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetDriveType(int* drivetype, int* stat) {
  return StatusOut(GetDriveType_Tamrix, drivetype, stat);
}
HRESULT STDMETHODCALLTYPE CTamrix::GetMaxRinglinkNodes(int* maxnodes, int* stat) {
  return StatusOut(GetMaxNumRinglinkAxes_Tamrix, maxnodes, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::GetFaultHistory(int historyEntry, int index,
                                                   unsigned char* fault, int* stat) {
  if (AnyNull(fault, stat)) return E_POINTER;
  *stat = GetFaultHistory_Tamrix(historyEntry, index, fault);
  return S_OK;
}

// ---- ITamrix2, ITamrix3 ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTamrix::UseComPort2(int port, int baud, int type, int nodeNumber,
                                               int controller, BSTR ipAddress, int ipPort,
                                               int* stat) {
  if (stat == nullptr) return E_POINTER;
  return WithText(ipAddress, [&](const char* address) {
    *stat = UsePort2(port, baud, type, nodeNumber, controller, true, address, ipPort);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::UseComPort3(int port, int baud, int type, int nodeNumber,
                                               int controller, BSTR ipAddress, int ipPort,
                                               int* ringlinkVersion, LONG* errorCode,
                                               BSTR* ErrorMessage, int* stat) {
  if (AnyNull(ringlinkVersion, errorCode, ErrorMessage, stat)) return E_POINTER;
  *ErrorMessage = nullptr;
  return WithText(ipAddress, [&](const char* address) {
    char message[kNetworkMessageText] = {};
    // The library's 32-bit error code; LONG is 32 bits on both platforms but another type on
    // Windows.
    int32_t code = 0;
    *errorCode = 0;
    *stat = UsePort3(port, baud, type, nodeNumber, controller, true, address, ipPort,
                     ringlinkVersion, &code, message);
    *errorCode = code;
    if (code == 0) return S_OK;
    message[kNetworkMessageText - 1] = 0;
    // The network library's message, in the code page of the thread that asked.
    return ToBstr(message, ErrorMessage, kThreadCodePage);
  });
}

// ---- ITamrix4 -------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTamrix::HandleISCFile(BSTR filename, int operation, int64_t hWnd,
                                                 int* stat) {
  return LogicFile(HandleISCFile_Tamrix, filename, operation, hWnd, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::EraseFlash(int* stat) {
  if (stat == nullptr) return E_POINTER;
  return StatusAsResult(EraseFlash_Tamrix(), stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::ConfigFlash(int* stat) {
  if (stat == nullptr) return E_POINTER;
  return StatusAsResult(ConfigFlash_Tamrix(), stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::ParamSupportedByVersion(BSTR name, BSTR verLW, int onlineVer,
                                                           int* isSupported, int* stat) {
  if (AnyNull(isSupported, stat)) return E_POINTER;
  return WithTexts(name, verLW, [&](const char* variable, const char* version) {
    bool supported = false;
    const int32_t status = ParamSupportedByVersion_Tamrix(variable, version, onlineVer, &supported);
    *isSupported = static_cast<unsigned char>(supported);
    return StatusAsResult(status, stat);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::GetParamEnabled(BSTR name, int node, int* isEnabled, int* stat) {
  if (AnyNull(isEnabled, stat)) return E_POINTER;
  return WithText(name, [&](const char* variable) {
    return StatusAsResult(GetParamEnabled_Tamrix(variable, node, isEnabled), stat);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::GetParamStaticOrDynamic(BSTR name, int* type, int* stat) {
  if (AnyNull(type, stat)) return E_POINTER;
  return WithText(name, [&](const char* variable) {
    return StatusAsResult(GetParamStaticOrDynamic_Tamrix(variable, type), stat);
  });
}

HRESULT STDMETHODCALLTYPE CTamrix::SetParamsArray(int* stat) {
  return Status(SetParamsArray_Tamrix, stat);
}

HRESULT STDMETHODCALLTYPE CTamrix::HandleI00File(BSTR filename, int operation, int64_t hWnd,
                                                 int* stat) {
  return LogicFile(HandleI00File_Tamrix, filename, operation, hWnd, stat);
}

}  // namespace tamrixcom
