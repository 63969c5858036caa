/*
 * libtamrixcom: the automation server. One creatable class, "TamrixCom.Tamrix", offers every
 * operation of libtamrix that a front end needs as a method, for scripting and automation
 * clients. The object holds no state of its own: each method converts its arguments, calls one
 * function of libtamrix and converts the results back, so every object acts on the one
 * process-wide state of libtamrix (current node, offline copies, the open link).
 *
 * On Windows the server is TamrixCom.dll on the system's component runtime: register it with
 * `regsvr32 TamrixCom.dll`, and its interfaces and identities are those the build compiles from
 * the server's IDL into tamrixcom_idl.h (installed beside this header). One source file of a C++
 * client defines the identities by including <initguid.h> before this header.
 *
 * On Linux register the server once (tamrixcom-register <path>/libtamrixcom.so), then create the
 * object by ProgID through libtamrixrt:
 *
 *     CLSID clsid;  CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid);
 *     ITamrix4* t;  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4,
 *                                    (void**)&t);
 *     int stat;  double kvp;  BSTR msg;
 *     t->GetVariableOnline(name, &kvp, &stat);    // name: a BSTR
 *     if (stat != 1) t->ErrorMessage(stat, &msg);  // the caller frees msg with SysFreeString
 *     t->Release();
 *
 * Rules common to the methods:
 *   - [in] BSTRs are converted to narrow texts in the ANSI code page (the system's CP_ACP on
 *     Windows; on Linux see tamrixrt.h); a null BSTR is the empty text.
 *   - stat receives the library's status code (1 success; ErrorMessage gives its text). Methods
 *     whose library function answers true or false give stat 1 or 0. A status is never turned into
 *     a failing HRESULT; outputs mean something only when stat is 1.
 *   - [out] BSTRs belong to the caller. A failed lookup or a status other than 1 gives a null
 *     BSTR; ErrorMessage, GetDLLVersion and GetXQLVersion always give their text, and
 *     GetParmMeanRMS the unit text whatever the status.
 *   - The HRESULT is S_OK, or E_POINTER for a null output pointer (nothing called), or
 *     E_OUTOFMEMORY when a text cannot be converted. HandleISCFile, EraseFlash, ConfigFlash,
 *     ParamSupportedByVersion, GetParamEnabled, GetParamStaticOrDynamic and HandleI00File return
 *     the status code itself as the HRESULT (1, success, is S_FALSE).
 *   - Late binding (IDispatch) reaches the methods of ITamrix (dispatch identifiers 1-68 and 79);
 *     those of ITamrix2-4 are reached through their interfaces only.
 *   - Calls must not overlap: the library behind the objects has no locks.
 */
#ifndef TAMRIXCOM_H
#define TAMRIXCOM_H

#define TAMRIXCOM_PROGID "TamrixCom.Tamrix"
#define TAMRIXCOM_PROGID_VERSION "TamrixCom.Tamrix.1"

#if defined(_WIN32)

/* The system's automation types, the server entry points <olectl.h> declares, and the interfaces
 * ITamrix ... ITamrix4 with the identities LIBID_TamrixCOMLib, CLSID_Tamrix and IID_ITamrix ...
 * IID_ITamrix4, as widl writes them from the IDL: the methods below, in the stdcall convention
 * of every COM interface. */
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include "tamrixcom_idl.h"

#else /* Linux: the component runtime libtamrixrt */

#include "tamrixrt.h"

#if defined(__GNUC__)
#define TAMRIXCOM_API __attribute__((visibility("default")))
#define TAMRIXCOM_UNUSED __attribute__((unused))
#else
#define TAMRIXCOM_API
#define TAMRIXCOM_UNUSED
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The identities of the type library, the class and its interfaces; fixed for good. */
#define TAMRIXCOM_GUID(name, l, w1, w2, b0, b1, b2, b3, b4, b5, b6, b7) \
  static const GUID name TAMRIXCOM_UNUSED = {l, w1, w2, {b0, b1, b2, b3, b4, b5, b6, b7}}

/* {92EC6B58-1B14-46F6-BE15-E47C4949F635} type library TamrixCOMLib, version 2.2 */
TAMRIXCOM_GUID(LIBID_TamrixCOMLib, 0x92EC6B58, 0x1B14, 0x46F6, 0xBE, 0x15, 0xE4, 0x7C, 0x49, 0x49,
               0xF6, 0x35);
/* {B6D6B754-B11B-43D2-B802-6895B001EF9B} class Tamrix, "TamrixCom.Tamrix" */
TAMRIXCOM_GUID(CLSID_Tamrix, 0xB6D6B754, 0xB11B, 0x43D2, 0xB8, 0x02, 0x68, 0x95, 0xB0, 0x01, 0xEF,
               0x9B);
/* {103AEE6D-E99C-45EB-8049-C3375569D773} */
TAMRIXCOM_GUID(IID_ITamrix, 0x103AEE6D, 0xE99C, 0x45EB, 0x80, 0x49, 0xC3, 0x37, 0x55, 0x69, 0xD7,
               0x73);
