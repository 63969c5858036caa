// BSTR: a UTF-16 text that carries its length. The allocation holds the 32-bit byte length, the
// characters and a 0 character; the pointer handed out is to the first character.
#include <cstdlib>
#include <cstring>

#include "include/tamrixrt.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Texts longer than this are refused rather than letting the byte length wrap.
constexpr UINT kMaxChars = 0x3FFFFFF0u;

char* Block(BSTR text) { return reinterpret_cast<char*>(text) - kPrefix; }

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
  if (len > kMaxChars) return nullptr;
  const size_t bytes = static_cast<size_t>(len) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[len] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT len = 0;
  while (text[len] != 0) {
    if (++len > kMaxChars) return nullptr;
  }
  return SysAllocStringLen(text, len);
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t byteLength = 0;
  std::memcpy(&byteLength, Block(text), kPrefix);
  return byteLength / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(Block(text));
}

}  // extern "C"
