#include "tamrix/access/register_codec.h"

namespace tamrix {
namespace {

// The two's-complement field widths of the signed format families, tested in this order.
struct SignedFamily {
  int32_t first;
  int32_t last;
  int32_t span;  // 2^field width: a field at or above half of it is negative
};
constexpr SignedFamily kSignedFamilies[] = {{80, 89, 32}, {70, 79, 64}, {60, 69, 128}, {50, 59, 256}};

const SignedFamily* SignedFamilyOf(int32_t formatCode) {
  for (const auto& family : kSignedFamilies) {
    if (formatCode >= family.first && formatCode <= family.last) return &family;
  }
  return nullptr;
}

bool SwapsThreeBitHalves(int32_t formatCode) { return formatCode == 25; }
bool SwapsNibbles(int32_t formatCode) { return formatCode >= 26 && formatCode <= 39; }

uint32_t FieldMask(int32_t bitWidth) { return (1u << bitWidth) - 1u; }

}  // namespace

std::optional<int> BytesOf(const RegisterLayout& layout) {
  switch (layout.byteCount) {
    case 1: return 1;
    case 2:
    case kTwoBytesNoReadBack: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return std::nullopt;
  }
}

int32_t DecodeRaw(const RegisterLayout& layout, std::span<const uint8_t> topFirst) {
  switch (topFirst.size()) {
    case 1: {
      const int shift = layout.msbPosition - layout.bitWidth + 1;
      int32_t field = static_cast<int32_t>((uint32_t{topFirst[0]} >> shift) & FieldMask(layout.bitWidth));
      if (const SignedFamily* family = SignedFamilyOf(layout.formatCode)) {
        if (field >= family->span / 2) field -= family->span;
      }
      if (SwapsThreeBitHalves(layout.formatCode)) field = (field % 8) * 8 + field / 8;
      if (SwapsNibbles(layout.formatCode)) field = (field % 16) * 16 + field / 16;
      return field;
    }
    case 2: {
      const int32_t assembled = (int32_t{topFirst[0]} * 256 + topFirst[1]) >> (8 - layout.bitWidth);
      int32_t value = assembled;
      if ((assembled & (1 << (layout.bitWidth + 7))) != 0) value -= 1 << (layout.bitWidth + 8);
      if (layout.formatCode >= kFormatUnsignedTwoBytes && value < 0) value += 65536;
      return value;
    }
    case 3:
      return int32_t{topFirst[0]} * 65536 + int32_t{topFirst[1]} * 256 + topFirst[2];
    default: {
      const uint32_t value = (uint32_t{topFirst[0]} << 24) | (uint32_t{topFirst[1]} << 16) |
                             (uint32_t{topFirst[2]} << 8) | topFirst[3];
      return static_cast<int32_t>(value);
    }
  }
}

uint8_t EncodeOneByte(const RegisterLayout& layout, int32_t value, uint8_t current) {
  if (const SignedFamily* family = SignedFamilyOf(layout.formatCode); family && value < 0) {
    value += family->span;
  }
  const int shift = layout.msbPosition - layout.bitWidth + 1;
  const uint32_t mask = FieldMask(layout.bitWidth) << shift;
  uint32_t byte = (current & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
  if (SwapsThreeBitHalves(layout.formatCode)) {
    byte = (byte & 0xC0u) | ((byte & 0x38u) >> 3) | ((byte & 0x07u) << 3);
  }
  if (SwapsNibbles(layout.formatCode)) byte = ((byte & 0x0Fu) << 4) | ((byte & 0xF0u) >> 4);
  return static_cast<uint8_t>(byte);
}

TwoBytes EncodeTwoBytes(const RegisterLayout& layout, int32_t value, uint8_t currentLower) {
  if (layout.formatCode >= kFormatUnsignedTwoBytes && value >= 32768) value -= 65536;
  const int width = layout.bitWidth;
  const uint32_t lowMask = FieldMask(width) << (8 - width);
  const uint32_t low = (static_cast<uint32_t>(value) & FieldMask(width)) << (8 - width);
  const auto lower = static_cast<uint8_t>((currentLower & ~lowMask) | (low & lowMask));
  const int64_t biased = value < 0 ? int64_t{value} + (int64_t{1} << (width + 8)) : value;
  const auto upper = static_cast<uint8_t>(biased >> width);
  return {lower, upper};
}

std::array<uint8_t, 4> EncodeWide(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

}  // namespace tamrix
