// Old logic keeps each current limit as a two-bit code of four steps (0, 33, 67 and 100 %); newer
// logic keeps a percentage on a raw scale of its own. This is the one place that says which step a
// new-layout raw value falls into, for every path that writes a limit into an old-logic drive, and
// which percentage each step stands for, for the paths that write a step into a newer drive.
#pragma once

#include <array>
#include <cstdint>

namespace tamrix {

inline constexpr std::array<double, 4> kCurrentLimitStepPercent = {0.0, 33.0, 67.0, 100.0};

// The step of a new-layout raw value of ILmtMinus (`minus`) or ILmtPlus. ILmtMinus counts down
// from 256 (0 %), which its byte register holds as 0: both forms of 0 % are the 0 % step.
constexpr int32_t OldCurrentLimitCode(bool minus, int32_t raw) {
  if (minus) {
    if (raw == 0 || (raw >= 218 && raw <= 256)) return 0;
    if (raw >= 180 && raw <= 217) return 1;
    if (raw >= 142 && raw <= 179) return 2;
    return 3;
  }
  if (raw >= 0 && raw <= 38) return 0;
  if (raw >= 39 && raw <= 77) return 1;
  if (raw >= 78 && raw <= 114) return 2;
  return 3;
}

}  // namespace tamrix
