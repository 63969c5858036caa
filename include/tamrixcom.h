/*
 * libtamrixcom: the automation server. One creatable class, "TamrixCom.Tamrix", offers every
 * operation of libtamrix that a front end needs as a method, for scripting and automation
 * clients. The object holds no state of its own: each method converts its arguments, calls one
 * function of libtamrix and converts the results back, so every object acts on the one
 * process-wide state of libtamrix (current node, offline copies, the open link).
 *
 * On Windows the server is TamrixCom.dll on the system's component runtime: register it with
 * `regsvr32 TamrixCom.dll`. On both systems its interfaces and identities are those the build
 * writes from the server's IDL into tamrixcom_idl.h (installed beside this header). On Windows
 * one source file of a C++ client defines the identities by including <initguid.h> before this
 * header.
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
 *   - Threads: each method makes its one call into libtamrix, whose functions take their callers
 *     one at a time (see tamrix.h), so methods called on several threads, through several objects
 *     or beside other clients of libtamrix in the process, are served in turn. An object itself
 *     is apartment-threaded: use it, its reference count included, on one thread at a time. The
 *     class factory, the server's lock count and its type information may be used from any
 *     thread. GetParmMeanRMS passes its unit through the one buffer all objects share and reads
 *     it back after libtamrix has returned: two threads calling it at once may each receive the
 *     unit of the other's call.
 */
#ifndef TAMRIXCOM_H
#define TAMRIXCOM_H

#define TAMRIXCOM_PROGID "TamrixCom.Tamrix"
#define TAMRIXCOM_PROGID_VERSION "TamrixCom.Tamrix.1"

#if defined(_WIN32)

/* The system's automation types and the server entry points <olectl.h> declares. */
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#else /* Linux: the component runtime libtamrixrt */

#include "tamrixrt.h"

#if defined(__GNUC__)
#define TAMRIXCOM_API __attribute__((visibility("default")))
#else
#define TAMRIXCOM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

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
#endif

#endif /* _WIN32 */

/* The identities LIBID_TamrixCOMLib, CLSID_Tamrix and IID_ITamrix ... IID_ITamrix4 (fixed for
 * good), and for C++ the interfaces ITamrix ... ITamrix4, each extending the one before: the
 * build writes them from the server's IDL (widl on Windows, where every method has the stdcall
 * convention of COM interfaces), method by method in the order of their function tables. */
#include "tamrixcom_idl.h"

#endif /* TAMRIXCOM_H */