/* {1462DCED-E719-45B4-99B2-C5A1D86B1EA6} */
TAMRIXCOM_GUID(IID_ITamrix2, 0x1462DCED, 0xE719, 0x45B4, 0x99, 0xB2, 0xC5, 0xA1, 0xD8, 0x6B, 0x1E,
               0xA6);
/* {AB39CBDF-F70F-486C-9211-4E1CD6B6B090} */
TAMRIXCOM_GUID(IID_ITamrix3, 0xAB39CBDF, 0xF70F, 0x486C, 0x92, 0x11, 0x4E, 0x1C, 0xD6, 0xB6, 0xB0,
               0x90);
/* {59324A1B-6A60-4770-AE28-5B9C535A68E7} */
TAMRIXCOM_GUID(IID_ITamrix4, 0x59324A1B, 0x6A60, 0x4770, 0xAE, 0x28, 0x5B, 0x9C, 0x53, 0x5A, 0x68,
               0xE7);

/* The entry points of an in-process server. */
/* Registers the class, its ProgIDs and the type library (the module's own path as the server). */
TAMRIXCOM_API HRESULT DllRegisterServer(void);
/* Removes what DllRegisterServer wrote; the "CLSID" key itself stays. */
TAMRIXCOM_API HRESULT DllUnregisterServer(void);
/* The class factory of CLSID_Tamrix through its interface iid; CLASS_E_CLASSNOTAVAILABLE for
 * another class. */
TAMRIXCOM_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
/* S_OK when no object, no server lock and no client reference to the class factory is alive,
 * else S_FALSE. */
TAMRIXCOM_API HRESULT DllCanUnloadNow(void);
/* The server's type library (resource 1); null for any other id. */
TAMRIXCOM_API const TLIBRESOURCE* DllTypeLibResource(UINT id);

#ifdef __cplusplus
} /* extern "C" */

/* The interfaces, method by method in the order of their function tables (after IDispatch's
 * seven). Every method returns an HRESULT. */
