// An M7Q base unit as it leaves the factory: the EEPROM with its factory cells, the logic's
// identity registers, the motor-data memory window and the biquad filter coefficients. In-process
// tests and m7q-sim both start from it.
#pragma once

#include <cstdint>

#include "sim/biquad_coefficients.h"
#include "sim/drive.h"
#include "sim/eeprom.h"
#include "sim/memory_window.h"

namespace sim {

// Registers the drive's logic answers by itself: its version in the low nibble of register 30.
class LogicIdentity final : public DriveModule {
 public:
  static constexpr uint8_t kVersionRegister = 30;
  explicit LogicIdentity(uint8_t version) : version_(version) {}
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  uint8_t Version() const { return version_; }
  // As if other logic had been loaded into the drive.
  void SetVersion(uint8_t version) { version_ = version; }

 private:
  uint8_t version_;
};

struct StandardDriveOptions {
  uint32_t baud = 19200;
  uint8_t logicVersion = 4;
  uint32_t eepromBusyMs = 4;
};

// The factory's EEPROM cells, one cell per register byte: register 1 (OpMode, CmdSrc, CommMode,
// EMUFunc), 2 (KII, BatFDis, KIP), 3 (DPoles, DM1Map), 4 (Model M7Q-B, DM2Map), 16 (KVP),
// 52 (KVI), 53 (ARF0), 50 (ARF1), 84/85 (ILmtMinus, ILmtPlus), 32 (DeadBand), and the 16 biquad
// coefficients in cells 73-136 through registers 42/108. The image's comments name every field.
Eeprom::Image FactoryEepromImage();

class StandardDrive {
 public:
  explicit StandardDrive(platform::Clock& clock, StandardDriveOptions options = {});
  Drive& drive() { return drive_; }
  Eeprom& eeprom() { return eeprom_; }
  LogicIdentity& logic() { return logic_; }
  MemoryWindow& window() { return window_; }
  BiquadCoefficients& biquad() { return biquad_; }

 private:
  Drive drive_;
  Eeprom& eeprom_;
  LogicIdentity& logic_;
  MemoryWindow& window_;
  BiquadCoefficients& biquad_;
};

}  // namespace sim
