// Registers that are the drive's work space rather than settings: the EEPROM access registers,
// the QRV port and flash engine, the window's address, the diagnostics and ISP controls. A failed
// operation may leave them as it stopped (the next operation sets them anew), and an operation
// that only reads may set them to reach what it reads.
#pragma once

#include <cstddef>
#include <set>

namespace reliability {

inline bool IsWorkRegister(size_t address) {
  static const std::set<size_t> kWork = {17, 18, 19, 20, 22, 23, 24, 26, 27,
                                         42, 43, 44, 58, 77, 108, 111};
  return kWork.count(address) != 0;
}

}  // namespace reliability
