// Shared by the exported functions: the lock that takes callers one at a time, the guard that
// keeps exceptions inside, and text copies.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/export_lock.h"
#include "status/drive_status.h"

namespace tamrix {

// Held by every export for its whole run (see platform/export_lock.h): the catalogue, the register
// map, the node configurations and the link are shared by all callers. The sample hook and the
// progress sink run on the caller's thread in the middle of an export and may call back.
struct TamrixExports;
using ExportLock = platform::ExportLock<TamrixExports>;

// Runs one export's work under the lock; an exception becomes `onException`.
template <typename Call>
auto Guarded(Call call, decltype(call()) onException) noexcept -> decltype(call()) {
  try {
    const ExportLock lock;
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
