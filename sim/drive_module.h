// A part of the simulated drive that owns some of its registers: the EEPROM interface, the
// motor-data memory window, the filter coefficients, the logic identity, the logic-programming
// channel, the feedback device. The drive asks its modules in order; the first that claims a
// register handles it.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class Drive;

class DriveModule {
 public:
  virtual ~DriveModule() = default;

  // Power-up of the drive, first step: the registers have just been cleared and every module
  // resets its own state. Nothing may be written through the drive here, as modules later in the
  // list have not reset yet.
  virtual void PowerUp(Drive& /*drive*/) {}

  // Power-up, second step, once every module has reset: what the drive does by itself before it
  // answers frames (the FPGA replaying the EEPROM's cells as register writes, for instance).
  // Writes made here go through Drive::WriteRegister and reach every module.
  virtual void Boot(Drive& /*drive*/) {}

  // A read of `address`: a value, or nullopt to leave it to the next module or the plain register.
  virtual std::optional<uint8_t> Read(Drive& /*drive*/, uint8_t /*address*/) { return std::nullopt; }

  // A write of `value` to `address`; true when the module took it. The plain register is updated
  // either way, as the FPGA latches every write.
  virtual bool Write(Drive& /*drive*/, uint8_t /*address*/, uint8_t /*value*/) { return false; }

  // A byte received outside the frame protocol (the logic-programming channel, for instance).
  // True when the module takes it; it is then not part of a frame.
  virtual bool TakeRawByte(Drive& /*drive*/, uint8_t /*byte*/) { return false; }

  // Whether the drive's UART also takes bytes at `baud`, besides the rate the drive listens at (a
  // module that lets the UART follow a client to a faster rate for a while, for instance).
  virtual bool HearsBaud(const Drive& /*drive*/, uint32_t /*baud*/) const { return false; }
};

}  // namespace sim
