// What the drive's logic fixes for its in-system programming (ISP) mode and what both ends of the
// link therefore have to agree on: register 77 takes a command byte only right after the two
// unlock bytes have been written to it, one after the other. The parameter library writes them,
// the simulated drive waits for them; they are defined here and nowhere else.
//
// Neither unlock byte has bit 0 (the enable bit of a command byte) set, so an unlock byte that a
// drive takes for a command byte (after an unlock sequence whose last write went unacknowledged)
// never starts an operation.
#pragma once

#include <cstdint>

namespace platform::logic_programming {

inline constexpr uint32_t kIspRegister = 77;
inline constexpr uint8_t kFirstUnlockByte = 0x5A;
inline constexpr uint8_t kSecondUnlockByte = 0xC6;

static_assert((kFirstUnlockByte & 0x01) == 0 && (kSecondUnlockByte & 0x01) == 0,
              "an unlock byte must never read as an enabling command byte");
static_assert(kFirstUnlockByte != kSecondUnlockByte);

}  // namespace platform::logic_programming
