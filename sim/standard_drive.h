// An M7Q base unit as it leaves the factory: the EEPROM with its factory cells and serial number,
// the logic's identity registers, the motor-data memory window with the logic's version bytes, the
// biquad filter coefficients, the fault history and the measured variables of a running drive,
// and the logic-programming channel with its configuration memories.
// In-process tests and m7q-sim both start from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/biquad_coefficients.h"
#include "sim/drive.h"
#include "sim/eeprom.h"
#include "sim/fault_history.h"
#include "sim/live_signals.h"
#include "sim/logic_programmer.h"
#include "sim/memory_window.h"
#include "sim/motor_drive.h"
#include "sim/qrv_feedback.h"
#include "sim/serial_number.h"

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
  // The logic's version: the major number answers in register 30 and sits in window byte 511,
  // the minor number in byte 510, the letter (0 for A, 1 for B, ...) in byte 509.
  uint8_t logicVersion = 4;
  uint8_t logicMinor = 2;
  uint8_t logicLetter = 0;
  uint32_t eepromBusyMs = 4;
  // Replies no sooner than the serial line would carry them (DriveOptions::wireTime).
  bool wireTime = false;
  // Every setting's cell programmed as the factory leaves it (what m7q-sim serves), instead of
  // the handful of cells the in-process tests start from.
  bool completeFactoryImage = false;
  // Written into the EEPROM's serial-number block; must pass SerialNumberProblem.
  std::string serialNumber = std::string(kFactorySerialNumber);
  // The QRV feedback device on the motor and the drive's access to its memory.
  QrvFeedbackOptions feedback;
  // A motor and load that the drive's loops run (sim/motor_drive.h); without one the measured
  // variables stay at their nominal values.
  std::optional<MotorOptions> motor;
};

// The factory's EEPROM cells, one cell per register byte: register 1 (OpMode, CmdSrc, CommMode,
// EMUFunc), 2 (KII, BatFDis, KIP), 3 (DPoles, DM1Map), 4 (Model M7Q-B, DM2Map), 16 (KVP),
// 52 (KVI), 53 (ARF0), 50 (ARF1), 84/85 (ILmtMinus, ILmtPlus), 32 (DeadBand), and the 16 biquad
// coefficients in cells 73-136 through registers 42/108, and the serial number kFactorySerialNumber
// in cells 255 down. The image's comments name every field.
Eeprom::Image FactoryEepromImage();
// Every setting's cell as the factory programs it, the biquad coefficients and the serial number.
Eeprom::Image CompleteFactoryEepromImage();

class StandardDrive {
 public:
  // Throws std::invalid_argument when options.serialNumber cannot be stored.
  explicit StandardDrive(platform::Clock& clock, StandardDriveOptions options = {});
  Drive& drive() { return drive_; }
  Eeprom& eeprom() { return eeprom_; }
  LogicIdentity& logic() { return logic_; }
  MemoryWindow& window() { return window_; }
  BiquadCoefficients& biquad() { return biquad_; }
  FaultHistory& faultHistory() { return faultHistory_; }
  LiveSignals& signals() { return signals_; }
  // The motor the loops run; null without StandardDriveOptions::motor.
  MotorDrive* motor() { return motor_; }
  LogicProgrammer& programmer() { return programmer_; }
  QrvFeedback& feedback() { return feedback_; }

 private:
  Drive drive_;
  // First of the modules: it keeps its bits of registers 58 and 25 right before the others
  // answer them from the plain register file.
  QrvFeedback& feedback_;
  Eeprom& eeprom_;
  LogicIdentity& logic_;
  MemoryWindow& window_;
  BiquadCoefficients& biquad_;
  FaultHistory& faultHistory_;
  // Before the live signals: it sets what they answer before they answer it.
  MotorDrive* motor_;
  LiveSignals& signals_;
  LogicProgrammer& programmer_;
};

}  // namespace sim
