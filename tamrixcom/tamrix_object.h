// CTamrix, the automation object: every method converts its arguments, calls one function of the
// parameter library and converts the results back. It keeps no state; all objects share the
// library's process-wide state.
#ifndef TAMRIXCOM_TAMRIX_OBJECT_H
#define TAMRIXCOM_TAMRIX_OBJECT_H

#include <cstdint>

#include "include/tamrixcom.h"

namespace tamrixcom {

class CTamrix final : public ITamrix4 {
 public:
  // A new object with no reference yet; outer, when given, is the object it is aggregated into.
  explicit CTamrix(IUnknown* outer);
  CTamrix(const CTamrix&) = delete;
  CTamrix& operator=(const CTamrix&) = delete;

  // The object's own IUnknown: the identity an outer object holds when it aggregates this one.
  IUnknown* Inner() { return &inner_; }
  // QueryInterface on the object itself, whatever the aggregation.
  HRESULT OwnQueryInterface(REFIID iid, void** object);

  // IUnknown: delegated to the outer object when aggregated.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch, served from the type information of ITamrix.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* dispids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override;

  HRESULT STDMETHODCALLTYPE GetDLLVersion(BSTR* dllversion) override;
  HRESULT STDMETHODCALLTYPE UseComPort(int port, int baud, int type, int nodeNumber, int controller,
                                       int* ringlinkVersion, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetVarNum(int* num) override;
  HRESULT STDMETHODCALLTYPE GetVarName(int idx, BSTR* varname, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetStdVarName(BSTR vname, BSTR* varname, int* stat) override;
  HRESULT STDMETHODCALLTYPE CKLogicVersion(int* yesno, int* stat) override;
  HRESULT STDMETHODCALLTYPE CKModel(int* stat) override;
  HRESULT STDMETHODCALLTYPE GetModel(int* model, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetModel(int model, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetModelOnline(int* model, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetModeOnline(int* mode, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetOpModeOnline(int opmode, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetMode(int* mode, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetOpMode(int opmode, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetSetupS21(int* setup1, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetSetupS21(int setup1, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetVariableOnline(BSTR varname, double* val, int* stat) override;
  HRESULT STDMETHODCALLTYPE PutVariableOnline(BSTR varname, double val, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetVariable(BSTR varname, double* val, int* stat) override;
  HRESULT STDMETHODCALLTYPE PutVariable(BSTR varname, double val, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetVarProperty(BSTR varname, int* datatype, double* min, double* max,
                                           double* def, BSTR* unit, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarReadOnly(BSTR varname, int* readonly, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarForUser(BSTR varname, int* foruse, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarUserNVPara(BSTR varname, int* nvpara, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarMfgNVPara(BSTR varname, int* nvpara, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarStatVar(BSTR varname, int* statvar, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarQRVSelect(BSTR varname, int* qrvsel, int* stat) override;
  HRESULT STDMETHODCALLTYPE VarEnabledUnchange(BSTR varname, int* enunchange, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetValStr(BSTR varname, int val, BSTR* valstr, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetIdxStr(BSTR varname, int idx, BSTR* valstr, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetValIdx(BSTR varname, int val, int* idx) override;
  HRESULT STDMETHODCALLTYPE GetIdxVal(BSTR varname, int idx, int* val) override;
  HRESULT STDMETHODCALLTYPE RDFromDriveUser(int* stat) override;
  HRESULT STDMETHODCALLTYPE RDFromDriveMfg(int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToDriveUser(int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToDriveMfg(int* stat) override;
  HRESULT STDMETHODCALLTYPE RDFromNVUser(int* stat) override;
  HRESULT STDMETHODCALLTYPE RDFromNVMfg(int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToNVUser(int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToNVMfg(int* stat) override;
  HRESULT STDMETHODCALLTYPE RDFromFileUser(BSTR filename, int* stat) override;
  HRESULT STDMETHODCALLTYPE RDFromFileMfg(BSTR filename, int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToFileUser(BSTR filename, int* stat) override;
  HRESULT STDMETHODCALLTYPE WRToFileMfg(BSTR filename, int* stat) override;
  HRESULT STDMETHODCALLTYPE ErrorMessage(int errcode, BSTR* errmsg) override;
  HRESULT STDMETHODCALLTYPE LoadShowData(int* stat) override;
  HRESULT STDMETHODCALLTYPE GetMotorData(BSTR varname, BSTR* strval, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetDataUnit(BSTR varname, BSTR* unint, int* stat) override;
  HRESULT STDMETHODCALLTYPE ChangeGetSleepTime(int tm) override;
  HRESULT STDMETHODCALLTYPE ReadUnitFPGA(int addr, int* val, int* stat) override;
  HRESULT STDMETHODCALLTYPE WriteUnitFPGA(int addr, int val, int* stat) override;
  HRESULT STDMETHODCALLTYPE ReadUnitEEPROM(int addr, int* addrFPGA, int* val, int* stat) override;
  HRESULT STDMETHODCALLTYPE WriteUnitEEPROM(int addr, int addrFPGA, int val, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetParmMeanRMS(BSTR varname, int ct, double* mval, double* rval,
                                           BSTR* unit, int* stat) override;
  HRESULT STDMETHODCALLTYPE ReadQRV(BSTR varname, double* val, int* stat) override;
  HRESULT STDMETHODCALLTYPE WriteQRV(BSTR varname, double val, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetDefaultUser(int* stat) override;
  HRESULT STDMETHODCALLTYPE SetDefaultMfg(int* stat) override;
  HRESULT STDMETHODCALLTYPE SetNode(int node, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetModeOnline_GUI(int* mode, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetStringOnline(BSTR varname, BSTR* stringname, int* stat) override;
  HRESULT STDMETHODCALLTYPE PutStringOnline(BSTR varname, BSTR stringname, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetupOfflineNode(int node, int* stat) override;
  HRESULT STDMETHODCALLTYPE CloseComPort(int* stat) override;
  HRESULT STDMETHODCALLTYPE GetXQLVersion(BSTR* xqlversion) override;
  HRESULT STDMETHODCALLTYPE SetDriveType(int drivetype, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetDriveType(int* drivetype, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetMaxRinglinkNodes(int* maxnodes, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetFaultHistory(int historyEntry, int index, unsigned char* fault,
                                            int* stat) override;
  HRESULT STDMETHODCALLTYPE UseComPort2(int port, int baud, int type, int nodeNumber,
                                        int controller, BSTR ipAddress, int ipPort,
                                        int* stat) override;
  HRESULT STDMETHODCALLTYPE UseComPort3(int port, int baud, int type, int nodeNumber,
                                        int controller, BSTR ipAddress, int ipPort,
                                        int* ringlinkVersion, LONG* errorCode, BSTR* ErrorMessage,
                                        int* stat) override;
  HRESULT STDMETHODCALLTYPE HandleISCFile(BSTR filename, int operation, int64_t hWnd,
                                          int* stat) override;
  HRESULT STDMETHODCALLTYPE EraseFlash(int* stat) override;
  HRESULT STDMETHODCALLTYPE ConfigFlash(int* stat) override;
  HRESULT STDMETHODCALLTYPE ParamSupportedByVersion(BSTR name, BSTR verLW, int onlineVer,
                                                    int* isSupported, int* stat) override;
  HRESULT STDMETHODCALLTYPE GetParamEnabled(BSTR name, int node, int* isEnabled,
                                            int* stat) override;
  HRESULT STDMETHODCALLTYPE GetParamStaticOrDynamic(BSTR name, int* type, int* stat) override;
  HRESULT STDMETHODCALLTYPE SetParamsArray(int* stat) override;
  HRESULT STDMETHODCALLTYPE HandleI00File(BSTR filename, int operation, int64_t hWnd,
                                          int* stat) override;

 private:
  // The non-delegating IUnknown; it owns the reference count.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(CTamrix& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    CTamrix& owner_;
  };

  ~CTamrix();

  IUnknown* outer_;
  InnerUnknown inner_;
  ULONG refs_ = 0;  // apartment-threaded: one thread at a time
};

}  // namespace tamrixcom

#endif
