// Conversion between UTF-16 (BSTR) and the narrow texts of a code page.
#ifndef TAMRIX_RUNTIME_TEXT_CONVERSION_H
#define TAMRIX_RUNTIME_TEXT_CONVERSION_H

#include <optional>
#include <string>
#include <string_view>

#include "include/tamrixrt.h"

namespace automation {

// The codeset CP_ACP stands for: the one of the locale the environment names, UTF-8 when that is
// the plain C locale or none can be had. Read once.
const std::string& AnsiCodeset();

// The whole of wide in the code page; characters it cannot represent become defaultChar. Empty
// optional for an unknown code page.
std::optional<std::string> ToNarrow(UINT codePage, std::u16string_view wide,
                                    std::string_view defaultChar, bool* usedDefault);
// The whole of narrow as UTF-16; bytes that do not decode become '?'.
std::optional<std::u16string> ToWide(UINT codePage, std::string_view narrow);

// UTF-8 <-> UTF-16 for the runtime's own use (registry paths, names).
std::string Utf8(std::u16string_view wide);
std::u16string Utf16(std::string_view utf8);

}  // namespace automation

#endif
