// An M7Q base unit as it leaves the factory: the EEPROM with its factory cells and the logic's
// identity registers. In-process tests and m7q-sim both start from it.
#pragma once

#include <cstdint>

#include "sim/drive.h"
#include "sim/eeprom.h"

namespace sim {

// Registers the drive's logic answers by itself: its version in the low nibble of register 30.
class LogicIdentity final : public DriveModule {
 public:
  static constexpr uint8_t kVersionRegister = 30;
  explicit LogicIdentity(uint8_t version) : version_(version) {}
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  uint8_t Version() const { return version_; }

 private:
  uint8_t version_;
};

struct StandardDriveOptions {
  uint32_t baud = 19200;
  uint8_t logicVersion = 4;
  uint32_t eepromBusyMs = 4;
};

// Factory cells: model M7Q-B (model number 31 in bits 7..3 of register 4, cell 3) and a velocity
// loop gain of 64 (register 16, cell 23).
Eeprom::Image FactoryEepromImage();

class StandardDrive {
 public:
  explicit StandardDrive(platform::Clock& clock, StandardDriveOptions options = {});
  Drive& drive() { return drive_; }
  Eeprom& eeprom() { return eeprom_; }

 private:
  Drive drive_;
  Eeprom& eeprom_;
};

}  // namespace sim
