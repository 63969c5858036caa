// The automation layer's texts: a client's UTF-16 text to the narrow code page and back, narrow
// bytes of any kind to UTF-16, numbers read out of texts, GUID texts, and the fitting of a
// ";"-joined fault text into a method's buffer. The first byte chooses the code page and the buffer
// size; the rest is the text, taken both as bytes and as UTF-16 units.
//
// Stops on an overrun or a contradiction: a UTF-16 text that converts without replacement must
// come back unchanged, every narrow result must be valid UTF-8 when the code page is UTF-8, and a
// fitted text must be a prefix of whole entries that fits its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "include/tamrixrt.h"
#include "tamrixcom/text.h"

namespace {

[[noreturn]] void Contradiction(const char* what) {
  std::fprintf(stderr, "contradiction: %s\n", what);
  std::abort();
}

bool ValidUtf8(std::string_view text) {
  std::vector<OLECHAR> wide(text.size() + 1);
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  // Every byte that did not decode became '?': a valid text has no more '?' than it had.
  size_t questions = 0, before = 0;
  for (int i = 0; i < n; ++i) questions += wide[static_cast<size_t>(i)] == u'?';
  for (char c : text) before += c == '?';
  return questions == before;
}

void WideRoundTrip(UINT codePage, std::u16string_view wide) {
  const int len = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(codePage, 0, wide.data(), len, nullptr, 0, nullptr, nullptr);
  if (needed == 0) return;
  std::vector<char> narrow(static_cast<size_t>(needed));
  BOOL replaced = FALSE;
  if (WideCharToMultiByte(codePage, 0, wide.data(), len, narrow.data(), needed, nullptr,
                          &replaced) != needed) {
    Contradiction("a narrow text of the size asked for does not fit");
  }
  const std::string_view text(narrow.data(), narrow.size());
  if (codePage == CP_UTF8 && !ValidUtf8(text)) Contradiction("invalid UTF-8 produced");
  const int back = MultiByteToWideChar(codePage, 0, narrow.data(), needed, nullptr, 0);
  std::vector<OLECHAR> again(static_cast<size_t>(back) + 1);
  MultiByteToWideChar(codePage, 0, narrow.data(), needed, again.data(), back);
  if (!replaced && std::u16string_view(again.data(), static_cast<size_t>(back)) != wide) {
    Contradiction("a text without replacements did not come back");
  }
}

void NarrowToWide(std::string_view bytes) {
  const int len = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), len, nullptr, 0);
  std::vector<OLECHAR> wide(static_cast<size_t>(needed));
  if (needed > 0 && MultiByteToWideChar(CP_ACP, 0, bytes.data(), len, wide.data(), needed) != needed) {
    Contradiction("a wide text of the size asked for does not fit");
  }
  // The server's own conversions of the same text.
  BSTR converted = nullptr;
  if (SUCCEEDED(tamrixcom::ToBstr(bytes, &converted))) {
    const tamrixcom::InText narrow(converted);
    if (FAILED(narrow.status())) Contradiction("a converted text does not convert back");
    SysFreeString(converted);
  }
}

void NumbersAndGuids(std::string_view bytes) {
  std::u16string wide(bytes.begin(), bytes.end());
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  for (VARTYPE vt : {VT_I4, VT_R8, VT_UI1, VT_I8, VT_BOOL, VT_BSTR}) {
    VARIANT out;
    VariantInit(&out);
    if (SUCCEEDED(VariantChangeType(&out, &text, 0, vt)) && out.vt != vt) {
      Contradiction("a conversion succeeded with another type");
    }
    VariantClear(&out);
  }
  VariantClear(&text);
  const std::string zero(bytes);
  GUID guid{};
  if (GUIDFromString(zero.c_str(), &guid) == S_OK) {
    char back[39];
    StringFromGUID2(guid, back, sizeof back);
    if (strcasecmp(back, zero.c_str()) != 0) Contradiction("a GUID text did not come back");
  }
}

void Fit(std::string_view text, size_t size) {
  const std::string_view fitted = tamrixcom::FitEntries(text, size);
  if (fitted.size() >= size && size > 0) Contradiction("a fitted text does not fit");
  if (text.substr(0, fitted.size()) != fitted) Contradiction("a fitted text is no prefix");
  const bool whole = fitted.size() == text.size() || text[fitted.size()] == ';';
  if (!whole && fitted.find(';') != std::string_view::npos) {
    Contradiction("an entry was cut although a whole one fitted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string units((bytes.size()) / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  WideRoundTrip((control & 1) != 0 ? CP_UTF8 : CP_ACP, units);
  NarrowToWide(bytes);
  NumbersAndGuids(bytes);
  Fit(bytes, static_cast<size_t>(control >> 1));
  return 0;
}
