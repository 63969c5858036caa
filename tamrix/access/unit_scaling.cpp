#include "tamrix/access/unit_scaling.h"

#include <cmath>
#include <limits>

#include "tamrix/access/register_map.h"
#include "status/drive_status.h"
#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {
namespace {

// The command unit of a count of the PWM pair, by unit mode (velocity for any non-zero mode
// where `anyNonZeroIsVelocity`), and the half-span of the command: 12.85 V analog, 100 % PWM.
struct CommandScale {
  double unit;
  double halfSpan;
  bool pwm;
};

int32_t CommandScaleFor(int32_t cmdSrc, int32_t unitMode, int32_t model, bool anyNonZeroIsVelocity,
                        CommandScale& scale) {
  const auto modelScale = ScaleOfModel(model);
  if (!modelScale) return status::kWrongModel;
  double u = 0.0;
  if (unitMode == kUnitsVelocity || (anyNonZeroIsVelocity && unitMode != kUnitsTorque)) {
    u = 1e5 * 6.0 * 4.0 / kTwoTo30;
  } else if (unitMode == kUnitsTorque) {
    u = modelScale->peakCurrent * 4.0 / kCurrentCounts;
  } else {
    return status::kWrongOpMode;
  }
  scale.pwm = cmdSrc == 1;
  scale.unit = scale.pwm ? u / 100.0 : u / 25.7;
  scale.halfSpan = scale.pwm ? 100.0 : 12.85;
  return status::kOk;
}

}  // namespace







int32_t AuxFBTypeFromBits(int32_t mitEn, int32_t hallsDis, int32_t enDatEnb, int32_t divisorSrc,
                          int32_t src) {
  const int index = 16 * (mitEn != 0) + 8 * (hallsDis != 0) + 4 * (enDatEnb != 0) +
                    2 * (divisorSrc != 0) + (src != 0);
  switch (index) {
    case 24: return 0;
    case 16: return 1;
    case 25: return 2;
    case 17: return 3;
    case 31: return 4;
    case 13:
    case 29: return 5;
    case 8: return 6;
    default: return -1;
  }
}

int32_t AuxFBTypeToBits(double type, AuxFBBits& bits) {
  // MitEn, HallsDis, DivisorSrc, EnDatEnb, Src for types 0-6.
  constexpr AuxFBBits kBits[] = {{1, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 1},
                                 {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 0, 1, 1},
                                 {0, 1, 0, 0, 0}};
  const int32_t index = TruncToInt(type);
  if (static_cast<uint32_t>(index) > 6) return status::kWrongOpMode;
  bits = kBits[index];
  return status::kOk;
}

int32_t CmdGainFromPWM(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t unitMode,
                       int32_t model, double& gain) {
  CommandScale scale{};
  if (const int32_t r = CommandScaleFor(cmdSrc, unitMode, model, true, scale); r != status::kOk) {
    return r;
  }
  gain = plus == minus ? 0.0 : Round(scale.unit * (static_cast<double>(plus) - minus), 7);
  return status::kOk;
}

int32_t CmdOffsetFromPWM(int32_t plus, int32_t minus, int32_t cmdSrc, int32_t model,
                         double& offset) {
  if (!ScaleOfModel(model)) return status::kWrongModel;
  if (plus == minus) {
    offset = 0.0;
  } else if (cmdSrc == 1) {
    offset = Round(static_cast<double>(minus) * 100.0 / (static_cast<double>(plus) - minus), 3);
  } else {
    offset = Round((static_cast<double>(plus) + minus) * 12.85 / (static_cast<double>(plus) - minus), 3);
  }
  return status::kOk;
}

int32_t PWMPlusFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode,
                       int32_t model, int32_t& plus) {
  CommandScale scale{};
  if (const int32_t r = CommandScaleFor(cmdSrc, unitMode, model, false, scale); r != status::kOk) {
    return r;
  }
  plus = scale.pwm ? RoundToInt((offset + 100.0) * gain / scale.unit / 100.0)
                   : RoundToInt((offset + 12.85) * gain * 0.5 / scale.unit / 12.85);
  return status::kOk;
}

int32_t PWMMinusFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode,
                        int32_t model, int32_t& minus) {
  CommandScale scale{};
  if (const int32_t r = CommandScaleFor(cmdSrc, unitMode, model, false, scale); r != status::kOk) {
    return r;
  }
  minus = scale.pwm ? RoundToInt(gain * offset / scale.unit / 100.0)
                    : RoundToInt((offset - 12.85) * gain * 0.5 / scale.unit / 12.85);
  return status::kOk;
}

int32_t PWMPairFromCmd(double gain, double offset, int32_t cmdSrc, int32_t unitMode, int32_t model,
                       int32_t& plus, int32_t& minus) {
  if (const int32_t r = PWMPlusFromCmd(gain, offset, cmdSrc, unitMode, model, plus);
      r != status::kOk) {
    return r;
  }
  return PWMMinusFromCmd(gain, offset, cmdSrc, unitMode, model, minus);
}

int32_t PWMPairWithCommand(Conversion code, double value, int32_t cmdSrc, int32_t unitMode,
                           int32_t model, int32_t& plus, int32_t& minus) {
  double gain = value;
  double offset = value;
  const int32_t r = code == Conversion::kCommandGain ? CmdOffsetFromPWM(plus, minus, cmdSrc, model, offset)
                                : CmdGainFromPWM(plus, minus, cmdSrc, unitMode, model, gain);
  if (r != status::kOk) return r;
  return PWMPairFromCmd(gain, offset, cmdSrc, unitMode, model, plus, minus);
}