struct ITamrix : IDispatch {
  virtual HRESULT GetDLLVersion(BSTR* dllversion) = 0;
  virtual HRESULT UseComPort(int port, int baud, int type, int nodeNumber, int controller,
                             int* ringlinkVersion, int* stat) = 0;
  virtual HRESULT GetVarNum(int* num) = 0;
  virtual HRESULT GetVarName(int idx, BSTR* varname, int* stat) = 0;
  virtual HRESULT GetStdVarName(BSTR vname, BSTR* varname, int* stat) = 0;
  virtual HRESULT CKLogicVersion(int* yesno, int* stat) = 0;
  virtual HRESULT CKModel(int* stat) = 0;
  virtual HRESULT GetModel(int* model, int* stat) = 0;
  virtual HRESULT SetModel(int model, int* stat) = 0;
  virtual HRESULT GetModelOnline(int* model, int* stat) = 0;
  virtual HRESULT GetModeOnline(int* mode, int* stat) = 0;
  virtual HRESULT SetOpModeOnline(int opmode, int* stat) = 0;
  virtual HRESULT GetMode(int* mode, int* stat) = 0;
  virtual HRESULT SetOpMode(int opmode, int* stat) = 0;
  virtual HRESULT GetSetupS21(int* setup1, int* stat) = 0;
  virtual HRESULT SetSetupS21(int setup1, int* stat) = 0;
  virtual HRESULT GetVariableOnline(BSTR varname, double* val, int* stat) = 0;
  virtual HRESULT PutVariableOnline(BSTR varname, double val, int* stat) = 0;
  virtual HRESULT GetVariable(BSTR varname, double* val, int* stat) = 0;
  virtual HRESULT PutVariable(BSTR varname, double val, int* stat) = 0;
  virtual HRESULT GetVarProperty(BSTR varname, int* datatype, double* min, double* max,
                                 double* def, BSTR* unit, int* stat) = 0;
  virtual HRESULT VarReadOnly(BSTR varname, int* readonly, int* stat) = 0;
  virtual HRESULT VarForUser(BSTR varname, int* foruse, int* stat) = 0;
  virtual HRESULT VarUserNVPara(BSTR varname, int* nvpara, int* stat) = 0;
  virtual HRESULT VarMfgNVPara(BSTR varname, int* nvpara, int* stat) = 0;
  virtual HRESULT VarStatVar(BSTR varname, int* statvar, int* stat) = 0;
  virtual HRESULT VarQRVSelect(BSTR varname, int* qrvsel, int* stat) = 0;
  virtual HRESULT VarEnabledUnchange(BSTR varname, int* enunchange, int* stat) = 0;
  virtual HRESULT GetValStr(BSTR varname, int val, BSTR* valstr, int* stat) = 0;
  virtual HRESULT GetIdxStr(BSTR varname, int idx, BSTR* valstr, int* stat) = 0;
  virtual HRESULT GetValIdx(BSTR varname, int val, int* idx) = 0;
  virtual HRESULT GetIdxVal(BSTR varname, int idx, int* val) = 0;
  virtual HRESULT RDFromDriveUser(int* stat) = 0;
  virtual HRESULT RDFromDriveMfg(int* stat) = 0;
  virtual HRESULT WRToDriveUser(int* stat) = 0;
  virtual HRESULT WRToDriveMfg(int* stat) = 0;
  virtual HRESULT RDFromNVUser(int* stat) = 0;
  virtual HRESULT RDFromNVMfg(int* stat) = 0;
  virtual HRESULT WRToNVUser(int* stat) = 0;
  virtual HRESULT WRToNVMfg(int* stat) = 0;
  virtual HRESULT RDFromFileUser(BSTR filename, int* stat) = 0;
  virtual HRESULT RDFromFileMfg(BSTR filename, int* stat) = 0;
  virtual HRESULT WRToFileUser(BSTR filename, int* stat) = 0;
  virtual HRESULT WRToFileMfg(BSTR filename, int* stat) = 0;
  virtual HRESULT ErrorMessage(int errcode, BSTR* errmsg) = 0;
  virtual HRESULT LoadShowData(int* stat) = 0;
  virtual HRESULT GetMotorData(BSTR varname, BSTR* strval, int* stat) = 0;
  virtual HRESULT GetDataUnit(BSTR varname, BSTR* unint, int* stat) = 0;
  virtual HRESULT ChangeGetSleepTime(int tm) = 0;
  virtual HRESULT ReadUnitFPGA(int addr, int* val, int* stat) = 0;
  virtual HRESULT WriteUnitFPGA(int addr, int val, int* stat) = 0;
  virtual HRESULT ReadUnitEEPROM(int addr, int* addrFPGA, int* val, int* stat) = 0;
  virtual HRESULT WriteUnitEEPROM(int addr, int addrFPGA, int val, int* stat) = 0;
  virtual HRESULT GetParmMeanRMS(BSTR varname, int ct, double* mval, double* rval, BSTR* unit,
                                 int* stat) = 0;
  virtual HRESULT ReadQRV(BSTR varname, double* val, int* stat) = 0;
  virtual HRESULT WriteQRV(BSTR varname, double val, int* stat) = 0;
  virtual HRESULT SetDefaultUser(int* stat) = 0;
  virtual HRESULT SetDefaultMfg(int* stat) = 0;
  virtual HRESULT SetNode(int node, int* stat) = 0;
  virtual HRESULT GetModeOnline_GUI(int* mode, int* stat) = 0;
  virtual HRESULT GetStringOnline(BSTR varname, BSTR* stringname, int* stat) = 0;
  virtual HRESULT PutStringOnline(BSTR varname, BSTR stringname, int* stat) = 0;
  virtual HRESULT SetupOfflineNode(int node, int* stat) = 0;
  virtual HRESULT CloseComPort(int* stat) = 0;
  virtual HRESULT GetXQLVersion(BSTR* xqlversion) = 0;
  virtual HRESULT SetDriveType(int drivetype, int* stat) = 0;
  virtual HRESULT GetDriveType(int* drivetype, int* stat) = 0;
  virtual HRESULT GetMaxRinglinkNodes(int* maxnodes, int* stat) = 0;
  virtual HRESULT GetFaultHistory(int historyEntry, int index, unsigned char* fault,
                                  int* stat) = 0;
};

/* Opens a network node by IP address. */
struct ITamrix2 : ITamrix {
  virtual HRESULT UseComPort2(int port, int baud, int type, int nodeNumber, int controller,
                              BSTR ipAddress, int ipPort, int* stat) = 0;
};

/* As UseComPort2, with the network library's error code and message. */
struct ITamrix3 : ITamrix2 {
  virtual HRESULT UseComPort3(int port, int baud, int type, int nodeNumber, int controller,
                              BSTR ipAddress, int ipPort, int* ringlinkVersion, LONG* errorCode,
                              BSTR* ErrorMessage, int* stat) = 0;
};

/* Logic update and parameter availability. */
struct ITamrix4 : ITamrix3 {
  virtual HRESULT HandleISCFile(BSTR filename, int operation, int64_t hWnd, int* stat) = 0;
  virtual HRESULT EraseFlash(int* stat) = 0;
  virtual HRESULT ConfigFlash(int* stat) = 0;
  virtual HRESULT ParamSupportedByVersion(BSTR name, BSTR verLW, int onlineVer, int* isSupported,
                                          int* stat) = 0;
  virtual HRESULT GetParamEnabled(BSTR name, int node, int* isEnabled, int* stat) = 0;
  virtual HRESULT GetParamStaticOrDynamic(BSTR name, int* type, int* stat) = 0;
  virtual HRESULT SetParamsArray(int* stat) = 0;
  virtual HRESULT HandleI00File(BSTR filename, int operation, int64_t hWnd, int* stat) = 0;
};

#endif /* __cplusplus */

#endif /* _WIN32 */

#endif /* TAMRIXCOM_H */
