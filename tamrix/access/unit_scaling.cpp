#include "tamrix/access/unit_scaling.h"

#include <cmath>
#include <limits>

#include "tamrix/access/register_map.h"
#include "tamrix/access/status.h"
#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {
namespace {

constexpr int32_t kNoInteger = std::numeric_limits<int32_t>::min();

struct ModelRow {
  int32_t model;
  ModelScale scale;
};
// Model number, peak current in amperes, voltage scale (the 90 Vdc models read a quarter).
constexpr ModelRow kModels[] = {
    {30, {4.5, 1.0}}, {31, {9.0, 1.0}},  {28, {18.0, 1.0}}, {15, {18.0, 0.25}},
    {14, {9.0, 0.25}}, {29, {30.0, 1.0}}, {27, {48.0, 1.0}}, {26, {96.0, 1.0}},
};

// Velocity counts per rpm and the peak current's counts.
constexpr double kVelocityPerCount = 0.5588;
constexpr double kCurrentCounts = 19336.0;
constexpr double kTwoTo30 = 1073741824.0;

int32_t ToInt(double x, double (*integral)(double)) {
  if (!std::isfinite(x)) return kNoInteger;
  const double r = integral(x);
  if (r < -2147483648.0 || r > 2147483647.0) return kNoInteger;
  return static_cast<int32_t>(r);
}

double RoundHalfUp(double x) { return Round(x, 0); }

// Old logic stores gains and filters in the narrower formats.
bool IsOld(int32_t logicVersion) { return logicVersion <= 2; }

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

double Round(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  const double y = x * p;
  const double c = std::ceil(y);
  // Adding 0.0 turns a negative zero into zero: nothing is shown to a user as "-0.0".
  return (c - y <= 0.5 ? c / p : std::floor(y) / p) + 0.0;
}

int32_t RoundToInt(double x) { return ToInt(x, RoundHalfUp); }

int32_t TruncToInt(double x) { return ToInt(x, std::trunc); }

std::optional<ModelScale> ScaleOfModel(int32_t model) {
  for (const auto& row : kModels) {
    if (row.model == model) return row.scale;
  }
  return std::nullopt;
}

double DecodeMantExp(int a, int32_t raw, int format) {
  const int32_t p = 1 << a;
  const int32_t q = raw / p;
  int32_t m = raw % p;
  int32_t e = (format == 4 || format == 5) ? q % 16 : q % 8;
  if ((format == 1 || format == 3) && e == 7) e = 10;
  if (format == 3 || format == 5) m = 2 * (m / 2);
  return std::ldexp(static_cast<double>(m) / p + 1.0, e);
}

int32_t EncodeMantExp(int a, double x, int format) {
  const int32_t p = 1 << a;
  const int32_t mMax = format == 4 ? p - 2 : p - 1;
  int32_t eMax = p - 1;
  if (format == 1 || format == 3) eMax = 10;
  if (format == 2) eMax = p - 9;
  const double f = 1.0 + static_cast<double>(mMax) / p;
  const double h = 1.0 / (2.0 * p);
  const int32_t outside = (1 << (2 * a)) + 1000;
  if (!(x <= std::ldexp(f, eMax)) || x < 1.0) return outside;

  const auto smallestMantissa = [&](int32_t e, int32_t limit) -> std::optional<int32_t> {
    for (int32_t m = 0; m <= limit; ++m) {
      if (std::ldexp(1.0 + static_cast<double>(m) / p + h, e) >= x) return m;
    }
    return std::nullopt;
  };

  if (format == 1 || format == 3) {
    int32_t e = -1;
    for (int32_t candidate = 0; candidate <= 6; ++candidate) {
      if (std::ldexp(f + h, candidate) > x) {
        e = candidate;
        break;
      }
    }
    if (e < 0) {
      const double threshold = (std::ldexp(1.0, 10) + std::ldexp(f, 6)) / 2.0;
      e = x >= threshold ? 10 : 6;
    }
    int32_t m = smallestMantissa(e, mMax).value_or(mMax);
    if (format == 3) m = 2 * (m / 2);
    return (e == 10 ? 7 : e) * 16 + m;
  }

  int32_t e = 0;
  while (!(std::ldexp(f + h, e) > x)) ++e;
  return e * p + smallestMantissa(e, std::numeric_limits<int32_t>::max()).value_or(mMax);
}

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

int32_t PWMPairWithCommand(int32_t code, double value, int32_t cmdSrc, int32_t unitMode,
                           int32_t model, int32_t& plus, int32_t& minus) {
  double gain = value;
  double offset = value;
  const int32_t r = code == 601 ? CmdOffsetFromPWM(plus, minus, cmdSrc, model, offset)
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

int32_t UnitScaling::LogicVersionOf(int node) {
  if (node >= 1 && node < kNodeCount) return configuration_.Node(node).logicVersion;
  int32_t version = 0;
  // A drive that cannot tell its version is taken to run old logic, in both directions.
  if (registers_.ReadRegister("LogicVer", version) != status::kOk) return 0;
  return version;
}

int32_t UnitScaling::LogicVersionOf(int node, bool refuseUnknown, int32_t& version) {
  if (!refuseUnknown || (node >= 1 && node < kNodeCount)) {
    version = LogicVersionOf(node);
    return status::kOk;
  }
  return registers_.ReadRegister("LogicVer", version);
}

int UnitScaling::DeadBandWidth() {
  uint8_t versionByte = 0;
  if (registers_.ReadMtrByte(511, versionByte) != status::kOk) versionByte = 0;
  const bool wide = versionByte >= 3 && versionByte <= 127;
  registers_.SetDeadBandLayout(wide ? kDeadBandWide : kDeadBandNarrow);
  return registers_.FindRegister("DeadBand")->bitWidth;
}

int32_t UnitScaling::RawToEng(int32_t code, int32_t unitMode, int32_t model, int32_t raw, int node,
                              double& value) {
  const auto scale = ScaleOfModel(model);
  if (!scale) return status::kWrongModel;
  const double ipk = scale->peakCurrent;
  const double k = scale->voltageScale;
  const double r = raw;
  double v = 0.0;
  int decimals = -1;  // -1: unrounded
  switch (code) {
    case 11:
      if (unitMode == kUnitsVelocity) {
        v = r * kVelocityPerCount;
      } else if (unitMode == kUnitsTorque) {
        v = ipk * r / kCurrentCounts;
      } else {
        return status::kWrongOpMode;
      }
      decimals = 4;
      break;
    case 12: v = r * 180.0 / 2047.0; decimals = 1; break;
    case 13: v = ipk / 604.25 * r; decimals = 1; break;
    case 14: v = (std::ldexp(1.0, DeadBandWidth()) - 1.0 - r) / 10.0; decimals = 1; break;
    case 15: v = 1000.0 / ((32.0 - r) * 6.4); decimals = 2; break;
    case 16: v = r * 6e8 / kTwoTo30; decimals = 2; break;
    case 17: v = r; break;
    case 18: v = r * (-1.4855) * k; decimals = 1; break;
    case 19: v = r * 100.0 * 0.0078125; decimals = 2; break;
    case 20: v = r * 0.00390625; decimals = 2; break;
    case 21: v = std::sqrt(r / 178.98) * ipk; decimals = 2; break;
    case 22: v = ipk * r / 604.25; decimals = 3; break;
    case 24: v = r; decimals = 0; break;
    case 25: v = DecodeMantExp(3, raw, 0) * k * 79.226 / ipk; decimals = 4; break;
    case 26: {
      const bool old = IsOld(LogicVersionOf(node));
      const double decoded = DecodeMantExp(4, raw, old ? 2 : 4);
      if (decoded == 1.0) {
        value = 0.0;
        return status::kOk;
      }
      v = decoded * (old ? 0.095 : 0.0118);
      decimals = 3;
      break;
    }
    case 27: {
      const bool old = IsOld(LogicVersionOf(node));
      v = old ? ipk * 0.000442 * DecodeMantExp(4, raw, 2) : ipk * 0.000221 * DecodeMantExp(4, raw, 4);
      decimals = 3;
      break;
    }
    case 28: {
      const bool old = IsOld(LogicVersionOf(node));
      v = old ? DecodeMantExp(4, raw, 1) * 24.29 : DecodeMantExp(4, raw, 4) * 1.518;
      decimals = old ? 2 : 8;
      break;
    }
    case 29: {
      const bool old = LogicVersionOf(node) <= 1;
      v = DecodeMantExp(4, raw, old ? 2 : 4) * 0.00002316;
      decimals = 8;
      break;
    }
    case 30: v = DecodeMantExp(4, raw, 2) * 0.00296; decimals = 4; break;
    case 31: v = DecodeMantExp(4, raw, 2) * 0.3795; decimals = 2; break;
    case 32: {
      const bool old = IsOld(LogicVersionOf(node));
      v = old ? DecodeMantExp(4, raw, 3) * 24.29 : DecodeMantExp(4, raw, 5) * 1.518;
      decimals = old ? 2 : 8;
      break;
    }
    case 33: v = r; break;
    case 34: v = r; decimals = 0; break;
    case 42: v = r * 1.4855 * k; decimals = 2; break;
    case 43: v = raw == 0 ? 0.0 : std::fmin((256.0 - r) * 100.0 / 151.0, 100.0); decimals = 0; break;
    case 44: v = r * 100.0 / 151.0; decimals = 0; break;
    case 51: v = (-50.76 - r) / 0.6768 + 25.0; decimals = 1; break;
    case 52: v = r * 1.01146 * ipk; decimals = 1; break;
    case 53: v = 6810.0 / (128.0 / r - 1.0); decimals = 1; break;
    case 54: {
      const double t = raw > 127 ? r - 256.0 : r;
      v = (t - 50.76) / 0.6768 + 25.0;
      decimals = 1;
      break;
    }
    case 99: v = r; break;
    case 241: v = raw & 7; decimals = 0; break;
    case 242:
    case 243:
    case 245: v = r; decimals = 0; break;
    case 244: v = r * 0.087890625; decimals = 0; break;
    case 246:
    case 247: v = raw < 0 ? r + 4294967296.0 : r; decimals = 0; break;
    case 248: v = std::trunc(r / 0.256) / 1000.0; break;
    case 603:
    case 604:
      if (unitMode == kUnitsVelocity) {
        v = r * 2.234;
      } else if (unitMode == kUnitsTorque) {
        v = ipk * r / 4834.0;
      } else {
        return status::kWrongOpMode;
      }
      decimals = 2;
      break;
    case 752: v = r; break;
    default: return status::kWrongDataType;
  }
  value = decimals < 0 ? v : Round(v, decimals);
  return status::kOk;
}

int32_t UnitScaling::EngToRaw(int32_t code, int32_t unitMode, int32_t model, double value,
                              int node, int32_t& raw, bool refuseUnknownLogic) {
  const auto scale = ScaleOfModel(model);
  if (!scale) return status::kWrongModel;
  const double ipk = scale->peakCurrent;
  const double k = scale->voltageScale;
  const double v = value;
  // The gain and filter formats follow the logic version (node 0's is read from the drive).
  int32_t lv = 0;
  if (code == 26 || code == 27 || code == 28 || code == 29 || code == 32) {
    if (const int32_t r = LogicVersionOf(node, refuseUnknownLogic, lv); r != status::kOk) return r;
  }
  switch (code) {
    case 11:
      if (unitMode == kUnitsVelocity) {
        raw = RoundToInt(v / kVelocityPerCount);
      } else if (unitMode == kUnitsTorque) {
        raw = RoundToInt(v * kCurrentCounts / ipk);
      } else {
        return status::kWrongOpMode;
      }
      return status::kOk;
    case 12: raw = RoundToInt(v * 2047.0 / 180.0); return status::kOk;
    case 13: raw = RoundToInt(v * 604.25 / ipk); return status::kOk;
    case 14: raw = RoundToInt(std::ldexp(1.0, DeadBandWidth()) - 1.0 - v * 10.0); return status::kOk;
    case 15: raw = RoundToInt(32.0 - 1000.0 / (v * 6.4)); return status::kOk;
    case 16: raw = RoundToInt(v * kTwoTo30 / 6.0 / 1e8); return status::kOk;
    case 17: raw = TruncToInt(std::fabs(v)); return status::kOk;
    case 18: raw = RoundToInt(v / (-1.4855) / k); return status::kOk;
    case 19: raw = RoundToInt(v * 128.0 / 100.0); return status::kOk;
    case 20: raw = RoundToInt(v * 256.0); return status::kOk;
    case 21: raw = RoundToInt(178.98 * (v / ipk) * (v / ipk)); return status::kOk;
    case 24:
    case 34:
    case 242:
    case 243:
    case 245:
    case 246:
    case 247: raw = RoundToInt(v); return status::kOk;
    case 25: raw = EncodeMantExp(3, Round(v / (k * 79.226 / ipk), 4), 0); return status::kOk;
    case 26: {
      const bool old = IsOld(lv);
      const double factor = old ? 0.095 : 0.0118;
      const double x = v >= 0.0 && v < factor ? factor : v;
      raw = old ? EncodeMantExp(4, Round(x / 0.095, 4), 2) : EncodeMantExp(4, Round(x / 0.0118, 6), 0);
      return status::kOk;
    }
    case 27: {
      const bool old = IsOld(lv);
      raw = old ? EncodeMantExp(4, Round(v / (ipk * 0.000442), 6), 2)
                : EncodeMantExp(4, Round(v / (ipk * 0.000221), 6), 0);
      return status::kOk;
    }
    case 28: {
      const bool old = IsOld(lv);
      raw = old ? EncodeMantExp(4, Round(v / 24.29, 3), 1) : EncodeMantExp(4, Round(v / 1.518, 6), 0);
      return status::kOk;
    }
    case 29: {
      const bool old = lv <= 1;
      raw = EncodeMantExp(4, Round(v / 0.00002316, 4), old ? 2 : 0);
      return status::kOk;
    }
    case 30: raw = EncodeMantExp(4, Round(v / 0.00296, 6), 2); return status::kOk;
    case 31: raw = EncodeMantExp(4, Round(v / 0.3795, 3), 2); return status::kOk;
    case 32: {
      const bool old = IsOld(lv);
      raw = old ? EncodeMantExp(4, Round(v / 24.29, 3), 3) : EncodeMantExp(4, Round(v / 1.518, 6), 4);
      return status::kOk;
    }
    case 43: {
      const int32_t r = RoundToInt(-1.51 * v);
      raw = r == kNoInteger ? r : (r & 0xFF);
      return status::kOk;
    }
    case 44: raw = RoundToInt(v * 1.51); return status::kOk;
    case 51: raw = RoundToInt(-((v - 25.0) * 0.6768 + 50.76)); return status::kOk;
    case 52: raw = RoundToInt(v / (ipk * 1.01146)); return status::kOk;
    case 53: raw = RoundToInt(128.0 / (6810.0 / v + 1.0)); return status::kOk;
    case 244: raw = RoundToInt(v * 2048.0 / 180.0); return status::kOk;
    case 248: raw = RoundToInt(static_cast<double>(static_cast<float>(v)) * 256.0); return status::kOk;
    case 603:
    case 604:
    case 752: raw = RoundToInt(v); return status::kOk;
    default: return status::kSystemError;
  }
}

}  // namespace tamrix
