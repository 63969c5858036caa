// The drive's loops running a motor (sim/motor_model.h), seen through its registers: the settings
// the client writes (OpMode, CmdSrc, Command, the PWM pair, KVP, KVI, KVFF, KIP, KII, ARF0, ARF1,
// ILmtPlus, ILmtMinus, SWEnable, SelQRVParam, ITMode, I2TTrip, I2TF0, MTempLimit, MTempLimitPol,
// HstSet) drive the model, and the measured variables follow it: Velocity (the velocity command),
// VelFB, IFB, IdFB, PosFB, VBus, HSTemp and MTemp through the live signals' noise, Enabled in
// register 20, FaultCode, DriveOK and FoldBack in register 51. Values are scaled by the parameter
// library's own register table and conversion rules, so that a read through the library gives
// the model's value in the catalogue's unit.
//
// The motor is the one the drive's copy of the QRV motor database describes (Kt, Ke, JMtot, Rll,
// Lqll, MIPeak, MICont; KVPAuto and RLim too while SelQRVParam is QRV): another database written
// into the device makes another motor once the drive has read it. A database the model cannot
// run (a constant of 0 or below) is fault 13, "QRV Motor Data Error".
//
// The model runs in steps of MotorModel::kStepS on the drive's clock, caught up whenever a frame
// reaches the drive (at most kLongestCatchUpS at a time: a drive left alone longer is taken as it
// was). With the stage enabled (SWEnable, the hardware enable input EnbHWInp on, no fault), it
// follows the command:
//   CmdSrc 2 (Command_Variable): Command, in rpm or Arms (a two-byte setting counts once its top
//     byte is written, after the lower one: Command, PWMPlus, PWMMinus);
//   CmdSrc 0 (Analog_Input): the input voltage u through the PWM pair, P·(1 + u/12.85)/2 +
//     M·(1 − u/12.85)/2 (so CmdGain·(u + CmdOffset));
//   CmdSrc 1 (PWM_Input): the duty d in %, M + (P − M)·d/100;
// in torque mode with OpMode 0, or OpMode 2 with setup switch S2-1 at Torque/Current; velocity
// mode otherwise (position mode holds the velocity command at 0: no position loop is modelled).
// Faults latch, disable the stage and clear with SWClrFlt once their cause is gone:
//   1 "Motor Over Temp": the winding's thermistor (kThermistorOhmAt25C, kThermistorOhmPerK) past
//     MTempLimit (Plus: its resistance at or above the limit; Minus: at or below);
//   2 "Drive Over/Under Temp": HSTemp above the heat sink's trip, HstSet;
//   4 "Motor I*I*t Too High": the I²t monitor past I2TTrip with ITMode 0; with ITMode 1 it folds
//     the current limits back to I2TTrip instead and shows FoldBack;
//   9 "Output Over Current": |IFB| above kOverCurrentOfPeak of the drive's peak current.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "sim/drive_module.h"
#include "sim/motor_model.h"

namespace sim {

class LiveSignals;
class LogicIdentity;
class MemoryWindow;

struct MotorOptions {
  LoadOptions load;
  // What the command input carries: volts with CmdSrc Analog_Input, percent duty with PWM_Input.
  double commandInput = 0;
};

class MotorDrive final : public DriveModule {
 public:
  static constexpr double kLongestCatchUpS = 600.0;
  static constexpr double kOverCurrentOfPeak = 1.5;
  static constexpr double kBusNominalV = 324.0;  // V₀: the bus with no load
  // The winding's thermistor, a PTC: R = kThermistorOhmAt25C + kThermistorOhmPerK·(T − 25 °C).
  static constexpr double kThermistorOhmAt25C = 1000.0;
  static constexpr double kThermistorOhmPerK = 10.0;
  static constexpr uint8_t kEnabledRegister = 20;
  static constexpr uint8_t kStatusRegister = 51;
  static constexpr uint8_t kClearFaultRegister = 75;

  MotorDrive(platform::Clock& clock, const MotorOptions& options, MemoryWindow& window,
             LogicIdentity& logic);
  // The live signals the model's values go out through (the drive's own, added after this one).
  void Connect(LiveSignals& signals) { signals_ = &signals; }

  void PowerUp(Drive& drive) override;
  void Boot(Drive& drive) override;
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  bool Write(Drive& drive, uint8_t address, uint8_t value) override;

  // The model as it stands after the last catch-up, and catching up to the drive's clock now.
  const MotorModel& Model() const { return model_; }
  void CatchUp(Drive& drive);
  uint8_t Fault() const { return fault_; }

 private:
  struct Settings;
  uint64_t NowUs() const;
  void ReadSettings(Drive& drive);
  void CheckFaults();
  void Present();

  platform::Clock& clock_;
  MotorOptions options_;
  MemoryWindow& window_;
  LogicIdentity& logic_;
  LiveSignals* signals_ = nullptr;
  MotorModel model_;
  LoopSettings loop_;
  // What the model is checked against, in the catalogue's units.
  double drivePeak_ = 0;
  double thermistorLimitOhm_ = 0;
  bool thermistorTripsBelow_ = false;
  double heatSinkTripC_ = 0;
  bool switchedOn_ = false;  // SWEnable and the hardware enable input
  bool motorDataValid_ = false;
  bool booted_ = false;
  int32_t unitMode_ = 1;
  uint8_t fault_ = 0;
  uint64_t lastUs_ = 0;
  std::optional<int32_t> heldPosition_;
  // The lower bytes of the two-byte settings as last taken with their top byte.
  std::array<uint8_t, 128> lowers_{};  // PosFB's sample while its lower bytes are read
};

}  // namespace sim
