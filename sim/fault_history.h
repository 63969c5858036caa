// The drive's fault history (the variable FaultHistory, register 62): a log of the faults the drive
// has seen, kept in a 512-byte space of its motor-data memory. The client selects a byte with
// MTRAddress, the same 9-bit address the memory window uses (low byte in register 42, bank in bit 0
// of register 43; the client writes 42 first, then 43), and a read of register 62 answers that
// byte. Entry e of the log takes bytes e * 8 .. e * 8 + 7, a fault code in each; 0 is no fault.
//
// The address comes from the plain register file, which latches every write of 42 and 43, so the
// writes are left to the window and the filter coefficients. A write of 62 only latches the plain
// register. The log survives a power-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/drive_module.h"

namespace sim {

class FaultHistory final : public DriveModule {
 public:
  static constexpr size_t kSize = 512;
  static constexpr size_t kEntryBytes = 8;
  static constexpr size_t kEntries = kSize / kEntryBytes;
  static constexpr uint8_t kDataRegister = 62;
  using Log = std::array<uint8_t, kSize>;

  // Where fault `index` (0-7) of entry `entry` (0-63) sits.
  static constexpr size_t Address(size_t entry, size_t index) {
    return entry * kEntryBytes + index;
  }

  // The log a drive leaves the factory with: entry 0 holds faults 3 and 7, entry 1 fault 12.
  static Log FactoryLog();

  explicit FaultHistory(Log log = {}) : log_(log) {}

  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;

  // Single bytes by MTRAddress; an address past 511 throws std::out_of_range.
  uint8_t Byte(size_t address) const { return log_.at(address); }
  void SetByte(size_t address, uint8_t value) { log_.at(address) = value; }

 private:
  Log log_;
};

}  // namespace sim
