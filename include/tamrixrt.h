/*
 * libtamrixrt: the small component runtime that the automation server libtamrixcom runs on.
 *
 * Linux has no component runtime, so this library supplies the least of one that an in-process
 * automation server and its clients need:
 *   - the automation types: HRESULT and its codes, GUID, BSTR, VARIANT, DISPPARAMS, EXCEPINFO;
 *   - the interfaces IUnknown, IDispatch, IClassFactory, ITypeLib and the part of ITypeInfo that
 *     late binding needs (C++ declarations; every interface is a table of function pointers
 *     whose first argument is the object, and carries no virtual destructor, so a method's slot
 *     is its position in the declarations below, base interfaces first);
 *   - BSTR allocation and VARIANT handling;
 *   - text conversion between BSTRs (UTF-16) and the "ANSI code page";
 *   - a registry of classes (HKEY_CLASSES_ROOT) kept in a file;
 *   - creation of a registered class by ProgID or class GUID, and unloading of unused servers;
 *   - type libraries: a server module carries its type library as a constant table (its
 *     resource, found through the module's exported DllTypeLibResource); the runtime registers
 *     it, loads it back and serves GetIDsOfNames and Invoke from it.
 *
 * The ANSI code page (CP_ACP) is the system's narrow encoding: the codeset of the locale the
 * environment names (LC_ALL, LC_CTYPE, LANG), read without changing the process's own locale.
 * When the environment names no locale or the plain "C"/"POSIX" one, it is UTF-8. Characters
 * that the code page cannot represent, and bytes that are not a valid text in it, become the
 * default character '?'.
 *
 * The registry lives in one file, HKEY_CLASSES_ROOT.json, in the directory named by the
 * environment variable TAMRIX_REGISTRY; without it in $XDG_DATA_HOME/tamrix/registry (when
 * XDG_DATA_HOME is a full path), else in $HOME/.local/share/tamrix/registry (when HOME is a full
 * path), else in the same place below the home the password database gives the real user. It is
 * never taken from a shared directory: a user with none of these has no registry.
 * Only a registry of the user's own is used: its directory, and its file (followed through its
 * links, each directory on the way included), must belong to the effective user and be writable
 * by no one else. A registry that has no place or is someone else's is refused before anything is
 * read from it: the registry functions say ERROR_ACCESS_DENIED, and the functions that return an
 * HRESULT (class creation, ProgID lookup, type-library registration and loading) E_ACCESSDENIED.
 * A file in its place that is not a regular file (a pipe, a device, a directory) is unreadable
 * (ERROR_BADDB) at once, never waited on.
 * Every operation reads the file once and, when it changes something, replaces it once: the new
 * registry is written to a new file (mode 0600) in the directory of the file it replaces, synced
 * and renamed over it, under an exclusive lock, so a crash never leaves a half-written registry
 * and no file of anyone else's is ever written through a name planted there. A link in the
 * registry's place stays a link; the file it leads to is what is replaced. Many changes become
 * one in a transaction (RegBeginTransaction). Key names are matched without regard to letter case
 * and keep the case they were created with.
 *
 * Threads: the objects are apartment-threaded (one thread at a time); BSTR, VARIANT, conversion
 * and registry functions may be called from any thread.
 */
#ifndef TAMRIXRT_H
#define TAMRIXRT_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TAMRIXRT_API __attribute__((visibility("default")))
#else
#define TAMRIXRT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ------------------------------------------------------------------------- */

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int32_t BOOL;
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef uint32_t LCID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint16_t OLECHAR;
#endif
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
/* A length-prefixed UTF-16 text: the pointer is to the first character; the 32-bit byte length
 * sits just before it and a 0 character just after the last. A null BSTR is the empty text. */
typedef OLECHAR* BSTR;

/* The calling convention of interface methods and of a server's entry points: on Linux the
 * platform's own C convention (Windows names its stdcall convention so). */
#define STDMETHODCALLTYPE
#define STDAPICALLTYPE

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define TRUE 1
#define FALSE 0

typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const CLSID&
#else
#define REFGUID const GUID*
#define REFIID const IID*
#define REFCLSID const CLSID*
#endif

