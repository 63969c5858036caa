// Shared by the exported functions: the guard that keeps exceptions inside, and text copies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "tamrix/access/status.h"

namespace tamrix {

template <typename Call>
auto Guarded(Call call, decltype(call()) onException) noexcept -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    return onException;
  }
}

inline void CopyText(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

}  // namespace tamrix
