// The complete factory contents of an M7Q-B's EEPROM: for every cell that holds a setting, the register
// it is replayed into at power-up and the byte. The values are the drive's factory settings:
// operating mode chosen by S2-1, analog command, the usual loop gains and filters, full current
// limits, bus voltage limits of a 240 V unit.
#pragma once

#include <cstdint>

namespace sim {

struct FactoryCell {
  uint8_t cell;
  uint8_t fpgaRegister;
  uint8_t value;
};

inline constexpr FactoryCell kFactoryCells[] = {
    {0, 1, 0x83},
    {1, 2, 0x5A},
    {2, 3, 0x1B},
    {3, 4, 0xFA},  // Model 31 (M7Q-B) in bits 7-3, DM2Map 2 in bits 2-0
    {4, 5, 0xCA},
    {5, 6, 0xEB},
    {6, 7, 0x36},
    {7, 8, 0x14},
    {8, 9, 0x00},
    {9, 10, 0x00},
    {10, 11, 0x00},
    {11, 12, 0x00},
    {12, 13, 0x80},
    {13, 14, 0x00},
    {14, 15, 0x00},
    {15, 32, 0x89},
    {16, 33, 0xBB},
    {17, 34, 0x51},
    {18, 35, 0x01},
    {19, 36, 0x40},
    {20, 37, 0xBD},
    {21, 39, 0xA8},
    {22, 21, 0x00},
    {23, 16, 0x04},
    {24, 40, 0x00},
    {25, 41, 0x00},
    {26, 48, 0x20},
    {27, 50, 0x49},
    {28, 52, 0xA8},
    {29, 53, 0x07},
    {30, 58, 0x39},
    {31, 59, 0xC2},
    {32, 60, 0xE9},
    {33, 61, 0x04},
    {34, 62, 0x00},
    {35, 64, 0x40},
    {36, 65, 0x17},
    {37, 66, 0x14},
    {38, 80, 0x88},
    {39, 81, 0x13},
    {40, 82, 0x00},
    {41, 83, 0x01},
    {43, 109, 0x3F},
    {44, 84, 0x69},
    {45, 85, 0x97},
    {46, 74, 0x00},
    {47, 76, 0x00},
    {48, 121, 0x80},
    {54, 88, 0x00},
    {55, 89, 0x80},
    {56, 91, 0x00},
    {57, 92, 0x80},
    {58, 94, 0x00},
    {59, 95, 0x00},
    {63, 99, 0x01},  // FBDivisor 1: a divisor is never 0
    {64, 100, 0x00},
    {65, 101, 0x00},
    {66, 102, 0x00},
};

}  // namespace sim
