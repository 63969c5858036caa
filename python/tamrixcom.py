"""Late-bound scripting client of the Tamrix automation server ("TamrixCom.Tamrix").

    import tamrixcom
    with tamrixcom.Dispatch("TamrixCom.Tamrix") as drive:
        stat, version = drive.UseComPort(7, 19200, tamrixcom.SERIAL_LINK, 0, 0, 3)
        stat, kvp = drive.GetVariableOnline("KVP")
        if stat != tamrixcom.OK:
            print(drive.ErrorMessage(stat))

The object is created by its ProgID through the component runtime libtamrixrt, which looks the
class up in its registry (the server must have been registered once with tamrixcom-register, see
the README), and is used through its IDispatch interface only: every method is found by name
(GetIDsOfNames) and described by the object's type information (GetTypeInfo, GetFuncDesc), so
the client knows which parameters are [in], [out] and [out, retval].

Arguments. The positional arguments fill the method's parameters in order, leaving out the
[out, retval] one. [in] arguments go as VARIANTs: bool as VT_BOOL, int as VT_I4 (VT_I8 outside
32 bits), float as VT_R8, str as VT_BSTR, None as VT_EMPTY; the server converts them to the
parameter's type (a numeric text is taken as its number). Each [out] parameter is passed as a
VARIANT by reference (VT_BYREF | VT_VARIANT). [out] parameters after the last argument given are
supplied by the client; a value given for an [out] parameter is what the referenced VARIANT holds
when the call starts.

Results. The [out, retval] value comes first, followed by the [out] values in parameter order:
a tuple when there are several, the bare value when there is one, None when there is none.
Integers become int, doubles float, VT_BOOL bool, texts str (a null BSTR is the empty text).
Every BSTR and VARIANT the call produced is freed before the method returns.

Errors. A failing HRESULT raises AutomationError (its hresult, for DISP_E_EXCEPTION also the
method's own failure code as scode, and for a bad argument its position as argerror). A name the
object does not know raises AttributeError. A text argument that holds a NUL character raises
ValueError before the call: the server's texts end at the first NUL, so "a\\0b" as a file name
would name the file "a". The server's statuses (stat) are results, never errors: pass them to
ErrorMessage for their text. dir() of an object lists its methods.

Lifetime. The object releases its reference on close(), when a with block ends, or when it is
collected. Objects are apartment-threaded: use each one from the thread that created it. Calls
through objects on several threads are served one at a time by the library behind them.

The runtime library is found in this order:
  1. the file named by the environment variable TAMRIXRT_LIBRARY;
  2. when this module is installed as <prefix>/share/tamrix/python/tamrixcom.py,
     <prefix>/lib/libtamrixrt.so.1;
  3. in the source tree (python/tamrixcom.py), build/lib/libtamrixrt.so;
  4. libtamrixrt.so.1 on the system's loader path (ld.so.conf, LD_LIBRARY_PATH).

Only the Python standard library (ctypes) is used.
"""

import ctypes
import importlib.util
import os
import threading
from ctypes import POINTER, byref, c_double, c_float, c_int16, c_int32, c_int64, c_uint, c_uint8
from ctypes import c_uint16, c_uint32, c_void_p

# The product version of the libraries this client goes with (TAMRIX_PRODUCT_VERSION in the
# top-level CMakeLists.txt, which a test holds this against), as a package version.
__version__ = "1.0.0"

__all__ = ["Dispatch", "AutomationError", "AutomationObject", "SERIAL_LINK", "NETWORK_LINK"]

# ---- The drive's statuses and link types ---------------------------------------------------
# A method's stat is a status of the parameter library, numbered as its C header numbers them
# (include/tamrix.h: TAMRIX_OK, TAMRIX_ERR_<name> for ERR_<name> here). OK is success;
# ErrorMessage gives the text of any other. The names are not written here: the build makes
# them from the header into _tamrixcom_statuses.py beside this module (installed and packed with
# it); in the source tree, which has the header, they are read from it.


