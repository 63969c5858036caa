// A part of the simulated drive that owns some of its registers: the EEPROM interface now, later
// the memory window, the filter coefficients, the logic-programming channel, the feedback device.
// The drive asks its modules in order; the first that claims a register handles it.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class Drive;

class DriveModule {
 public:
  virtual ~DriveModule() = default;

  // Power-up of the drive (registers have just been cleared).
  virtual void PowerUp(Drive& /*drive*/) {}

  // A read of `address`: a value, or nullopt to leave it to the next module or the plain register.
  virtual std::optional<uint8_t> Read(Drive& /*drive*/, uint8_t /*address*/) { return std::nullopt; }

  // A write of `value` to `address`; true when the module took it. The plain register is updated
  // either way, as the FPGA latches every write.
  virtual bool Write(Drive& /*drive*/, uint8_t /*address*/, uint8_t /*value*/) { return false; }

  // A byte received outside the frame protocol (the logic-programming channel, for instance).
  // True when the module takes it; it is then not part of a frame.
  virtual bool TakeRawByte(Drive& /*drive*/, uint8_t /*byte*/) { return false; }
};

}  // namespace sim
