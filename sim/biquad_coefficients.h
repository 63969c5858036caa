// The drive's biquad filter coefficients: 16 coefficients of 16 bits in a 32-byte space
// reached indirectly. Register 42 holds the byte index (coefficient k's low byte at 2k, its high
// byte at 2k + 1); a write of register 108 stores its data byte at that index, a read of 108
// answers it. Indices past 31 reach nothing: such a write is left to the plain register, and so is
// the read. The index is taken from the plain register file, which latches every write of 42, and
// 42's writes are left to everyone else (the memory window uses 42 too).
//
// The coefficients are lost at power-up; the EEPROM's replay loads them again, as pairs of writes
// (42, index) then (108, byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/drive_module.h"

namespace sim {

class BiquadCoefficients final : public DriveModule {
 public:
  static constexpr size_t kCoefficients = 16;
  static constexpr size_t kBytes = kCoefficients * 2;
  static constexpr uint8_t kIndexRegister = 42;
  static constexpr uint8_t kDataRegister = 108;

  void PowerUp(Drive& drive) override;
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  bool Write(Drive& drive, uint8_t address, uint8_t value) override;

  // Coefficient k (0-15), low byte first; k past 15 throws std::out_of_range.
  uint16_t Coefficient(size_t k) const;
  void SetCoefficient(size_t k, uint16_t value);
  // A single byte of the space (0-31); past 31 throws std::out_of_range.
  uint8_t Byte(size_t index) const { return bytes_.at(index); }

 private:
  std::array<uint8_t, kBytes> bytes_{};
};

}  // namespace sim
