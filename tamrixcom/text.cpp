#include "tamrixcom/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

namespace tamrixcom {
namespace {

// Why the system's conversion failed, as an HRESULT.
HRESULT ConversionFailure() {
#if defined(_WIN32)
  const DWORD error = GetLastError();
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
#else
  return HRESULT_FROM_ERRNO(errno != 0 ? errno : EINVAL);
#endif
}

}  // namespace

InText::InText(BSTR text) {
  const UINT length = SysStringLen(text);
  if (length == 0) return;
  if (length > static_cast<UINT>(INT_MAX / 4)) {
    status_ = E_OUTOFMEMORY;
    return;
  }
  try {
    const int len = static_cast<int>(length);
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
      status_ = ConversionFailure();
      return;
    }
    text_.resize(static_cast<size_t>(needed));
    if (WideCharToMultiByte(CP_ACP, 0, text, len, text_.data(), needed, nullptr, nullptr) !=
        needed) {
      text_.clear();
      status_ = ConversionFailure();
    }
  } catch (const std::bad_alloc&) {
    text_.clear();
    status_ = E_OUTOFMEMORY;
  }
}

bool HoldsNul(BSTR text) {
  const UINT length = SysStringLen(text);
  return std::find(text, text + length, OLECHAR{0}) != text + length;
}

HRESULT ToBstr(std::string_view narrow, BSTR* out, UINT codePage) {
  *out = nullptr;
  if (narrow.size() > static_cast<size_t>(INT_MAX)) return E_OUTOFMEMORY;
  try {
    const int len = static_cast<int>(narrow.size());
    std::basic_string<OLECHAR> wide;
    if (len > 0) {
      const int needed = MultiByteToWideChar(codePage, 0, narrow.data(), len, nullptr, 0);
      if (needed <= 0) return ConversionFailure();
      wide.resize(static_cast<size_t>(needed));
      if (MultiByteToWideChar(codePage, 0, narrow.data(), len, wide.data(), needed) != needed) {
        return ConversionFailure();
      }
    }
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

std::string_view FitEntries(std::string_view text, size_t size) {
  if (size == 0) return {};
  if (text.size() < size) return text;
  const std::string_view room = text.substr(0, size - 1);
  // Cut before the separator that ends the last entry that fits whole.
  if (text[size - 1] == ';') return room;
  const size_t cut = room.rfind(';');
  return cut == std::string_view::npos ? room : room.substr(0, cut);
}

}  // namespace tamrixcom