/* ---- Status codes ------------------------------------------------------------------------ */

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HRESULT_FROM_ERRNO(e) ((HRESULT)(0x80070000u | ((uint32_t)(e)&0xFFFFu)))

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001u)
#define E_NOINTERFACE ((HRESULT)0x80004002u)
#define E_POINTER ((HRESULT)0x80004003u)
#define E_FAIL ((HRESULT)0x80004005u)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFu)
#define E_ACCESSDENIED ((HRESULT)0x80070005u)
#define E_OUTOFMEMORY ((HRESULT)0x8007000Eu)
#define E_INVALIDARG ((HRESULT)0x80070057u)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111u)
#define REGDB_E_READREGDB ((HRESULT)0x80040150u)
#define REGDB_E_WRITEREGDB ((HRESULT)0x80040151u)
#define REGDB_E_KEYMISSING ((HRESULT)0x80040152u)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3u)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8u)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9u)
#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801Cu)
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801Du)
#define TYPE_E_ELEMENTNOTFOUND ((HRESULT)0x8002802Bu)
#define TYPE_E_CANTLOADLIBRARY ((HRESULT)0x80029C4Au)

/* What a late-bound call can meet. */
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001u)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004u)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005u)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006u)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007u)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008u)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009u)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000Au)
#define DISP_E_BADINDEX ((HRESULT)0x8002000Bu)
#define DISP_E_UNKNOWNLCID ((HRESULT)0x8002000Cu)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000Eu)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000Fu)

/* ---- BSTR -------------------------------------------------------------------------------- */

/* A new BSTR holding the 0-terminated text (null: a null BSTR). Null when out of memory. */
TAMRIXRT_API BSTR SysAllocString(const OLECHAR* text);
/* A new BSTR of len characters copied from text (null text: len characters left 0). */
TAMRIXRT_API BSTR SysAllocStringLen(const OLECHAR* text, UINT len);
/* The number of characters; 0 for a null BSTR. */
TAMRIXRT_API UINT SysStringLen(BSTR text);
/* Frees a BSTR; a null BSTR is ignored. */
TAMRIXRT_API void SysFreeString(BSTR text);

/* ---- Text conversion ---------------------------------------------------------------------- */

#define CP_ACP 0u
#define CP_UTF8 65001u

/* UTF-16 -> narrow text of the code page. wideLen -1: up to and with the terminator. out null or
 * outSize 0: returns the bytes needed. Otherwise returns the bytes written, or 0 when outSize is
 * too small (nothing partial is promised) or the code page is not known. Characters the code page
 * cannot represent become defaultChar (null: "?"); *usedDefault (may be null) tells whether that
 * happened. */
TAMRIXRT_API int WideCharToMultiByte(UINT codePage, DWORD flags, const OLECHAR* wide, int wideLen,
                                     char* out, int outSize, const char* defaultChar,
                                     BOOL* usedDefault);
/* Narrow text of the code page -> UTF-16, the same way round; bytes that do not decode become
 * '?'. */
TAMRIXRT_API int MultiByteToWideChar(UINT codePage, DWORD flags, const char* narrow, int narrowLen,
                                     OLECHAR* out, int outSize);
/* The codeset CP_ACP stands for, e.g. "UTF-8" or "ISO-8859-1". */
TAMRIXRT_API const char* AnsiCodePageName(void);

/* ---- VARIANT ------------------------------------------------------------------------------ */

enum VARENUM {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_BSTR = 8,
  VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_I1 = 16,
  VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21, VT_INT = 22, VT_UINT = 23,
  VT_VOID = 24, VT_HRESULT = 25, VT_PTR = 26,
  VT_BYREF = 0x4000, VT_TYPEMASK = 0x0FFF
};

#ifdef __cplusplus
struct IUnknown;
struct IDispatch;
#else
typedef struct IUnknown IUnknown;
typedef struct IDispatch IDispatch;
#endif

typedef struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    int64_t llVal;
    int32_t lVal;
    int32_t intVal;
    uint32_t ulVal;
    uint32_t uintVal;
    uint8_t bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
#ifdef __cplusplus
    ::IUnknown* punkVal;
    ::IDispatch* pdispVal;
#else
    IUnknown* punkVal;
    IDispatch* pdispVal;
#endif
    uint8_t* pbVal;
    int32_t* plVal;
    int32_t* pintVal;
    int64_t* pllVal;
    double* pdblVal;
    BSTR* pbstrVal;
    struct VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecord;
  };
} VARIANT;
typedef VARIANT VARIANTARG;

TAMRIXRT_API void VariantInit(VARIANT* v);
/* Frees what v owns (a BSTR, an interface reference) and leaves it VT_EMPTY. By-reference
 * variants own nothing. E_INVALIDARG for null, DISP_E_BADVARTYPE for a type not listed above. */
