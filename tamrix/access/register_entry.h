// One variable's place in the drive: FPGA register and EEPROM cell of its most significant byte,
// how many bytes, which bits, how the bits encode the value, its raw ranges and the cached raw value
// of each of the seven nodes.
#pragma once

#include <array>
#include <cstdint>

#include "tamrix/access/conversion.h"
#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {

// byteCount values with a meaning of their own.
inline constexpr int32_t kTwoBytesNoReadBack = 12;  // written to the FPGA without reading back
inline constexpr int32_t kSerialNumberBlock = 24;   // EEPROM cells only; not a register value

// Format codes with rules of their own in the register map: a register's format code is the
// conversion its value follows.
constexpr int32_t FormatOf(Conversion conversion) { return static_cast<int32_t>(conversion); }
// A biquad coefficient, reached through the indirect registers.
inline constexpr int32_t kFormatIndirectCoefficient = FormatOf(Conversion::kBiquadCoefficient);
inline constexpr int32_t kFormatOldCurrentLimit = FormatOf(Conversion::kChoice);
// The scale runs downward, and the byte holds 256 as 0.
inline constexpr int32_t kFormatCurrentLimitMinus = FormatOf(Conversion::kCurrentLimitMinus);
inline constexpr int32_t kFormatCurrentLimitPlus = FormatOf(Conversion::kCurrentLimitPlus);
// Format codes from this one on read their bytes as unsigned.
inline constexpr int32_t kFormatUnsignedTwoBytes = 201;

struct RegisterLayout {
  int32_t fpgaAddress;
  int32_t eepromAddress;
  int32_t byteCount;
  int32_t msbPosition;
  int32_t bitWidth;
  bool isStatus;
  int32_t formatCode;

  bool IsIndirect() const { return formatCode == kFormatIndirectCoefficient; }
};

struct RegisterEntry {
  const char* name;
  int32_t fpgaAddress;    // -1: no register
  int32_t eepromAddress;  // -1: not kept in EEPROM
  int32_t byteCount;
  int32_t msbPosition;
  int32_t bitWidth;
  bool isStatus;  // the drive changes it by itself: one sample, no confirming read
  int32_t formatCode;
  int32_t minA, maxA;  // range A: selector non-zero (velocity, position units)
  int32_t minB, maxB;  // range B: selector 0 (torque units)
  std::array<int32_t, kNodeCount> nodeValue;

  RegisterLayout Layout() const {
    return {fpgaAddress, eepromAddress, byteCount, msbPosition, bitWidth, isStatus, formatCode};
  }
};

inline constexpr size_t kRegisterEntryCount = 158;

// The drive's register table in its fixed order (the biquad block is entries 17-32).
const std::array<RegisterEntry, kRegisterEntryCount>& RegisterTable();

}  // namespace tamrix
