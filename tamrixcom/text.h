// Texts across the automation boundary: a client's BSTR becomes the narrow text the parameter
// library takes, and the library's narrow texts become BSTRs the client owns.
#ifndef TAMRIXCOM_TEXT_H
#define TAMRIXCOM_TEXT_H

#include <string>
#include <string_view>

#include "include/tamrixcom.h"

namespace tamrixcom {

// An [in] BSTR in the ANSI code page, alive for the method call. A null BSTR is the empty text.
class InText {
 public:
  explicit InText(BSTR text);
  // S_OK, or why the text could not be converted (E_OUTOFMEMORY, or the system's error).
  HRESULT status() const { return status_; }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
  HRESULT status_ = S_OK;
};

// Whether the text holds a NUL before its end. The library takes texts as C strings, which end at
// the first NUL: a file name "a\0b" would name the file "a".
bool HoldsNul(BSTR text);

// The ANSI code page of the calling thread, which Windows lets a thread choose; Linux has one for
// the process.
#if defined(_WIN32)
constexpr UINT kThreadCodePage = CP_THREAD_ACP;
#else
constexpr UINT kThreadCodePage = CP_ACP;
#endif

// *out = a new BSTR of the narrow text in codePage; *out null and E_OUTOFMEMORY when it cannot be
// made.
HRESULT ToBstr(std::string_view narrow, BSTR* out, UINT codePage = CP_ACP);

// The longest run of whole ";"-joined entries of text that fits a buffer of `size` bytes with its
// terminator; a first entry too long on its own is cut at the buffer's end.
std::string_view FitEntries(std::string_view text, size_t size);

}  // namespace tamrixcom

#endif