TAMRIXRT_API HRESULT VariantClear(VARIANT* v);
/* dst (cleared first) = a copy of src: a new BSTR, an added interface reference. */
TAMRIXRT_API HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
/* dst = src converted to type vt (dst may be src). Numbers convert among each other (doubles to
 * integers rounded half to even, out of range: DISP_E_OVERFLOW), to and from BSTR (decimal text,
 * '.' as the decimal point) and VT_BOOL; by-reference sources are read through. Anything else:
 * DISP_E_TYPEMISMATCH. */
TAMRIXRT_API HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt);

/* ---- Late binding ------------------------------------------------------------------------- */

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8
#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_PROPERTYPUT ((DISPID)-3)
#define LOCALE_USER_DEFAULT 0x400u
#define LOCALE_SYSTEM_DEFAULT 0x800u

/* Arguments of Invoke, last argument first (rgvarg[cArgs - 1] is the first parameter). */
typedef struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO*);
  HRESULT scode;
} EXCEPINFO;

/* Parameter flags of a method's parameter. */
#define PARAMFLAG_NONE 0x0
#define PARAMFLAG_FIN 0x1
#define PARAMFLAG_FOUT 0x2
#define PARAMFLAG_FRETVAL 0x8

typedef struct TYPEDESC {
  struct TYPEDESC* lptdesc; /* what a VT_PTR points to */
  VARTYPE vt;
} TYPEDESC;
typedef struct PARAMDESC {
  void* pparamdescex;
  USHORT wParamFlags;
} PARAMDESC;
typedef struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
} ELEMDESC;

typedef enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_DISPATCH = 4 } FUNCKIND;
typedef enum INVOKEKIND { INVOKE_FUNC = 1 } INVOKEKIND;
typedef enum CALLCONV { CC_CDECL = 1 } CALLCONV;

/* One method of an interface. oVft is its byte offset in the interface's function table. */
typedef struct FUNCDESC {
  MEMBERID memid;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  int16_t cParams;
  int16_t cParamsOpt;
  int16_t oVft;
  ELEMDESC elemdescFunc; /* the return type: VT_HRESULT */
  ELEMDESC* lprgelemdescParam;
  WORD wFuncFlags;
} FUNCDESC;

typedef enum TYPEKIND { TKIND_INTERFACE = 3, TKIND_DISPATCH = 4, TKIND_COCLASS = 5 } TYPEKIND;
#define TYPEFLAG_FCANCREATE 0x2
#define TYPEFLAG_FDUAL 0x40
#define TYPEFLAG_FOLEAUTOMATION 0x100

typedef struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;    /* the interface's own methods, without those of its bases */
  WORD cImplTypes;
  WORD cbSizeVft; /* bytes of the whole function table, bases included */
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
} TYPEATTR;

/* ---- A module's type library, as the module carries it ------------------------------------ */

/* One parameter: its name, its automation type (VT_INT, VT_I4, VT_R8, VT_BSTR, VT_I8, VT_UI1) and
 * flags; an [out] parameter is a pointer to its type. */
typedef struct TLIBPARAM {
  const char* name;
  VARTYPE vt;
  USHORT flags; /* PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FRETVAL */
} TLIBPARAM;
typedef struct TLIBMETHOD {
  DISPID dispid;
  int16_t slot; /* position in the interface's function table, bases included */
  const char* name;
  const char* help;
  uint16_t paramCount;
  const TLIBPARAM* params;
} TLIBMETHOD;
typedef struct TLIBINTERFACE {
  const IID* iid;
  const char* name;
  const char* help;
  int16_t base; /* index of the base interface in the library, -1 for IDispatch */
  WORD typeFlags;
  uint16_t methodCount;
  const TLIBMETHOD* methods; /* the interface's own methods */
} TLIBINTERFACE;
typedef struct TLIBCOCLASS {
  const CLSID* clsid;
  const char* name;
  const char* help;
  int16_t defaultInterface; /* index in the library */
  WORD typeFlags;
} TLIBCOCLASS;
typedef struct TLIBRESOURCE {
  const GUID* libid;
  const char* name;
  const char* help;
  WORD major;
  WORD minor;
  LCID lcid;
  uint16_t interfaceCount;
  const TLIBINTERFACE* interfaces;
  uint16_t coclassCount;
  const TLIBCOCLASS* coclasses;
} TLIBRESOURCE;

