// The narrow side of a text conversion is either UTF-8, coded here, or another codeset of the C
// library's iconv, converted one character at a time so that a character the codeset lacks (or a
// byte that is not a character in it) can be replaced rather than end the conversion.
#include "runtime/text_conversion.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace automation {
namespace {

constexpr char16_t kReplacement = u'?';

bool IsUtf8Name(std::string_view codeset) {
  return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

std::string ReadAnsiCodeset() {
  locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (environment == static_cast<locale_t>(nullptr)) return "UTF-8";
  std::string codeset = nl_langinfo_l(CODESET, environment);
  freelocale(environment);
  // The C locale's 7-bit codeset is what a process gets when nothing is configured, not a code
  // page anyone chose; a Linux system's texts are UTF-8 then.
  if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
  return codeset;
}

// Code points of UTF-16, unpaired surrogates as the replacement.
template <class Sink>
void ForEachCodePoint(std::u16string_view wide, Sink sink) {
  for (size_t i = 0; i < wide.size(); ++i) {
    const char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      sink(0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00U), true);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      sink(0, false);
    } else {
      sink(c, true);
    }
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// One code point of UTF-8 at text[i]; advances i. Invalid or overlong sequences give nothing
// and advance by one byte.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  int extra = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return std::nullopt;
  }
  if (i + extra >= text.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += extra + 1;
  return c;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts in whole; false (with the state reset) when it cannot.
  bool Convert(const char* in, size_t inSize, std::string& out) {
    char buffer[64];
    char* src = const_cast<char*>(in);
    char* dst = buffer;
    size_t left = sizeof buffer;
    if (iconv(cd_, &src, &inSize, &dst, &left) == static_cast<size_t>(-1) || inSize != 0) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
    out.assign(buffer, dst);
    return true;
  }

 private:
  iconv_t cd_;
};

std::optional<std::string> CodesetOf(UINT codePage) {
  if (codePage == CP_UTF8) return std::string("UTF-8");
  if (codePage == CP_ACP) return AnsiCodeset();
  return std::nullopt;
}

}  // namespace

const std::string& AnsiCodeset() {
  static const std::string codeset = ReadAnsiCodeset();
  return codeset;
}

std::string Utf8(std::u16string_view wide) {
  std::string out;
  ForEachCodePoint(wide, [&](char32_t c, bool valid) { AppendUtf8(out, valid ? c : kReplacement); });
  return out;
}

std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) AppendUtf16(out, NextUtf8(utf8, i).value_or(kReplacement));
  return out;
}

std::optional<std::string> ToNarrow(UINT codePage, std::u16string_view wide,
                                    std::string_view defaultChar, bool* usedDefault) {
  const auto codeset = CodesetOf(codePage);
  if (!codeset) return std::nullopt;
  bool replaced = false;
  std::string out;
  if (IsUtf8Name(*codeset)) {
    ForEachCodePoint(wide, [&](char32_t c, bool valid) {
      if (valid) {
        AppendUtf8(out, c);
      } else {
        out += defaultChar;
        replaced = true;
      }
    });
  } else {
    Iconv cd(codeset->c_str(), "UTF-32LE");
    if (!cd.ok()) return std::nullopt;
    std::string one;
    ForEachCodePoint(wide, [&](char32_t c, bool valid) {
      const unsigned char le[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(c >> 16), 0};
      if (valid && cd.Convert(reinterpret_cast<const char*>(le), 4, one)) {
        out += one;
      } else {
        out += defaultChar;
        replaced = true;
      }
    });
  }
  if (usedDefault != nullptr) *usedDefault = replaced;
  return out;
}

std::optional<std::u16string> ToWide(UINT codePage, std::string_view narrow) {
  const auto codeset = CodesetOf(codePage);
  if (!codeset) return std::nullopt;
  if (IsUtf8Name(*codeset)) return Utf16(narrow);
  Iconv cd("UTF-32LE", codeset->c_str());
  if (!cd.ok()) return std::nullopt;
  std::u16string out;
  std::string one;
  for (size_t i = 0; i < narrow.size();) {
    // The shortest prefix (up to a multibyte character's 4 bytes) that is one character.
    size_t take = 1;
    bool converted = false;
    for (; take <= 4 && i + take <= narrow.size(); ++take) {
      if (cd.Convert(narrow.data() + i, take, one) && one.size() == 4) {
        converted = true;
        break;
      }
    }
    if (converted) {
      const auto* b = reinterpret_cast<const unsigned char*>(one.data());
      AppendUtf16(out, b[0] | (b[1] << 8) | (static_cast<char32_t>(b[2]) << 16));
      i += take;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace automation

namespace {

// The length of a 0-terminated text, the terminator included, or len as given.
template <class Char>
size_t InputLength(const Char* text, int len) {
  if (len >= 0) return static_cast<size_t>(len);
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n + 1;
}

template <class Text, class Char>
int Deliver(const Text& text, Char* out, int outSize) {
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    errno = EOVERFLOW;
    return 0;
  }
  const int needed = static_cast<int>(text.size());
  if (out == nullptr || outSize == 0) return needed;
  if (outSize < needed) {
    errno = ENOBUFS;
    return 0;
  }
  std::memcpy(out, text.data(), text.size() * sizeof(Char));
  return needed;
}

}  // namespace

extern "C" {

int WideCharToMultiByte(UINT codePage, DWORD, const OLECHAR* wide, int wideLen, char* out,
                        int outSize, const char* defaultChar, BOOL* usedDefault) {
  if (wide == nullptr || wideLen < -1 || outSize < 0) {
    errno = EINVAL;
    return 0;
  }
  bool replaced = false;
  const auto text = automation::ToNarrow(
      codePage, std::u16string_view(wide, InputLength(wide, wideLen)),
      defaultChar != nullptr && *defaultChar != 0 ? std::string_view(defaultChar, 1) : "?",
      &replaced);
  if (!text) {
    errno = EINVAL;
    return 0;
  }
  if (usedDefault != nullptr) *usedDefault = replaced ? TRUE : FALSE;
  return Deliver(*text, out, outSize);
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* narrow, int narrowLen, OLECHAR* out,
                        int outSize) {
  if (narrow == nullptr || narrowLen < -1 || outSize < 0) {
    errno = EINVAL;
    return 0;
  }
  const auto text =
      automation::ToWide(codePage, std::string_view(narrow, InputLength(narrow, narrowLen)));
  if (!text) {
    errno = EINVAL;
    return 0;
  }
  return Deliver(*text, out, outSize);
}

const char* AnsiCodePageName(void) { return automation::AnsiCodeset().c_str(); }

}  // extern "C"
