// How the drive's register bytes encode a raw value: bit fields, the signed formats, the swapped
// halves of some gains, and the multi-byte layouts. Pure functions; the bytes come and go
// elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "tamrix/access/register_entry.h"

namespace tamrix {

// Bytes a layout occupies in the FPGA or the EEPROM (1-4), or nullopt for the serial-number
// block and any other count no register operation handles.
std::optional<int> BytesOf(const RegisterLayout& layout);

// The raw value from the bytes, given from the top address downward.
int32_t DecodeRaw(const RegisterLayout& layout, std::span<const uint8_t> topFirst);

// The byte to write for a one-byte field, keeping the bits of `current` outside the field.
uint8_t EncodeOneByte(const RegisterLayout& layout, int32_t value, uint8_t current);

struct TwoBytes {
  uint8_t lower;
  uint8_t upper;
};
// The two bytes for a two-byte value; the lower byte keeps its bits below the value's field.
TwoBytes EncodeTwoBytes(const RegisterLayout& layout, int32_t value, uint8_t currentLower);

// The bytes of a three- or four-byte value, least significant first.
std::array<uint8_t, 4> EncodeWide(int32_t value);

}  // namespace tamrix
