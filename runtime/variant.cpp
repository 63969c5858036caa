// VARIANT handling: clearing what a variant owns, copying, and converting between the types the
// automation methods use.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "include/tamrixrt.h"
#include "runtime/text_conversion.h"

namespace {

bool IsKnownType(VARTYPE vt) {
  switch (vt & VT_TYPEMASK) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_I1:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// A numeric view of a variant: integers exactly, everything else as a double.
struct Number {
  bool integral = true;
  int64_t i = 0;
  double d = 0;
};

std::optional<Number> ParseNumber(BSTR text) {
  std::string s = automation::Utf8(std::u16string_view(text, SysStringLen(text)));
  const auto first = s.find_first_not_of(" \t");
  const auto last = s.find_last_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  s = s.substr(first, last - first + 1);
  if (s == "True" || s == "true" || s == "TRUE") return Number{true, -1, -1};
  if (s == "False" || s == "false" || s == "FALSE") return Number{true, 0, 0};
  const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
  const char* end = s.data() + s.size();
  Number n;
  auto [p, ec] = std::from_chars(begin, end, n.i);
  if (ec == std::errc() && p == end) return n;
  n.integral = false;
  auto [q, ec2] = std::from_chars(begin, end, n.d);
  if (ec2 == std::errc() && q == end && std::isfinite(n.d)) return n;
  return std::nullopt;
}

// The value of src as a number; src is not by reference here.
HRESULT ReadNumber(const VARIANT& src, Number& n) {
  switch (src.vt) {
    case VT_EMPTY: n = {}; return S_OK;
    case VT_I1: n.i = static_cast<int8_t>(src.bVal); return S_OK;
    case VT_UI1: n.i = src.bVal; return S_OK;
    case VT_I2: n.i = src.iVal; return S_OK;
    case VT_UI2: n.i = static_cast<uint16_t>(src.iVal); return S_OK;
    case VT_I4: case VT_INT: case VT_ERROR: n.i = src.lVal; return S_OK;
    case VT_UI4: case VT_UINT: n.i = src.ulVal; return S_OK;
    case VT_I8: n.i = src.llVal; return S_OK;
    case VT_UI8:
      if (static_cast<uint64_t>(src.llVal) > static_cast<uint64_t>(INT64_MAX)) {
        return DISP_E_OVERFLOW;
      }
      n.i = src.llVal;
      return S_OK;
    case VT_BOOL: n.i = src.boolVal != 0 ? -1 : 0; return S_OK;
    case VT_R4: n.integral = false; n.d = src.fltVal; return S_OK;
    case VT_R8: n.integral = false; n.d = src.dblVal; return S_OK;
    case VT_BSTR: {
      const auto parsed = ParseNumber(src.bstrVal);
      if (!parsed) return DISP_E_TYPEMISMATCH;
      n = *parsed;
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// An integer in [lo, hi]; doubles are rounded half to even, as automation conversions do.
HRESULT ToInteger(const Number& n, int64_t lo, int64_t hi, int64_t& out) {
  if (n.integral) {
    if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
    out = n.i;
    return S_OK;
  }
  if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
  const double r = std::nearbyint(n.d);  // the default rounding mode is to nearest, ties to even
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi) || r >= 9.2233720368547758e18) {
    return DISP_E_OVERFLOW;
  }
  out = static_cast<int64_t>(r);
  return S_OK;
}

std::string FormatNumber(const Number& n) {
  char buffer[64];
  auto result = n.integral ? std::to_chars(buffer, buffer + sizeof buffer, n.i)
                           : std::to_chars(buffer, buffer + sizeof buffer, n.d);
  return std::string(buffer, result.ptr);
}

HRESULT ToBstr(const VARIANT& src, BSTR& out) {
  std::string text;
  if (src.vt == VT_BSTR) {
    out = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
    return out == nullptr && src.bstrVal != nullptr ? E_OUTOFMEMORY : S_OK;
  }
  if (src.vt == VT_BOOL) {
    text = src.boolVal != 0 ? "True" : "False";
  } else {
    Number n;
    const HRESULT hr = ReadNumber(src, n);
    if (FAILED(hr)) return hr;
    text = FormatNumber(n);
  }
  const std::u16string wide = automation::Utf16(text);
  out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// result = src (not by reference) as type vt.
HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT& result) {
  VariantInit(&result);
  if (vt == VT_BSTR) {
    BSTR text = nullptr;
    const HRESULT hr = ToBstr(src, text);
    if (FAILED(hr)) return hr;
    result.vt = VT_BSTR;
    result.bstrVal = text;
    return S_OK;
  }
  if (vt == VT_EMPTY) return S_OK;
  if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    if (src.punkVal == nullptr) {
      result.vt = vt;
      return S_OK;
    }
    void* object = nullptr;
    const HRESULT hr = src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch,
                                                   &object);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    result.vt = vt;
    result.punkVal = static_cast<IUnknown*>(object);
    return S_OK;
  }
  Number n;
  HRESULT hr = ReadNumber(src, n);
  if (FAILED(hr)) return hr;
  int64_t i = 0;
  switch (vt) {
    case VT_R8:
      result.dblVal = n.integral ? static_cast<double>(n.i) : n.d;
      break;
    case VT_R4: {
      const double d = n.integral ? static_cast<double>(n.i) : n.d;
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result.fltVal = static_cast<float>(d);
      break;
    }
    case VT_BOOL:
      result.boolVal = (n.integral ? n.i != 0 : n.d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_I1: hr = ToInteger(n, INT8_MIN, INT8_MAX, i); result.bVal = static_cast<uint8_t>(i); break;
    case VT_UI1: hr = ToInteger(n, 0, UINT8_MAX, i); result.bVal = static_cast<uint8_t>(i); break;
    case VT_I2: hr = ToInteger(n, INT16_MIN, INT16_MAX, i); result.iVal = static_cast<int16_t>(i); break;
    case VT_UI2: hr = ToInteger(n, 0, UINT16_MAX, i); result.iVal = static_cast<int16_t>(i); break;
    case VT_I4: case VT_INT: case VT_ERROR:
      hr = ToInteger(n, INT32_MIN, INT32_MAX, i);
      result.lVal = static_cast<int32_t>(i);
      break;
    case VT_UI4: case VT_UINT:
      hr = ToInteger(n, 0, UINT32_MAX, i);
      result.ulVal = static_cast<uint32_t>(i);
      break;
    case VT_I8: case VT_UI8:
      hr = ToInteger(n, vt == VT_I8 ? INT64_MIN : 0, INT64_MAX, i);
      result.llVal = i;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) {
    VariantInit(&result);
    return hr;
  }
  result.vt = vt;
  return S_OK;
}

// The variant a by-reference variant points to, read as a value variant (owning nothing).
HRESULT Dereference(const VARIANT& src, VARIANT& value) {
  VariantInit(&value);
  if ((src.vt & VT_BYREF) == 0) {
    value = src;
    return S_OK;
  }
  if (src.byref == nullptr) return E_INVALIDARG;
  const VARTYPE vt = src.vt & VT_TYPEMASK;
  if (vt == VT_VARIANT) {
    if ((src.pvarVal->vt & VT_BYREF) != 0) return DISP_E_TYPEMISMATCH;
    value = *src.pvarVal;
    return S_OK;
  }
  value.vt = vt;
  switch (vt) {
    case VT_I1: case VT_UI1: value.bVal = *src.pbVal; break;
    case VT_I2: case VT_UI2: case VT_BOOL: std::memcpy(&value.iVal, src.byref, 2); break;
    case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: case VT_ERROR: case VT_R4:
      std::memcpy(&value.lVal, src.byref, 4);
      break;
    case VT_I8: case VT_UI8: case VT_R8: std::memcpy(&value.llVal, src.byref, 8); break;
    case VT_BSTR: value.bstrVal = *src.pbstrVal; break;
    case VT_UNKNOWN: case VT_DISPATCH: value.punkVal = *static_cast<IUnknown**>(src.byref); break;
    default: return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace

extern "C" {

void VariantInit(VARIANT* v) {
  if (v != nullptr) std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  if ((v->vt & VT_BYREF) == 0) {
    if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr) {
      v->punkVal->Release();
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (dst == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  if (dst == src) return S_OK;
  VARIANT copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  const HRESULT hr = VariantClear(dst);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dst = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT, VARTYPE vt) {
  if (dst == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsKnownType(src->vt) || !IsKnownType(vt) || (vt & VT_BYREF) != 0) {
    return DISP_E_BADVARTYPE;
  }
  VARIANT value;
  HRESULT hr = Dereference(*src, value);
  if (FAILED(hr)) return hr;
  if (value.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
  VARIANT result;
  hr = Convert(value, vt, result);
  if (FAILED(hr)) return hr;
  // src may be dst: the conversion is complete before dst is cleared.
  const HRESULT cleared = VariantClear(dst);
  if (FAILED(cleared)) {
    VariantClear(&result);
    return cleared;
  }
  *dst = result;
  return S_OK;
}

}  // extern "C"
