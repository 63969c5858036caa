// The two check sums of an ISC file: the data CRC, fed digit by digit and bit by bit from the data
// lines, and the file CRC, the CRC-16 of X.25 over the characters of the file's lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamrix::logic_update {

// A 32-bit shift register with the polynomial 0x04C11DB7, starting at 0. Each bit enters at bit 0
// as the register shifts left; when a 1 falls out of bit 31 the polynomial is XORed in.
class DataCrc {
 public:
  void FeedBit(uint32_t bit) {
    const uint32_t out = register_ >> 31;
    register_ = (register_ << 1) | (bit & 1u);
    if (out != 0) register_ ^= kPolynomial;
  }
  // A hexadecimal digit's four bits, bit 0 first.
  void FeedDigit(uint8_t value) {
    for (int bit = 0; bit < 4; ++bit) FeedBit((value >> bit) & 1u);
  }
  uint32_t Value() const { return register_; }

  static constexpr uint32_t kPolynomial = 0x04C11DB7;

 private:
  uint32_t register_ = 0;
};

// CRC-16/X.25: reflected polynomial 0x8408, initial value 0xFFFF, result complemented. Carriage
// returns and line feeds are not part of what it covers and are skipped.
class FileCrc {
 public:
  void Feed(std::string_view text);
  uint16_t Value() const { return static_cast<uint16_t>(~register_); }

 private:
  uint16_t register_ = 0xFFFF;
};

}  // namespace tamrix::logic_update
