#include "sim/motor_drive.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string_view>

#include "sim/drive.h"
#include "sim/live_signals.h"
#include "sim/memory_window.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"
#include "tamrix/access/conversion.h"
#include "tamrix/access/register_codec.h"
#include "tamrix/access/register_entry.h"

namespace sim {
namespace {

using tamrix::Conversion;

constexpr double kRpmPerRadS = 60.0 / (2.0 * std::numbers::pi);
constexpr double kKgCm2 = 1e-4;  // kg·m² per kg·cm²

// Register bytes of the measured variables the model presents itself.
constexpr uint8_t kPositionTop = 47;  // PosFB: 47, 46, 45

const tamrix::RegisterEntry& Entry(std::string_view name) {
  for (const auto& entry : tamrix::RegisterTable()) {
    if (name == entry.name) return entry;
  }
  // Every name below is in the table; a missing one is a mistake of this file.
  std::abort();
}

// The two-byte settings the loops take as a pair: their lower byte counts once the top byte is
// written after it, as the client writes them (lower byte first), so that a new value never
// runs half written.
constexpr uint8_t kPairTops[] = {10, 8, 6};  // Command, PWMPlus, PWMMinus

bool IsPairLower(uint8_t address) {
  for (uint8_t top : kPairTops) {
    if (address == top - 1) return true;
  }
  return false;
}

// A variable's raw value as the loops see the registers, decoded by the library's layout.
int32_t Raw(const Drive& drive, std::string_view name, const std::array<uint8_t, 128>& lowers) {
  const tamrix::RegisterLayout layout = Entry(name).Layout();
  const int bytes = tamrix::BytesOf(layout).value_or(1);
  uint8_t topFirst[4] = {};
  for (int k = 0; k < bytes; ++k) {
    const auto address = static_cast<uint8_t>(layout.fpgaAddress - k);
    topFirst[k] = k > 0 && IsPairLower(address) ? lowers[address] : drive.Register(address);
  }
  return tamrix::DecodeRaw(layout, std::span<const uint8_t>(topFirst, static_cast<size_t>(bytes)));
}

// A kind-101 value of the motor database: exponent byte at `position`, mantissa just below.
double DatabaseFloat(const MemoryWindow& window, size_t position) {
  const auto exponent = static_cast<int8_t>(window.Byte(position));
  const int mantissa = window.Byte(position - 1);
  if (exponent == -128 && mantissa == 0) return 0.0;
  if (mantissa < 128) return std::ldexp(1.0 + mantissa / 128.0, exponent);
  return -std::ldexp(2.0 + (mantissa - 128) / 128.0, exponent);
}

// Positions of the fields in the motor database.
constexpr size_t kJMtot = 119, kRll = 123, kKt = 125, kKe = 127, kMICont = 373, kMIPeak = 375,
                 kKVPAuto = 377, kLqll = 381, kRLim = 382;

}  // namespace

// The scaling of one drive model and logic, by the library's rules.
struct MotorDrive::Settings {
  tamrix::ScaleInputs in;
  const std::array<uint8_t, 128>* lowers = nullptr;

