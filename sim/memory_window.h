// The motor-data memory behind the drive's memory window: 512 bytes the set-up connector reads one
// at a time. Register 43 selects the bank (bit 0: bank 0 is bytes 0-255, bank 1 bytes 256-511),
// register 42 the byte within it, and a read of register 44 answers that byte. The FPGA latches
// 42 and 43 like any register, so the window takes them from the plain register file and leaves
// their writes to everyone else (the filter coefficients use 42 as their index as well). The
// window cannot be written through 44: a write there only latches the plain register.
//
// Layout: the drive's copy of the motor database in bytes 0-383, the logic's version in 509-511
// (511 the major number, 510 the minor number, 509 the letter as 0 for A, 1 for B, ...; the client
// reads them with bank 1 and addresses 255, 254, 253). The memory keeps its contents over a
// power-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "sim/drive_module.h"

namespace sim {

class MemoryWindow final : public DriveModule {
 public:
  static constexpr size_t kSize = 512;
  static constexpr size_t kBankSize = 256;
  static constexpr uint8_t kAddressRegister = 42;
  static constexpr uint8_t kBankRegister = 43;
  static constexpr uint8_t kDataRegister = 44;
  static constexpr size_t kMotorDataSize = 384;  // bytes 0-383
  static constexpr size_t kFirstVersionByte = 509;  // bytes 509-511
  static constexpr size_t kLogicVersionByte = 511;
  static constexpr size_t kLogicMinorByte = 510;
  static constexpr size_t kLogicLetterByte = 509;

  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;

  // The address register 44 reads now, from registers 42 and 43.
  static size_t SelectedAddress(const Drive& drive);

  // Single bytes; an address past the end throws std::out_of_range.
  uint8_t Byte(size_t address) const { return memory_.at(address); }
  void SetByte(size_t address, uint8_t value) { memory_.at(address) = value; }
  // `count` bytes from `address`; throws std::out_of_range when they run past the end.
  std::span<const uint8_t> Bytes(size_t address, size_t count) const;
  // Copies `bytes` in from `address`; false, and nothing changed, when they would run past the end.
  bool SetBytes(size_t address, std::span<const uint8_t> bytes);

 private:
  std::array<uint8_t, kSize> memory_{};
};

// m7q-sim's "--window-byte ADDR=VALUE": address 0-511 and value 0-255, each decimal or 0x hex.
std::optional<std::pair<uint16_t, uint8_t>> ParseWindowByte(std::string_view text);

// Loads a binary file of at most 512 bytes into the window from address 0. False with a reason in
// `error` when the file cannot be read or is too long; the window is then unchanged.
bool LoadWindowFile(const std::string& path, MemoryWindow& window, std::string& error);

}  // namespace sim
