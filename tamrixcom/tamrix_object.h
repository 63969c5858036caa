// CTamrix, the automation object: every method converts its arguments, calls one function of the
// parameter library and converts the results back. It keeps no state; all objects share the
// library's process-wide state.
#ifndef TAMRIXCOM_TAMRIX_OBJECT_H
#define TAMRIXCOM_TAMRIX_OBJECT_H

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
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch, served from the type information of ITamrix.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                        DISPID* dispids) override;
  HRESULT Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  HRESULT GetDLLVersion(BSTR* dllversion) override;
  HRESULT UseComPort(int port, int baud, int type, int nodeNumber, int controller,
                     int* ringlinkVersion, int* stat) override;
  HRESULT GetVarNum(int* num) override;
  HRESULT GetVarName(int idx, BSTR* varname, int* stat) override;
  HRESULT GetStdVarName(BSTR vname, BSTR* varname, int* stat) override;
  HRESULT CKLogicVersion(int* yesno, int* stat) override;
  HRESULT CKModel(int* stat) override;
  HRESULT GetModel(int* model, int* stat) override;
  HRESULT SetModel(int model, int* stat) override;
  HRESULT GetModelOnline(int* model, int* stat) override;
  HRESULT GetModeOnline(int* mode, int* stat) override;
  HRESULT SetOpModeOnline(int opmode, int* stat) override;
  HRESULT GetMode(int* mode, int* stat) override;
  HRESULT SetOpMode(int opmode, int* stat) override;
  HRESULT GetSetupS21(int* setup1, int* stat) override;
  HRESULT SetSetupS21(int setup1, int* stat) override;
  HRESULT GetVariableOnline(BSTR varname, double* val, int* stat) override;
  HRESULT PutVariableOnline(BSTR varname, double val, int* stat) override;
  HRESULT GetVariable(BSTR varname, double* val, int* stat) override;
  HRESULT PutVariable(BSTR varname, double val, int* stat) override;
  HRESULT GetVarProperty(BSTR varname, int* datatype, double* min, double* max, double* def,
                         BSTR* unit, int* stat) override;
  HRESULT VarReadOnly(BSTR varname, int* readonly, int* stat) override;
  HRESULT VarForUser(BSTR varname, int* foruse, int* stat) override;
  HRESULT VarUserNVPara(BSTR varname, int* nvpara, int* stat) override;
  HRESULT VarMfgNVPara(BSTR varname, int* nvpara, int* stat) override;
  HRESULT VarStatVar(BSTR varname, int* statvar, int* stat) override;
  HRESULT VarQRVSelect(BSTR varname, int* qrvsel, int* stat) override;
  HRESULT VarEnabledUnchange(BSTR varname, int* enunchange, int* stat) override;
  HRESULT GetValStr(BSTR varname, int val, BSTR* valstr, int* stat) override;
  HRESULT GetIdxStr(BSTR varname, int idx, BSTR* valstr, int* stat) override;
  HRESULT GetValIdx(BSTR varname, int val, int* idx) override;
  HRESULT GetIdxVal(BSTR varname, int idx, int* val) override;
  HRESULT RDFromDriveUser(int* stat) override;
  HRESULT RDFromDriveMfg(int* stat) override;
  HRESULT WRToDriveUser(int* stat) override;
  HRESULT WRToDriveMfg(int* stat) override;
  HRESULT RDFromNVUser(int* stat) override;
  HRESULT RDFromNVMfg(int* stat) override;
  HRESULT WRToNVUser(int* stat) override;
  HRESULT WRToNVMfg(int* stat) override;
  HRESULT RDFromFileUser(BSTR filename, int* stat) override;
  HRESULT RDFromFileMfg(BSTR filename, int* stat) override;
  HRESULT WRToFileUser(BSTR filename, int* stat) override;
  HRESULT WRToFileMfg(BSTR filename, int* stat) override;
  HRESULT ErrorMessage(int errcode, BSTR* errmsg) override;
  HRESULT LoadShowData(int* stat) override;
  HRESULT GetMotorData(BSTR varname, BSTR* strval, int* stat) override;
  HRESULT GetDataUnit(BSTR varname, BSTR* unint, int* stat) override;
  HRESULT ChangeGetSleepTime(int tm) override;
  HRESULT ReadUnitFPGA(int addr, int* val, int* stat) override;
  HRESULT WriteUnitFPGA(int addr, int val, int* stat) override;
  HRESULT ReadUnitEEPROM(int addr, int* addrFPGA, int* val, int* stat) override;
  HRESULT WriteUnitEEPROM(int addr, int addrFPGA, int val, int* stat) override;
  HRESULT GetParmMeanRMS(BSTR varname, int ct, double* mval, double* rval, BSTR* unit,
                         int* stat) override;
  HRESULT ReadQRV(BSTR varname, double* val, int* stat) override;
  HRESULT WriteQRV(BSTR varname, double val, int* stat) override;
  HRESULT SetDefaultUser(int* stat) override;
  HRESULT SetDefaultMfg(int* stat) override;
  HRESULT SetNode(int node, int* stat) override;
  HRESULT GetModeOnline_GUI(int* mode, int* stat) override;
  HRESULT GetStringOnline(BSTR varname, BSTR* stringname, int* stat) override;
  HRESULT PutStringOnline(BSTR varname, BSTR stringname, int* stat) override;
  HRESULT SetupOfflineNode(int node, int* stat) override;
  HRESULT CloseComPort(int* stat) override;
  HRESULT GetXQLVersion(BSTR* xqlversion) override;
  HRESULT SetDriveType(int drivetype, int* stat) override;
  HRESULT GetDriveType(int* drivetype, int* stat) override;
  HRESULT GetMaxRinglinkNodes(int* maxnodes, int* stat) override;
  HRESULT GetFaultHistory(int historyEntry, int index, unsigned char* fault, int* stat) override;
  HRESULT UseComPort2(int port, int baud, int type, int nodeNumber, int controller, BSTR ipAddress,
                      int ipPort, int* stat) override;
  HRESULT UseComPort3(int port, int baud, int type, int nodeNumber, int controller, BSTR ipAddress,
                      int ipPort, int* ringlinkVersion, LONG* errorCode, BSTR* ErrorMessage,
                      int* stat) override;
  HRESULT HandleISCFile(BSTR filename, int operation, int64_t hWnd, int* stat) override;
  HRESULT EraseFlash(int* stat) override;
  HRESULT ConfigFlash(int* stat) override;
  HRESULT ParamSupportedByVersion(BSTR name, BSTR verLW, int onlineVer, int* isSupported,
                                  int* stat) override;
  HRESULT GetParamEnabled(BSTR name, int node, int* isEnabled, int* stat) override;
  HRESULT GetParamStaticOrDynamic(BSTR name, int* type, int* stat) override;
  HRESULT SetParamsArray(int* stat) override;
  HRESULT HandleI00File(BSTR filename, int operation, int64_t hWnd, int* stat) override;

 private:
  // The non-delegating IUnknown; it owns the reference count.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(CTamrix& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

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