  double Value(Conversion code, int32_t raw) const {
    const tamrix::ConversionRule* rule = tamrix::FindConversion(code);
    if (rule == nullptr || rule->toValue == nullptr) return 0.0;
    tamrix::ScaleInputs inputs = in;
    inputs.oldFormat = tamrix::OldFormat(code, in.logicVersion).value_or(false);
    return rule->toValue(inputs, raw).value_or(0.0);
  }
  double Value(const Drive& drive, std::string_view name, Conversion code) const {
    return Value(code, Raw(drive, name, *lowers));
  }
  // The raw value of `value`: the rule's own inverse, or for a rule that is only read (a
  // reading's rule is a straight line) the line's inverse.
  int32_t RawOf(Conversion code, double value) const {
    const tamrix::ConversionRule* rule = tamrix::FindConversion(code);
    if (rule == nullptr) return 0;
    if (rule->toRaw != nullptr) return rule->toRaw(in, value).value_or(0);
    const double offset = Value(code, 0);
    const double perCount = Value(code, 1) - offset;
    return perCount == 0 ? 0 : tamrix::RoundToInt((value - offset) / perCount);
  }
};

MotorDrive::MotorDrive(platform::Clock& clock, const MotorOptions& options, MemoryWindow& window,
                       LogicIdentity& logic)
    : clock_(clock), options_(options), window_(window), logic_(logic),
      model_(MotorConstants{}, options.load) {}

uint64_t MotorDrive::NowUs() const {
  // The in-process drive's clock counts microseconds; any other is the machine's.
  if (const auto* virtualClock = dynamic_cast<const VirtualClock*>(&clock_)) {
    return virtualClock->NowUs();
  }
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void MotorDrive::PowerUp(Drive& /*drive*/) {
  model_ = MotorModel(MotorConstants{}, options_.load);
  fault_ = 0;
  heldPosition_.reset();
  booted_ = false;
}

void MotorDrive::Boot(Drive& drive) {
  // The EEPROM's cells have been replayed: the settings are whole, and the motor starts at rest.
  booted_ = true;
  lastUs_ = NowUs();
  for (uint8_t top : kPairTops) lowers_[top - 1] = drive.Register(static_cast<uint8_t>(top - 1));
  ReadSettings(drive);
  Present();
}

void MotorDrive::ReadSettings(Drive& drive) {
  Settings s;
  s.lowers = &lowers_;
  const int32_t model = Raw(drive, "Model", lowers_);
  const auto scale = tamrix::ScaleOfModel(model);
  s.in.peakCurrent = scale ? scale->peakCurrent : 9.0;
  s.in.voltageScale = scale ? scale->voltageScale : 1.0;
  s.in.logicVersion = logic_.Version() & 0x0F;
  drivePeak_ = s.in.peakCurrent;

  // The motor, from the drive's copy of the database.
  MotorConstants motor;
  motor.kt = DatabaseFloat(window_, kKt);
  motor.ke = DatabaseFloat(window_, kKe);
  motor.inertia = DatabaseFloat(window_, kJMtot) * kKgCm2;
  motor.resistance = DatabaseFloat(window_, kRll);
  motor.inductance = DatabaseFloat(window_, kLqll);
  motor.peakCurrent = DatabaseFloat(window_, kMIPeak);
  motor.continuousCurrent = DatabaseFloat(window_, kMICont);
  motorDataValid_ = motor.kt > 0 && motor.ke >= 0 && motor.inertia > 0 && motor.resistance > 0 &&
                    motor.inductance > 0 && motor.peakCurrent > 0 && motor.continuousCurrent > 0;
  model_.SetMotor(motor);

  // Operating mode: OpMode 0 torque, 1 velocity, 2 by setup switch S2-1, 3 position.
  const int32_t opMode = Raw(drive, "OpMode", lowers_);
  const bool torque = opMode == 0 || (opMode == 2 && Raw(drive, "SetupS2-1", lowers_) == 1);
  unitMode_ = torque ? 0 : 1;
  s.in.unitMode = unitMode_;
  loop_.mode = torque ? LoopMode::kTorque : LoopMode::kVelocity;

  // The set point, in rpm or Arms.
  double command = 0;
  switch (Raw(drive, "CmdSrc", lowers_)) {
    case 2: command = s.Value(drive, "Command", Conversion::kCommand); break;
    case 1: {
      const double plus = s.Value(drive, "PWMPlus", Conversion::kPwmPlus);
      const double minus = s.Value(drive, "PWMMinus", Conversion::kPwmMinus);
      command = minus + (plus - minus) * options_.commandInput / 100.0;
      break;
    }
    default: {
      const double plus = s.Value(drive, "PWMPlus", Conversion::kPwmPlus);
      const double minus = s.Value(drive, "PWMMinus", Conversion::kPwmMinus);
      const double u = options_.commandInput / 12.85;
      command = plus * (1.0 + u) / 2.0 + minus * (1.0 - u) / 2.0;
      break;
    }
  }
  if (opMode == 3) command = 0;
  loop_.command = torque ? command : command / kRpmPerRadS;

  const bool fromQrv = Raw(drive, "SelQRVParam", lowers_) == 1;
  loop_.kvp = fromQrv ? DatabaseFloat(window_, kKVPAuto)
                      : s.Value(drive, "KVP", Conversion::kVelocityGain);
  loop_.kvi = s.Value(drive, "KVI", Conversion::kVelocityIntegral);
  loop_.kvff = s.Value(drive, "KVFF", Conversion::kFeedForward);
  loop_.kip = s.Value(drive, "KIP", Conversion::kCurrentLoopGain);
  loop_.kii = Raw(drive, "KII", lowers_) == 1;
  loop_.arf0 = s.Value(drive, "ARF0", Conversion::kFilterFrequency);
  loop_.arf1 = s.Value(drive, "ARF1", Conversion::kFilterFrequency);
  // The current limits, % of the drive's peak current, never beyond the motor's.
  const double motorPeak = motorDataValid_ ? motor.peakCurrent : 0.0;
  const double plusPercent =
      fromQrv ? 100.0 : s.Value(drive, "ILmtPlus", Conversion::kCurrentLimitPlus);
  const double minusPercent =
      fromQrv ? 100.0 : s.Value(drive, "ILmtMinus", Conversion::kCurrentLimitMinus);
  loop_.limitPlus = std::min(plusPercent / 100.0 * drivePeak_, motorPeak);
  loop_.limitMinus = std::min(minusPercent / 100.0 * drivePeak_, motorPeak);
  loop_.i2tTrip = fromQrv ? motor.continuousCurrent
                          : s.Value(drive, "I2TTrip", Conversion::kI2TTrip);
  loop_.i2tFilter = s.Value(drive, "I2TF0", Conversion::kI2TFilter);
  loop_.i2tFoldsBack = Raw(drive, "ITMode", lowers_) == 1;
  loop_.busNominal = kBusNominalV;
  if (fromQrv) {
    const uint8_t b = window_.Byte(kRLim);
    thermistorLimitOhm_ = b == 0 || b >= 128 ? 0.0 : 6810.0 / (128.0 / b - 1.0);
  } else {
    thermistorLimitOhm_ = s.Value(drive, "MTempLimit", Conversion::kMotorThermistor);
  }
  thermistorTripsBelow_ = Raw(drive, "MTempLimitPol", lowers_) == 1;
  heatSinkTripC_ = s.Value(drive, "HstSet", Conversion::kHeatSinkTrip);
  // SWEnable on and the hardware enable input active (EnbHWInp 0 is "On").
  switchedOn_ = Raw(drive, "SWEnable", lowers_) == 1 && Raw(drive, "EnbHWInp", lowers_) == 0;
  if (!motorDataValid_ && fault_ == 0) fault_ = 13;
  loop_.enabled = switchedOn_ && fault_ == 0;
}

void MotorDrive::CheckFaults() {
  if (fault_ != 0) return;
  const double thermistor =
      kThermistorOhmAt25C + kThermistorOhmPerK * (model_.WindingC() - 25.0);
  if (thermistorLimitOhm_ > 0 && (thermistorTripsBelow_ ? thermistor <= thermistorLimitOhm_
                                                         : thermistor >= thermistorLimitOhm_)) {
    fault_ = 1;
  } else if (model_.HeatSinkC() > heatSinkTripC_) {
    fault_ = 2;
  } else if (model_.I2tTripped() && !loop_.i2tFoldsBack) {
    fault_ = 4;
  } else if (std::fabs(model_.Current()) > kOverCurrentOfPeak * drivePeak_) {
    fault_ = 9;
  }
  if (fault_ != 0) loop_.enabled = false;
}

void MotorDrive::CatchUp(Drive& drive) {
  if (!booted_) return;  // the drive is still replaying its EEPROM into the registers
  const uint64_t now = NowUs();
  const double stepUs = MotorModel::kStepS * 1e6;
  if (now > lastUs_) {
    const double elapsedS = std::min((now - lastUs_) / 1e6, kLongestCatchUpS);
    const auto steps = static_cast<uint64_t>(elapsedS / MotorModel::kStepS);
    for (uint64_t k = 0; k < steps; ++k) {
      model_.Step(loop_);
      CheckFaults();
    }
    // Whole steps only; the rest of the time waits for the next catch-up.
    lastUs_ = steps == 0 ? lastUs_
                         : (now - lastUs_) / 1e6 > kLongestCatchUpS
                               ? now
                               : lastUs_ + static_cast<uint64_t>(steps * stepUs);
  }
  ReadSettings(drive);
  Present();
}

void MotorDrive::Present() {
  if (signals_ == nullptr) return;
  Settings s;
  s.in.peakCurrent = drivePeak_;
  s.in.voltageScale = 1.0;
  s.in.unitMode = unitMode_;
  const auto put = [&](LiveSignals::Signal signal, Conversion code, double value) {
    signals_->SetNominal(signal, signals_->Fit(signal, s.RawOf(code, value)));
  };
  put(LiveSignals::Signal::kVelocity, Conversion::kVelocity,
      model_.VelocityCommand() * kRpmPerRadS);
  put(LiveSignals::Signal::kVelFB, Conversion::kVelocity, model_.Velocity() * kRpmPerRadS);
  put(LiveSignals::Signal::kIFB, Conversion::kCurrentFeedback, model_.Current());
  put(LiveSignals::Signal::kIdFB, Conversion::kCurrentFeedback, 0.0);
  if (model_.Bus() > 0) put(LiveSignals::Signal::kVBus, Conversion::kBusVoltage, model_.Bus());
  put(LiveSignals::Signal::kHSTemp, Conversion::kHeatSinkTemperature, model_.HeatSinkC());
  put(LiveSignals::Signal::kMTemp, Conversion::kMotorThermistor,
      kThermistorOhmAt25C + kThermistorOhmPerK * (model_.WindingC() - 25.0));
}

std::optional<uint8_t> MotorDrive::Read(Drive& drive, uint8_t address) {
  if (address == LogicIdentity::kVersionRegister) return std::nullopt;
  CatchUp(drive);
  switch (address) {
    case kEnabledRegister: {
      const uint8_t others = drive.Register(address) & static_cast<uint8_t>(~0x08);
      return static_cast<uint8_t>(others | (loop_.enabled ? 0x08 : 0));
    }
    case kStatusRegister: {
      // FoldBack bit 7, QRVRdy bit 6 (the plain register's), DriveOK bit 5, FaultCode bits 4-0.
      const bool foldBack = loop_.i2tFoldsBack && model_.I2tTripped();
      return static_cast<uint8_t>((foldBack ? 0x80 : 0) | (drive.Register(address) & 0x40) |
                                  (fault_ == 0 ? 0x20 : 0) | (fault_ & 0x1F));
    }
    case kPositionTop:
    case kPositionTop - 1:
    case kPositionTop - 2: {
      // Revolutions in 1/256 steps on 24 bits; the top byte takes the sample the lower two answer.
      if (address == kPositionTop || !heldPosition_) {
        Settings s;
        const double revolutions = model_.Position() / (2.0 * std::numbers::pi);
        heldPosition_ = s.RawOf(Conversion::kPosition, revolutions) & 0xFFFFFF;
      }
      const int shift = 8 * (address - (kPositionTop - 2));
      const auto byte = static_cast<uint8_t>(*heldPosition_ >> shift);
      if (address == kPositionTop - 2) heldPosition_.reset();
      return byte;
    }
    default: return std::nullopt;
  }
}

bool MotorDrive::Write(Drive& drive, uint8_t address, uint8_t value) {
  // The model runs up to now on the settings it had; the write then takes effect.
  CatchUp(drive);
  for (uint8_t top : kPairTops) {
    if (address != top) continue;
    lowers_[top - 1] = drive.Register(static_cast<uint8_t>(top - 1));
    if (booted_) ReadSettings(drive);
  }
  if (address == kClearFaultRegister && (value & 0x01) != 0 && fault_ != 0) {
    fault_ = 0;
    model_.ResetLoops();
    CheckFaults();  // a cause that is still there faults again at once
    ReadSettings(drive);
  }
  return false;
}

}  // namespace sim