int32_t CmdGainLimit(double offset, double largestRaw, int32_t cmdSrc, int32_t unitMode,
                     int32_t model, double& limit) {
  CommandScale scale{};
  if (const int32_t r = CommandScaleFor(cmdSrc, unitMode, model, false, scale); r != status::kOk) {
    return r;
  }
  if (scale.pwm) {
    const double w = scale.unit * largestRaw * 100.0;
    limit = Round(std::fmin(std::fabs(w / (100.0 + offset)), std::fabs(w / offset)), 4);
  } else {
    const double w = scale.unit * 2.0 * largestRaw * 12.85;
    limit = Round(std::fmin(std::fabs(w / (12.85 + offset)), std::fabs(w / (offset - 12.85))), 4);
  }
  return status::kOk;
}

int32_t CmdOffsetLimits(double gain, double largestRaw, int32_t cmdSrc, int32_t unitMode,
                        int32_t model, double& minimum, double& maximum) {
  CommandScale scale{};
  if (const int32_t r = CommandScaleFor(cmdSrc, unitMode, model, false, scale); r != status::kOk) {
    return r;
  }
  if (scale.pwm) {
    const double s = std::fabs(scale.unit * largestRaw * 100.0 / gain);
    maximum = Round(s - 100.0, 3);
    minimum = Round(-s, 3);
  } else {
    const double s = std::fabs(scale.unit * 2.0 * largestRaw * 12.85 / gain);
    maximum = Round(s - 12.85, 3);
    minimum = Round(12.85 - s, 3);
  }
  return status::kOk;
}

int32_t ExtFaultNumber(int32_t extFaults1, int32_t extFaults2) {
  const auto w = static_cast<uint32_t>((extFaults2 & 0xFF) * 256 + (extFaults1 & 0xFF));
  if (w == 0) return 0;
  const int lowest = __builtin_ctz(w);
  if ((w & (w - 1)) == 0) return lowest + 1;
  return 16 + lowest;
}

int32_t UnitScaling::LogicVersionOf(int node, bool refuseUnknown, int32_t& version) {
  // A drive that cannot tell its version is taken to run old logic, where the caller allows it.
  if (!refuseUnknown || (node >= 1 && node < kNodeCount)) {
    version = registers_.LogicVersionOf(node, configuration_);
    return status::kOk;
  }
  return registers_.ReadRegister("LogicVer", version);
}

int UnitScaling::DeadBandWidth() {
  uint8_t versionByte = 0;
  if (registers_.ReadMtrByte(511, versionByte) != status::kOk) versionByte = 0;
  registers_.SetDeadBandLayout(LayoutPolicy::DeadBandFor(versionByte));
  return registers_.DeadBandWidth();
}

int32_t UnitScaling::InputsFor(const ConversionRule& rule, const ModelScale& scale,
                               int32_t unitMode, int node, bool refuseUnknownLogic,
                               ScaleInputs& in) {
  in.peakCurrent = scale.peakCurrent;
  in.voltageScale = scale.voltageScale;
  in.unitMode = unitMode;
  if ((rule.needs & kNeedsLogicVersion) != 0) {
    if (const int32_t r = LogicVersionOf(node, refuseUnknownLogic, in.logicVersion);
        r != status::kOk) {
      return r;
    }
    in.oldFormat = in.logicVersion <= rule.oldFormatThrough;
  }
  if ((rule.needs & kNeedsDeadBandWidth) != 0) in.deadBandWidth = DeadBandWidth();
  return status::kOk;
}

int32_t UnitScaling::RawToEng(Conversion code, int32_t unitMode, int32_t model, int32_t raw, int node,
                              double& value, bool refuseUnknownLogic) {
  const auto scale = ScaleOfModel(model);
  if (!scale) return status::kWrongModel;
  const ConversionRule* rule = FindConversion(code);
  if (rule == nullptr || rule->toValue == nullptr) return status::kWrongDataType;
  ScaleInputs in;
  if (const int32_t r = InputsFor(*rule, *scale, unitMode, node, refuseUnknownLogic, in);
      r != status::kOk) {
    return r;
  }
  const std::optional<double> converted = rule->toValue(in, raw);
  if (!converted) return status::kWrongOpMode;
  const int decimals = in.oldFormat ? rule->oldLogicDecimals : rule->decimals;
  value = decimals == kUnrounded ? *converted : Round(*converted, decimals);
  return status::kOk;
}

int32_t UnitScaling::EngToRaw(Conversion code, int32_t unitMode, int32_t model, double value,
                              int node, int32_t& raw, bool refuseUnknownLogic) {
  const auto scale = ScaleOfModel(model);
  if (!scale) return status::kWrongModel;
  const ConversionRule* rule = FindConversion(code);
  if (rule == nullptr || rule->toRaw == nullptr) return status::kSystemError;
  ScaleInputs in;
  if (const int32_t r = InputsFor(*rule, *scale, unitMode, node, refuseUnknownLogic, in);
      r != status::kOk) {
    return r;
  }
  const std::optional<int32_t> converted = rule->toRaw(in, value);
  if (!converted) return status::kWrongOpMode;
  raw = *converted;
  return status::kOk;
}

}  // namespace tamrix