def _load_beside(name, here):
    spec = importlib.util.spec_from_file_location(name, os.path.join(here, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def _header_statuses():
    """The statuses of tamrix.h as (name, number) pairs, in the header's order."""
    here = os.path.dirname(os.path.abspath(__file__))
    if os.path.exists(os.path.join(here, "_tamrixcom_statuses.py")):
        return _load_beside("_tamrixcom_statuses", here).STATUSES
    header = os.path.join(os.path.dirname(here), "include", "tamrix.h")
    if os.path.exists(header) and os.path.exists(os.path.join(here, "header_statuses.py")):
        reader = _load_beside("header_statuses", here)
        return tuple((name, number) for name, number, _ in reader.read_file(header))
    raise ImportError("tamrixcom: its statuses are missing: neither _tamrixcom_statuses.py "
                      "beside it nor the source tree's include/tamrix.h")


for _name, _number in _header_statuses():
    globals()[_name] = _number
    __all__.append(_name)
del _name, _number

# The link types UseComPort takes.
SERIAL_LINK = 1
NETWORK_LINK = 2

# ---- Status codes --------------------------------------------------------------------------

S_OK = 0
DISP_E_UNKNOWNNAME = 0x80020006
DISP_E_EXCEPTION = 0x80020009

_HRESULT_NAMES = {
    0x80004001: "E_NOTIMPL",
    0x80004002: "E_NOINTERFACE",
    0x80004003: "E_POINTER",
    0x80004005: "E_FAIL",
    0x8000FFFF: "E_UNEXPECTED",
    0x80070005: "E_ACCESSDENIED",
    0x8007000E: "E_OUTOFMEMORY",
    0x80070057: "E_INVALIDARG",
    0x80040110: "CLASS_E_NOAGGREGATION",
    0x80040111: "CLASS_E_CLASSNOTAVAILABLE",
    0x80040150: "REGDB_E_READREGDB",
    0x80040154: "REGDB_E_CLASSNOTREG",
    0x800401F3: "CO_E_CLASSSTRING",
    0x800401F8: "CO_E_DLLNOTFOUND",
    0x800401F9: "CO_E_ERRORINDLL",
    0x8002801D: "TYPE_E_LIBNOTREGISTERED",
    0x8002802B: "TYPE_E_ELEMENTNOTFOUND",
    0x80029C4A: "TYPE_E_CANTLOADLIBRARY",
    0x80020001: "DISP_E_UNKNOWNINTERFACE",
    0x80020003: "DISP_E_MEMBERNOTFOUND",
    0x80020004: "DISP_E_PARAMNOTFOUND",
    0x80020005: "DISP_E_TYPEMISMATCH",
    0x80020006: "DISP_E_UNKNOWNNAME",
    0x80020007: "DISP_E_NONAMEDARGS",
    0x80020008: "DISP_E_BADVARTYPE",
    0x80020009: "DISP_E_EXCEPTION",
    0x8002000A: "DISP_E_OVERFLOW",
    0x8002000B: "DISP_E_BADINDEX",
    0x8002000C: "DISP_E_UNKNOWNLCID",
    0x8002000E: "DISP_E_BADPARAMCOUNT",
    0x8002000F: "DISP_E_PARAMNOTOPTIONAL",
}


def _unsigned(hr):
    return hr & 0xFFFFFFFF


def _describe(hr):
    name = _HRESULT_NAMES.get(hr)
    return "0x%08X" % hr if name is None else "0x%08X (%s)" % (hr, name)


class AutomationError(Exception):
    """A call into the runtime or the server failed.

    hresult: the failing HRESULT as an unsigned 32-bit number (e.g. 0x8002000E).
    scode: for DISP_E_EXCEPTION, the HRESULT the method itself returned; otherwise None.
    argerror: for a bad argument (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW), the 0-based position
        of the argument among those passed; otherwise None.
    description: the server's description of a DISP_E_EXCEPTION, when it gave one.
    """

    def __init__(self, operation, hresult, scode=None, argerror=None, description=None):
        self.operation = operation
        self.hresult = _unsigned(hresult)
        self.scode = None if scode is None else _unsigned(scode)
        self.argerror = argerror
        self.description = description or None
        message = "%s failed: %s" % (operation, _describe(self.hresult))
        if self.scode is not None:
            message += ", scode %s" % _describe(self.scode)
        if argerror is not None:
            message += ", argument %d" % argerror
        if self.description:
            message += ": %s" % self.description
        super().__init__(message)


def _check(hr, operation):
    if _unsigned(hr) & 0x80000000:
        raise AutomationError(operation, hr)


# ---- The automation types, laid out as the runtime declares them ----------------------------

VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR = 0, 1, 2, 3, 4, 5, 8
VT_ERROR, VT_BOOL, VT_VARIANT, VT_I1, VT_UI1, VT_UI2, VT_UI4 = 10, 11, 12, 16, 17, 18, 19
VT_I8, VT_UI8, VT_INT, VT_UINT, VT_HRESULT = 20, 21, 22, 23, 25
VT_BYREF = 0x4000

PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FRETVAL = 0x1, 0x2, 0x8
DISPATCH_METHOD = 0x1
LOCALE_USER_DEFAULT = 0x400
CLSCTX_INPROC_SERVER = 0x1


class GUID(ctypes.Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16),
                ("Data4", c_uint8 * 8)]


class _VariantValue(ctypes.Union):
    _fields_ = [("llVal", c_int64), ("lVal", c_int32), ("ulVal", c_uint32), ("bVal", c_uint8),
                ("iVal", c_int16), ("fltVal", c_float), ("dblVal", c_double),
                ("boolVal", c_int16), ("scode", c_int32), ("bstrVal", c_void_p),
                ("byref", c_void_p), ("brecord", c_void_p * 2)]


class VARIANT(ctypes.Structure):
    _anonymous_ = ("u",)
    _fields_ = [("vt", c_uint16), ("wReserved1", c_uint16), ("wReserved2", c_uint16),
                ("wReserved3", c_uint16), ("u", _VariantValue)]


class DISPPARAMS(ctypes.Structure):
    _fields_ = [("rgvarg", POINTER(VARIANT)), ("rgdispidNamedArgs", POINTER(c_int32)),
                ("cArgs", c_uint), ("cNamedArgs", c_uint)]


class EXCEPINFO(ctypes.Structure):
    _fields_ = [("wCode", c_uint16), ("wReserved", c_uint16), ("bstrSource", c_void_p),
                ("bstrDescription", c_void_p), ("bstrHelpFile", c_void_p),
                ("dwHelpContext", c_uint32), ("pvReserved", c_void_p),
                ("pfnDeferredFillIn", c_void_p), ("scode", c_int32)]


class TYPEDESC(ctypes.Structure):
    _fields_ = [("lptdesc", c_void_p), ("vt", c_uint16)]


class PARAMDESC(ctypes.Structure):
    _fields_ = [("pparamdescex", c_void_p), ("wParamFlags", c_uint16)]


class ELEMDESC(ctypes.Structure):
    _fields_ = [("tdesc", TYPEDESC), ("paramdesc", PARAMDESC)]


class FUNCDESC(ctypes.Structure):
    _fields_ = [("memid", c_int32), ("funckind", c_int32), ("invkind", c_int32),
                ("callconv", c_int32), ("cParams", c_int16), ("cParamsOpt", c_int16),
                ("oVft", c_int16), ("elemdescFunc", ELEMDESC),
                ("lprgelemdescParam", POINTER(ELEMDESC)), ("wFuncFlags", c_uint16)]


class TYPEATTR(ctypes.Structure):
    _fields_ = [("guid", GUID), ("lcid", c_uint32), ("typekind", c_int32), ("cFuncs", c_uint16),
                ("cImplTypes", c_uint16), ("cbSizeVft", c_uint16), ("wTypeFlags", c_uint16),
                ("wMajorVerNum", c_uint16), ("wMinorVerNum", c_uint16)]


IID_NULL = GUID()

# Interface methods: (slot in the function table, result type, argument types after the object).
# IUnknown's three come first, then IDispatch's four, then ITypeInfo's own.
_HR = c_int32
_RELEASE = (2, c_uint32)
_GET_TYPE_INFO = (4, _HR, c_uint, c_uint32, POINTER(c_void_p))
_GET_IDS_OF_NAMES = (5, _HR, POINTER(GUID), POINTER(c_void_p), c_uint, c_uint32, POINTER(c_int32))
_INVOKE = (6, _HR, c_int32, POINTER(GUID), c_uint32, c_uint16, POINTER(DISPPARAMS),
           POINTER(VARIANT), POINTER(EXCEPINFO), POINTER(c_uint))
_GET_TYPE_ATTR = (3, _HR, POINTER(POINTER(TYPEATTR)))
_GET_FUNC_DESC = (4, _HR, c_uint, POINTER(POINTER(FUNCDESC)))
_GET_NAMES = (5, _HR, c_int32, POINTER(c_void_p), c_uint, POINTER(c_uint))
_RELEASE_TYPE_ATTR = (9, None, POINTER(TYPEATTR))
_RELEASE_FUNC_DESC = (10, None, POINTER(FUNCDESC))

_prototypes = {}


def _call(interface, method, *args):
    """Calls a method of an interface pointer through its function table."""
    slot, restype, *argtypes = method
    prototype = _prototypes.get(method)
    if prototype is None:
        prototype = ctypes.CFUNCTYPE(restype, c_void_p, *argtypes)
        _prototypes[method] = prototype
    table = ctypes.cast(interface, POINTER(POINTER(c_void_p)))[0]
    return prototype(table[slot])(interface, *args)


# ---- The runtime library ---------------------------------------------------------------------

_runtime = None
_runtime_lock = threading.Lock()


def _library_candidates():
    """Where the runtime library is looked for, in order (see the module's description)."""
    explicit = os.environ.get("TAMRIXRT_LIBRARY")
    if explicit:
        return [explicit], True
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = []
    parts = here.split(os.sep)
    if parts[-3:] == ["share", "tamrix", "python"]:
        prefix = os.sep.join(parts[:-3]) or os.sep
        candidates.append(os.path.join(prefix, "lib", "libtamrixrt.so.1"))
    candidates.append(os.path.join(os.path.dirname(here), "build", "lib", "libtamrixrt.so"))
    return candidates, False


def _load_runtime():
    global _runtime
    with _runtime_lock:
        if _runtime is not None:
            return _runtime
        candidates, explicit = _library_candidates()
        if explicit:
            lib = ctypes.CDLL(candidates[0])  # a named library that does not load is an error
        else:
            found = next((c for c in candidates if os.path.exists(c)), "libtamrixrt.so.1")
            try:
                lib = ctypes.CDLL(found)
            except OSError as e:
                raise OSError("libtamrixrt not found (tried %s and the loader's path; set "
                              "TAMRIXRT_LIBRARY): %s" % (", ".join(candidates), e)) from e
        lib.SysAllocStringLen.argtypes = [c_void_p, c_uint]
        lib.SysAllocStringLen.restype = c_void_p
        lib.SysStringLen.argtypes = [c_void_p]
        lib.SysStringLen.restype = c_uint
        lib.SysFreeString.argtypes = [c_void_p]
        lib.SysFreeString.restype = None
        lib.VariantInit.argtypes = [POINTER(VARIANT)]
        lib.VariantInit.restype = None
        lib.VariantClear.argtypes = [POINTER(VARIANT)]
        lib.VariantClear.restype = c_int32
        lib.CLSIDFromProgID.argtypes = [c_void_p, POINTER(GUID)]
        lib.CLSIDFromProgID.restype = c_int32
        lib.GUIDFromString.argtypes = [ctypes.c_char_p, POINTER(GUID)]
        lib.GUIDFromString.restype = c_int32
        lib.CoCreateInstance.argtypes = [POINTER(GUID), c_void_p, c_uint32, POINTER(GUID),
                                         POINTER(c_void_p)]
        lib.CoCreateInstance.restype = c_int32
        _runtime = lib
        return lib


# ---- Texts: Python str <-> UTF-16 --------------------------------------------------------------

def _utf16(text):
    """The text as UTF-16 code units (characters beyond U+FFFF as surrogate pairs), 0-terminated;
    and its length in code units without the terminator."""
    data = text.encode("utf-16-le", "surrogatepass")
    return ctypes.create_string_buffer(data + b"\0\0", len(data) + 2), len(data) // 2


def _bstr(rt, text):
    buffer, length = _utf16(text)
    bstr = rt.SysAllocStringLen(buffer, length)
    if not bstr:
        raise MemoryError("SysAllocStringLen")
    return bstr


def _text(rt, bstr):
    if not bstr:
        return ""
    return ctypes.string_at(bstr, 2 * rt.SysStringLen(bstr)).decode("utf-16-le", "surrogatepass")


# ---- VARIANTs --------------------------------------------------------------------------------

def _set_variant(rt, v, value):
    """Fills the (empty) VARIANT v with a Python value; v then owns any BSTR."""
    if value is None:
        v.vt = VT_EMPTY
    elif isinstance(value, bool):
        v.vt, v.boolVal = VT_BOOL, -1 if value else 0
    elif isinstance(value, int):
        if -2**31 <= value < 2**31:
            v.vt, v.lVal = VT_I4, value
        elif -2**63 <= value < 2**63:
            v.vt, v.llVal = VT_I8, value
        else:
            raise OverflowError("%d does not fit 64 bits" % value)
    elif isinstance(value, float):
        v.vt, v.dblVal = VT_R8, value
    elif isinstance(value, str):
        v.bstrVal = _bstr(rt, value)
        v.vt = VT_BSTR
    else:
        raise TypeError("cannot pass %s to an automation method" % type(value).__name__)


_INTEGER_FIELDS = {VT_I2: "iVal", VT_I4: "lVal", VT_INT: "lVal", VT_I8: "llVal", VT_UI1: "bVal",
                   VT_ERROR: "scode", VT_HRESULT: "scode"}


def _value(rt, v):
    """The Python value of a VARIANT (read through a reference)."""
    vt = v.vt
    if vt & VT_BYREF:
        if vt == VT_BYREF | VT_VARIANT:
            return _value(rt, ctypes.cast(v.byref, POINTER(VARIANT))[0])
        raise TypeError("unexpected result type 0x%04X" % vt)
    if vt in (VT_EMPTY, VT_NULL):
        return None
    if vt in _INTEGER_FIELDS:
        return getattr(v, _INTEGER_FIELDS[vt])
    if vt in (VT_UI4, VT_UINT):
        return v.ulVal
    if vt == VT_I1:
        return ctypes.c_int8(v.bVal).value
    if vt == VT_UI2:
        return v.iVal & 0xFFFF
    if vt == VT_UI8:
        return v.llVal & 0xFFFFFFFFFFFFFFFF
    if vt == VT_R8:
        return v.dblVal
    if vt == VT_R4:
        return v.fltVal
    if vt == VT_BOOL:
        return v.boolVal != 0
    if vt == VT_BSTR:
        return _text(rt, v.bstrVal)
    raise TypeError("unexpected result type 0x%04X" % vt)


# ---- The object ------------------------------------------------------------------------------

class _Method:
    """What the type information says about one method: its dispatch identifier and, for each
    parameter in order, whether it is [out] or the [out, retval]."""

    def __init__(self, name, dispid, flags):
        self.name = name
        self.dispid = dispid
        self.retval = any(f & PARAMFLAG_FRETVAL for f in flags)
        self.flags = [f for f in flags if not f & PARAMFLAG_FRETVAL]


class AutomationObject:
    """An automation object reached through IDispatch; its methods are its attributes."""

    def __init__(self, runtime, dispatch, name):
        self._rt = runtime
        self._dispatch = dispatch
        self._name = name
        self._type_info = None
        self._methods = {}

    def __repr__(self):
        state = "closed" if self._dispatch is None else "0x%x" % self._dispatch
        return "<tamrixcom.AutomationObject %s at %s>" % (self._name, state)

    def close(self):
        """Releases the object's references; calling a method afterwards raises ValueError."""
        type_info, self._type_info = self._type_info, None
        dispatch, self._dispatch = self._dispatch, None
        self._methods = {}
        if type_info is not None:
            _call(type_info, _RELEASE)
        if dispatch is not None:
            _call(dispatch, _RELEASE)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:  # at interpreter exit the module's globals may already be gone
            pass

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        method = self._methods.get(name)
        if method is None:
            method = self._describe(name)
            self._methods[name] = method
        return lambda *args: self._invoke(method, args)

    def _live(self):
        if self._dispatch is None:
            raise ValueError("the automation object %s is closed" % self._name)
        return self._dispatch

    def _describe(self, name):
        dispatch = self._live()
        if "\0" in name:
            raise AttributeError(name)
        buffer, _ = _utf16(name)
        names = (c_void_p * 1)(ctypes.cast(buffer, c_void_p))
        dispid = c_int32(-1)
        hr = _unsigned(_call(dispatch, _GET_IDS_OF_NAMES, byref(IID_NULL), names, 1,
                             LOCALE_USER_DEFAULT, byref(dispid)))
        if hr == DISP_E_UNKNOWNNAME:
            raise AttributeError("%s has no method %r" % (self._name, name))
        _check(hr, "GetIDsOfNames(%s)" % name)
        return _Method(name, dispid.value, self._parameter_flags(dispid.value, name))

    def __dir__(self):
        # The server's methods are found by name only when asked for; list what the type
        # information says the object has, beside the client's own attributes.
        names = set(super().__dir__())
        if self._dispatch is not None:
            names.update(self._method_names())
        return sorted(names)

    def _type_information(self):
        if self._type_info is None:
            info = c_void_p()
            _check(_call(self._live(), _GET_TYPE_INFO, 0, LOCALE_USER_DEFAULT, byref(info)),
                   "GetTypeInfo")
            self._type_info = info.value
        return self._type_info

    def _functions(self):
        """Each method's description in the type information, in its order: (dispatch
        identifier, parameter flags)."""
        info = self._type_information()
        attr = POINTER(TYPEATTR)()
        _check(_call(info, _GET_TYPE_ATTR, byref(attr)), "GetTypeAttr")
        count = attr[0].cFuncs
        _call(info, _RELEASE_TYPE_ATTR, attr)
        for index in range(count):
            desc = POINTER(FUNCDESC)()
            _check(_call(info, _GET_FUNC_DESC, index, byref(desc)), "GetFuncDesc")
            try:
                d = desc[0]
                function = (d.memid, [d.lprgelemdescParam[k].paramdesc.wParamFlags
                                      for k in range(d.cParams)])
            finally:
                _call(info, _RELEASE_FUNC_DESC, desc)
            yield function

    def _method_names(self):
        info = self._type_information()
        names = []
        for dispid, _ in self._functions():
            name = c_void_p()
            count = c_uint(0)
            _check(_call(info, _GET_NAMES, dispid, byref(name), 1, byref(count)), "GetNames")
            if count.value:
                names.append(_text(self._rt, name.value))
                self._rt.SysFreeString(name.value)
        return names

    def _parameter_flags(self, dispid, name):
        for memid, flags in self._functions():
            if memid == dispid:
                return flags
        raise AutomationError("GetFuncDesc(%s)" % name, 0x8002802B)  # TYPE_E_ELEMENTNOTFOUND

    def _invoke(self, method, args):
        dispatch = self._live()
        rt = self._rt
        params = method.flags
        # The server hands texts on as C strings, which end at the first NUL: a file name
        # "a\0b" would reach the library as "a". Such a text is refused before the call.
        for position, value in enumerate(args):
            if isinstance(value, str) and "\0" in value:
                raise ValueError("%s: argument %d holds a NUL character, which would cut the text "
                                 "short" % (method.name, position))
        # Arguments in parameter order: the caller's, then the trailing [out] ones it left out.
        # A missing [in] argument ends the list; the server then refuses the count.
        count = len(args)
        while count < len(params) and params[count] & PARAMFLAG_FOUT:
            count += 1
        rgvarg = (VARIANT * max(count, 1))()  # last argument first, as Invoke takes them
        outs = (VARIANT * max(count, 1))()
        result = VARIANT()
        exception = EXCEPINFO()
        arg_error = c_uint(0xFFFFFFFF)
        try:
            out_positions = []
            for k in range(count):
                value = args[k] if k < len(args) else None
                slot = rgvarg[count - 1 - k]
                if k < len(params) and params[k] & PARAMFLAG_FOUT:
                    _set_variant(rt, outs[k], value)
                    slot.vt = VT_BYREF | VT_VARIANT
                    slot.byref = ctypes.addressof(outs[k])
                    out_positions.append(k)
                else:
                    _set_variant(rt, slot, value)
            dispparams = DISPPARAMS(rgvarg, None, count, 0)
            hr = _unsigned(_call(dispatch, _INVOKE, method.dispid, byref(IID_NULL),
                                 LOCALE_USER_DEFAULT, DISPATCH_METHOD, byref(dispparams),
                                 byref(result), byref(exception), byref(arg_error)))
            if hr & 0x80000000:
                position = None
                if arg_error.value < count:
                    position = count - 1 - arg_error.value
                scode = exception.scode if hr == DISP_E_EXCEPTION else None
                raise AutomationError(method.name, hr, scode, position,
                                      _text(rt, exception.bstrDescription))
            values = [_value(rt, result)] if method.retval else []
            values += [_value(rt, outs[k]) for k in out_positions]
        finally:
            for k in range(count):
                rt.VariantClear(byref(rgvarg[k]))  # a reference owns nothing
                rt.VariantClear(byref(outs[k]))
            rt.VariantClear(byref(result))
            for field in ("bstrSource", "bstrDescription", "bstrHelpFile"):
                rt.SysFreeString(getattr(exception, field))
        if not values:
            return None
        return values[0] if len(values) == 1 else tuple(values)


def Dispatch(progid):
    """Creates the registered class named by a ProgID ("TamrixCom.Tamrix") or by its class GUID
    in braces, and returns it as an AutomationObject."""
    rt = _load_runtime()
    clsid = GUID()
    if progid.startswith("{"):
        _check(rt.GUIDFromString(progid.encode("ascii"), byref(clsid)), "GUIDFromString")
    else:
        buffer, _ = _utf16(progid)
        _check(rt.CLSIDFromProgID(buffer, byref(clsid)), "CLSIDFromProgID(%s)" % progid)
    iid = GUID.in_dll(rt, "IID_IDispatch")
    dispatch = c_void_p()
    _check(rt.CoCreateInstance(byref(clsid), None, CLSCTX_INPROC_SERVER, byref(iid),
                               byref(dispatch)), "CoCreateInstance(%s)" % progid)
    return AutomationObject(rt, dispatch.value, progid)
