// How long the drive's serial line takes, for a simulated drive that answers no sooner than a real
// one (m7q-sim --wire-time, StandardDriveOptions::wireTime): every character is 11 bits at the
// line's rate, in both directions, and the drive takes a fixed turnaround between the last bit it
// hears and the first bit of what it sends back.
#pragma once

#include <cstdint>

namespace sim {

// Start bit, 8 data bits, odd parity, one stop bit.
inline constexpr uint64_t kBitsPerCharacter = 11;

// The drive's own time from the stop bit of the byte it has just heard to the start bit of its
// answer: the logic latching the frame, reading or writing the register and loading the UART's
// transmitter. Added before every byte the drive sends, on top of any delay of its own (an EEPROM
// status, a logic-programming status).
inline constexpr uint64_t kReplyTurnaroundUs = 100;

// One character's time on the line at `baud`, in microseconds rounded up (a client never has a
// byte sooner than the line could carry it).
constexpr uint64_t CharacterUs(uint32_t baud) {
  return baud == 0 ? 0 : (kBitsPerCharacter * 1'000'000 + baud - 1) / baud;
}

}  // namespace sim