/* What a server module exports so that the runtime finds its type library resource (id 1). */
typedef const TLIBRESOURCE* (*DllTypeLibResourceFunction)(UINT id);

/* ---- Registry ------------------------------------------------------------------------------ */

typedef struct RegistryRoot* HKEY;
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)

#define ERROR_SUCCESS ((LONG)0)
#define ERROR_FILE_NOT_FOUND ((LONG)2)
#define ERROR_ACCESS_DENIED ((LONG)5)
#define ERROR_INVALID_PARAMETER ((LONG)87)
#define ERROR_MORE_DATA ((LONG)234)
#define ERROR_NO_MORE_ITEMS ((LONG)259)
#define ERROR_BADDB ((LONG)1009)
#define ERROR_CANTWRITE ((LONG)1013)

/* Key paths are relative to root, with components separated by '\'. valueName null or empty is
 * the key's default value. Every function below may also say ERROR_ACCESS_DENIED for a registry
 * that has no place or is not the user's own, ERROR_BADDB for a file that cannot be read as a
 * registry (it is left as it is), and, when it changes something, ERROR_CANTWRITE when the file
 * cannot be replaced. */
/* Creates the key and any missing parents. */
TAMRIXRT_API LONG RegCreateKeyPath(HKEY root, const char* path);
/* Sets a string value, creating the key. */
TAMRIXRT_API LONG RegSetStringValue(HKEY root, const char* path, const char* valueName,
                                    const char* value);
/* Reads a string value into buffer (*size bytes in, bytes with the terminator out; buffer null:
 * the size only). ERROR_FILE_NOT_FOUND for a missing key or value, ERROR_MORE_DATA when it does
 * not fit. */
TAMRIXRT_API LONG RegGetStringValue(HKEY root, const char* path, const char* valueName,
                                    char* buffer, DWORD* size);
/* ERROR_SUCCESS when the key exists. */
TAMRIXRT_API LONG RegOpenKeyPath(HKEY root, const char* path);
/* The name of subkey number index (from 0, in the order created) into buffer. */
TAMRIXRT_API LONG RegEnumKeyName(HKEY root, const char* path, DWORD index, char* buffer,
                                 DWORD size);
/* Deletes the key with all its subkeys and values. */
TAMRIXRT_API LONG RegDeleteKeyTree(HKEY root, const char* path);
/* Deletes the key only when it has neither subkeys nor values (ERROR_ACCESS_DENIED otherwise). */
TAMRIXRT_API LONG RegDeleteEmptyKey(HKEY root, const char* path);
/* The file the registry is kept in, into buffer (size bytes); ERROR_ACCESS_DENIED when the user
 * has no place for one. */
TAMRIXRT_API LONG RegistryFilePath(char* buffer, DWORD size);
/* Many changes as one. From RegBeginTransaction to RegEndTransaction the calling thread's registry
 * functions, and the registry work of the class and type-library functions it calls, use one copy
 * of the registry, read from its file once at the beginning, while the registry's lock keeps
 * every other thread and process waiting. RegEndTransaction(root, TRUE) writes the copy back with
 * one replace (when anything changed), so the file is either as before or has all the changes;
 * FALSE drops them. Transactions nest: an inner begin joins the open one, only the outermost end
 * writes, and nothing is written once any end said FALSE (an outermost end asked to write then
 * says ERROR_CANTWRITE). RegBeginTransaction: the statuses of a change; RegEndTransaction with no
 * transaction open on the thread: ERROR_INVALID_PARAMETER. */
TAMRIXRT_API LONG RegBeginTransaction(HKEY root);
TAMRIXRT_API LONG RegEndTransaction(HKEY root, BOOL commit);

/* ---- Classes --------------------------------------------------------------------------------- */

TAMRIXRT_API extern const IID IID_IUnknown;
TAMRIXRT_API extern const IID IID_IDispatch;
TAMRIXRT_API extern const IID IID_IClassFactory;
TAMRIXRT_API extern const IID IID_ITypeInfo;
TAMRIXRT_API extern const IID IID_ITypeLib;
TAMRIXRT_API extern const IID IID_NULL;

#define CLSCTX_INPROC_SERVER 0x1u

/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (39 bytes with the terminator) and back. */
TAMRIXRT_API int StringFromGUID2(REFGUID guid, char* buffer, int size);
TAMRIXRT_API HRESULT GUIDFromString(const char* text, GUID* guid);
TAMRIXRT_API BOOL IsEqualGUID(REFGUID a, REFGUID b);

