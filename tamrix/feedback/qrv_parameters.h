// The two calibration parameters kept in a generation 1 device's memory. Each word is stored as a
// register-initialisation entry, (register * 512) + 256 + data: the high byte is register * 2 + 1,
// the low byte the data, as the device replays it into its own registers at start.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamrix::feedback {

struct QrvParameter {
  int32_t id;
  std::string_view name;
  uint8_t reg;        // the register the parameter's (top) word initialises
  uint8_t word;       // where that word lives
  bool tenBits;       // 10 bits: word = value / 4, the word below holds (value mod 4) * 64
};

// Looked up without regard to letter case; null when the name is not a parameter.
const QrvParameter* FindQrvParameter(std::string_view name);

constexpr uint16_t SettingWord(uint8_t reg, uint32_t data) {
  return static_cast<uint16_t>(reg * 512u + 256u + data);
}

}  // namespace tamrix::feedback
