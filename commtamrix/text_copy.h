#pragma once

#include <cstring>
#include <string_view>

namespace commtamrix {

// Copies a result text and its terminator into a caller's buffer; a null buffer is left alone.
inline void CopyText(char* out, std::string_view text) {
  if (out == nullptr) return;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

}  // namespace commtamrix
