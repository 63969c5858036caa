#include "tamrix/update/logic_crc.h"

namespace tamrix::logic_update {

void FileCrc::Feed(std::string_view text) {
  constexpr uint16_t kReflectedPolynomial = 0x8408;
  for (const char c : text) {
    if (c == '\r' || c == '\n') continue;
    register_ ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) {
      register_ = (register_ & 1u) != 0
                      ? static_cast<uint16_t>((register_ >> 1) ^ kReflectedPolynomial)
                      : static_cast<uint16_t>(register_ >> 1);
    }
  }
}

}  // namespace tamrix::logic_update
