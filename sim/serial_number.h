// The drive's serial number, kept in the top of its EEPROM: one character per cell from cell 255
// down to cell 232 (at most 24 characters), each cell written as if it were a value of register
// 127, so a character c is the word 0xFF00 | c. The text ends at the first cell holding 0 or 255
// (an erased cell reads 0xFFFF, which is register 127 with 255), or at a cell that is not a
// register-127 cell at all. The factory writes the number and erases the rest of the block. The
// FPGA does not replay this block at power-up (Eeprom::kReplayedCells).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/eeprom.h"

namespace sim {

inline constexpr uint8_t kSerialNumberRegister = 127;
inline constexpr size_t kSerialNumberFirstCell = 255;  // the first character
inline constexpr size_t kSerialNumberLastCell = Eeprom::kReplayedCells;  // 232, the 24th
inline constexpr size_t kSerialNumberMaxLength = kSerialNumberFirstCell - kSerialNumberLastCell + 1;
inline constexpr std::string_view kFactorySerialNumber = "M7QB-000123";

// Why `text` cannot be stored as a serial number (too long, or a character other than printable
// ASCII, which would end the text early or not fit a cell); empty when it can. The empty text can:
// it leaves the block erased.
std::string SerialNumberProblem(std::string_view text);

// Writes `text` into cells 255, 254, ... and erases the rest of the block; cells below 232 are not
// touched. Throws std::invalid_argument when SerialNumberProblem(text) is not empty.
void WriteSerialNumber(Eeprom::Image& image, std::string_view text);

// The serial number stored in `image`, read from cell 255 down to the cell that ends it.
std::string ReadSerialNumber(const Eeprom::Image& image);

}  // namespace sim