/* The class of a ProgID, as registered ("<progid>\CLSID"): CO_E_CLASSSTRING when it is not,
 * E_ACCESSDENIED for a registry that is refused (see the registry above). */
TAMRIXRT_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
/* The class factory (or another interface of it) of a registered in-process class: loads the
 * module registered under "CLSID\{clsid}\InprocServer32" and asks its DllGetClassObject.
 * REGDB_E_CLASSNOTREG when the class is not registered, CO_E_DLLNOTFOUND when the module cannot
 * be loaded, CO_E_ERRORINDLL when it has no DllGetClassObject, E_ACCESSDENIED for a registry that
 * is refused (no module is loaded from it). */
TAMRIXRT_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid,
                                      void** out);
/* Creates an object of the class through its factory, aggregated into outer if not null. */
TAMRIXRT_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      void** out);
/* Unloads every server module that CoGetClassObject loaded and whose DllCanUnloadNow says S_OK. */
TAMRIXRT_API void CoFreeUnusedLibraries(void);

/* ---- Type libraries ----------------------------------------------------------------------- */

#ifdef __cplusplus
struct ITypeLib;
struct ITypeInfo;
#else
typedef struct ITypeLib ITypeLib;
typedef struct ITypeInfo ITypeInfo;
#endif

/* The type library of a module (a path): loads it, takes its resource 1 and unloads it again;
 * the library object owns a copy. TYPE_E_CANTLOADLIBRARY when the module or its resource cannot
 * be had. */
TAMRIXRT_API HRESULT LoadTypeLib(const char* modulePath, ITypeLib** out);
/* The same for a resource at hand. */
TAMRIXRT_API HRESULT CreateTypeLibFromResource(const TLIBRESOURCE* resource, ITypeLib** out);
/* The registered type library libid of version major.minor: TYPE_E_LIBNOTREGISTERED when it is
 * not registered. Here and in the two functions below, E_ACCESSDENIED for a registry that is
 * refused. */
TAMRIXRT_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid,
                                    ITypeLib** out);
/* Registers the type library under "TypeLib\{libid}\<major>.<minor>" (its help string, "FLAGS",
 * "HELPDIR" and "0\linux64" = modulePath) and each of its dual interfaces under
 * "Interface\{iid}". */
TAMRIXRT_API HRESULT RegisterTypeLib(ITypeLib* typeLib, const char* modulePath,
                                     const char* helpDir);
/* Removes what RegisterTypeLib wrote ("TypeLib\{libid}" goes when no other version is left). */
TAMRIXRT_API HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid);

#ifdef __cplusplus
} /* extern "C" */

/* ---- Interfaces ---------------------------------------------------------------------------- */

inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b) != 0; }

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* dispids) = 0;
  virtual HRESULT Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
};

/* The description of one interface of a type library, and late binding through it. */
struct ITypeInfo : IUnknown {
  /* Free with ReleaseTypeAttr. */
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  /* The interface's own method number index (0 .. cFuncs - 1). Free with ReleaseFuncDesc. */
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  /* The method's name followed by its parameters' names, as BSTRs the caller frees. */
  virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) = 0;
  /* names[0] a method (any letter case), names[1..] its parameters: their dispatch identifiers,
   * or DISP_E_UNKNOWNNAME with DISPID_UNKNOWN for those not found. */
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) = 0;
  /* Calls method memid of instance (an interface pointer of this type) with params: [in]
   * arguments are converted to the parameter's type (DISP_E_TYPEMISMATCH, *argError the
   * argument's index); [out] arguments must be by reference, to the parameter's type or to a
   * VARIANT that then receives the result; the [out, retval] parameter goes to result. A method
   * that returns a failure gives DISP_E_EXCEPTION with its HRESULT in exception->scode. */
  virtual HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
  /* The name and help string of the type (memid -1) or of a method; either output may be null. */
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* help) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
};

struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  /* The library's attributes: its GUID, version and locale. */
  virtual HRESULT GetLibAttr(GUID* libid, WORD* major, WORD* minor, LCID* lcid) = 0;
  /* The library's name and help string (index -1) or those of type number index. */
  virtual HRESULT GetDocumentation(int index, BSTR* name, BSTR* help) = 0;
};

#endif /* __cplusplus */

#endif /* TAMRIXRT_H */
