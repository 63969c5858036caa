#include "tamrix/access/conversion.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "tamrix/catalogue/drive_configuration.h"

namespace tamrix {
namespace {

constexpr int32_t kNoInteger = std::numeric_limits<int32_t>::min();

int32_t ToInt(double x, double (*integral)(double)) {
  if (!std::isfinite(x)) return kNoInteger;
  const double r = integral(x);
  if (r < -2147483648.0 || r > 2147483647.0) return kNoInteger;
  return static_cast<int32_t>(r);
}


double RoundHalfUp(double x) { return Round(x, 0); }

using Value = std::optional<double>;
using Raw = std::optional<int32_t>;

// The rules in code order. A rule without a formula in one direction has a null there.
constexpr ConversionRule kRules[] = {
    {Conversion::kRaw, Shape::kRegister, kNeedsNothing, nullptr, nullptr, kUnrounded, kUnrounded},
    {Conversion::kChoice, Shape::kRegister, kNeedsNothing, nullptr, nullptr, kUnrounded, kUnrounded},
    {Conversion::kModel, Shape::kModel, kNeedsNothing, nullptr, nullptr, kUnrounded, kUnrounded},
    {Conversion::kAuxFBType, Shape::kAuxFBType, kNeedsNothing, nullptr, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kCommand, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       if (in.unitMode == kUnitsVelocity) return raw * kVelocityPerCount;
       if (in.unitMode == kUnitsTorque) return in.peakCurrent * raw / kCurrentCounts;
       return std::nullopt;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       if (in.unitMode == kUnitsVelocity) return RoundToInt(v / kVelocityPerCount);
       if (in.unitMode == kUnitsTorque) return RoundToInt(v * kCurrentCounts / in.peakCurrent);
       return std::nullopt;
     },
     4, 4},
    {Conversion::kCommutationOffset, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 180.0 / 2047.0; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * 2047.0 / 180.0); }, 1, 1},
    {Conversion::kCurrentCommand, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value { return in.peakCurrent / 604.25 * raw; },
     [](const ScaleInputs& in, double v) -> Raw { return RoundToInt(v * 604.25 / in.peakCurrent); },
     1, 1},
    {Conversion::kDeadBand, Shape::kScaled, kNeedsDeadBandWidth,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return (std::ldexp(1.0, in.deadBandWidth) - 1.0 - raw) / 10.0;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return RoundToInt(std::ldexp(1.0, in.deadBandWidth) - 1.0 - v * 10.0);
     },
     1, 1},
    {Conversion::kPwmFrequency, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return 1000.0 / ((32.0 - raw) * 6.4); },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(32.0 - 1000.0 / (v * 6.4)); }, 2,
     2},
    {Conversion::kVelocity, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 6e8 / kTwoTo30; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * kTwoTo30 / 6.0 / 1e8); }, 2,
     2},
    {Conversion::kLogicVersion, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return TruncToInt(std::fabs(v)); }, kUnrounded,
     kUnrounded},
    {Conversion::kBusVoltageLimit, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value { return raw * (-1.4855) * in.voltageScale; },
     [](const ScaleInputs& in, double v) -> Raw {
       return RoundToInt(v / (-1.4855) / in.voltageScale);
     },
     1, 1},
    {Conversion::kFeedForward, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 100.0 * 0.0078125; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * 128.0 / 100.0); }, 2, 2},
    {Conversion::kPosition, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 0.00390625; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * 256.0); }, 2, 2},
    {Conversion::kI2TTrip, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return std::sqrt(raw / 178.98) * in.peakCurrent;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return RoundToInt(178.98 * (v / in.peakCurrent) * (v / in.peakCurrent));
     },
     2, 2},
    {Conversion::kCurrentFeedback, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value { return in.peakCurrent * raw / 604.25; },
     nullptr, 3, 3},
    {Conversion::kCount, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kCurrentLoopGain, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return DecodeMantExp(3, raw, 0) * in.voltageScale * 79.226 / in.peakCurrent;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return EncodeMantExp(3, Round(v / (in.voltageScale * 79.226 / in.peakCurrent), 4), 0);
     },
     4, 4},
    {Conversion::kVelocityIntegral, Shape::kScaled, kNeedsLogicVersion,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       const bool old = in.oldFormat;
       const double decoded = DecodeMantExp(4, raw, old ? 2 : 4);
       // The format's smallest number stands for no integral action.
       if (decoded == 1.0) return 0.0;
       return decoded * (old ? 0.095 : 0.0118);
     },
     [](const ScaleInputs& in, double v) -> Raw {
       const bool old = in.oldFormat;
       const double factor = old ? 0.095 : 0.0118;
       const double x = v >= 0.0 && v < factor ? factor : v;
       return old ? EncodeMantExp(4, Round(x / 0.095, 4), 2)
                  : EncodeMantExp(4, Round(x / 0.0118, 6), 0);
     },
     3, 3, 2},
    {Conversion::kVelocityGain, Shape::kScaled, kNeedsLogicVersion,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return in.oldFormat ? in.peakCurrent * 0.000442 * DecodeMantExp(4, raw, 2)
                        : in.peakCurrent * 0.000221 * DecodeMantExp(4, raw, 4);
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return in.oldFormat ? EncodeMantExp(4, Round(v / (in.peakCurrent * 0.000442), 6), 2)
                        : EncodeMantExp(4, Round(v / (in.peakCurrent * 0.000221), 6), 0);
     },
     3, 3, 2},
    {Conversion::kFilterFrequency, Shape::kScaled, kNeedsLogicVersion,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return in.oldFormat ? DecodeMantExp(4, raw, 1) * 24.29 : DecodeMantExp(4, raw, 4) * 1.518;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return in.oldFormat ? EncodeMantExp(4, Round(v / 24.29, 3), 1)
                        : EncodeMantExp(4, Round(v / 1.518, 6), 0);
     },
     8, 2, 2},
    {Conversion::kI2TFilter, Shape::kScaled, kNeedsLogicVersion,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return DecodeMantExp(4, raw, in.oldFormat ? 2 : 4) * 0.00002316;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return EncodeMantExp(4, Round(v / 0.00002316, 4), in.oldFormat ? 2 : 0);
     },
     8, 8, 1},
    {Conversion::kCurrentFilter, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return DecodeMantExp(4, raw, 2) * 0.00296; },
     [](const ScaleInputs&, double v) -> Raw { return EncodeMantExp(4, Round(v / 0.00296, 6), 2); },
     4, 4},
    {Conversion::kPositionGain, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return DecodeMantExp(4, raw, 2) * 0.3795; },
     [](const ScaleInputs&, double v) -> Raw { return EncodeMantExp(4, Round(v / 0.3795, 3), 2); },
     2, 2},
    {Conversion::kCommandFilter, Shape::kScaled, kNeedsLogicVersion,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       return in.oldFormat ? DecodeMantExp(4, raw, 3) * 24.29 : DecodeMantExp(4, raw, 5) * 1.518;
     },
     [](const ScaleInputs& in, double v) -> Raw {
       return in.oldFormat ? EncodeMantExp(4, Round(v / 24.29, 3), 3)
                        : EncodeMantExp(4, Round(v / 1.518, 6), 4);
     },
     8, 2, 2},
    {Conversion::kText, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; }, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kGearOut, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kBusVoltage, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value { return raw * 1.4855 * in.voltageScale; },
     nullptr, 2, 2},
    {Conversion::kCurrentLimitMinus, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value {
       return raw == 0 ? 0.0 : std::fmin((256.0 - raw) * 100.0 / 151.0, 100.0);
     },
     [](const ScaleInputs&, double v) -> Raw {
       const int32_t r = RoundToInt(-1.51 * v);
       return r == kNoInteger ? r : (r & 0xFF);
     },
     0, 0},
    {Conversion::kCurrentLimitPlus, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 100.0 / 151.0; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * 1.51); }, 0, 0},
    {Conversion::kHeatSinkTrip, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return (-50.76 - raw) / 0.6768 + 25.0; },
     [](const ScaleInputs&, double v) -> Raw {
       return RoundToInt(-((v - 25.0) * 0.6768 + 50.76));
     },
     1, 1},
    {Conversion::kCurrentOffset, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value { return raw * 1.01146 * in.peakCurrent; },
     [](const ScaleInputs& in, double v) -> Raw {
       return RoundToInt(v / (in.peakCurrent * 1.01146));
     },
     1, 1},
    {Conversion::kMotorThermistor, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return 6810.0 / (128.0 / raw - 1.0); },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(128.0 / (6810.0 / v + 1.0)); },
     1, 1},
    {Conversion::kHeatSinkTemperature, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value {
       const double t = raw > 127 ? raw - 256.0 : raw;
       return (t - 50.76) / 0.6768 + 25.0;
     },
     nullptr, 1, 1},
    {Conversion::kFaultRecord, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; }, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kHallInputs, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw & 7; }, nullptr, 0, 0},
    {Conversion::kGearIn, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kAuxDivisor, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kAuxCommutationAngle, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw * 0.087890625; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v * 2048.0 / 180.0); }, 0, 0},
    {Conversion::kPulseCount, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kUnsignedCount, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw < 0 ? raw + 4294967296.0 : raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kEnDatClocks, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw < 0 ? raw + 4294967296.0 : raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 0, 0},
    {Conversion::kPositionErrorLimit, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return std::trunc(raw / 0.256) / 1000.0; },
     [](const ScaleInputs&, double v) -> Raw {
       return RoundToInt(static_cast<double>(static_cast<float>(v)) * 256.0);
     },
     kUnrounded, kUnrounded},
    {Conversion::kCommandGain, Shape::kCommandPair, kNeedsNothing, nullptr, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kCommandOffset, Shape::kCommandPair, kNeedsNothing, nullptr, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kPwmMinus, Shape::kPwmRegister, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       if (in.unitMode == kUnitsVelocity) return raw * 2.234;
       if (in.unitMode == kUnitsTorque) return in.peakCurrent * raw / 4834.0;
       return std::nullopt;
     },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 2, 2},
    {Conversion::kPwmPlus, Shape::kPwmRegister, kNeedsNothing,
     [](const ScaleInputs& in, int32_t raw) -> Value {
       if (in.unitMode == kUnitsVelocity) return raw * 2.234;
       if (in.unitMode == kUnitsTorque) return in.peakCurrent * raw / 4834.0;
       return std::nullopt;
     },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, 2, 2},
    {Conversion::kExtFaults, Shape::kExtFaults, kNeedsNothing, nullptr, nullptr, kUnrounded,
     kUnrounded},
    {Conversion::kHeatSinkOverTemperature, Shape::kHeatSinkTrip, kNeedsNothing, nullptr, nullptr,
     kUnrounded, kUnrounded},
    {Conversion::kBiquadCoefficient, Shape::kScaled, kNeedsNothing,
     [](const ScaleInputs&, int32_t raw) -> Value { return raw; },
     [](const ScaleInputs&, double v) -> Raw { return RoundToInt(v); }, kUnrounded, kUnrounded},
};

struct ModelRow {
  int32_t model;
  ModelScale scale;
};
// Model number, peak current in amperes, voltage scale (the 90 Vdc models read a quarter).
constexpr ModelRow kModels[] = {
    {30, {4.5, 1.0}}, {31, {9.0, 1.0}},  {28, {18.0, 1.0}}, {15, {18.0, 0.25}},
    {14, {9.0, 0.25}}, {29, {30.0, 1.0}}, {27, {48.0, 1.0}}, {26, {96.0, 1.0}},
};

constexpr bool InCodeOrder() {
  for (size_t i = 1; i < std::size(kRules); ++i) {
    if (kRules[i - 1].code >= kRules[i].code) return false;
  }
  return true;
}
static_assert(InCodeOrder(), "one rule per code, in code order");

}  // namespace

std::optional<ModelScale> ScaleOfModel(int32_t model) {
  for (const auto& row : kModels) {
    if (row.model == model) return row.scale;
  }
  return std::nullopt;
}

std::optional<bool> OldFormat(Conversion code, int32_t version) {
  const ConversionRule* rule = FindConversion(code);
  if (rule == nullptr || rule->oldFormatThrough == kNoOldFormat) return std::nullopt;
  return version <= rule->oldFormatThrough;
}

const ConversionRule* FindConversion(Conversion code) {
  const auto* found = std::lower_bound(
      std::begin(kRules), std::end(kRules), code, [](const ConversionRule& rule, Conversion c) {
        return static_cast<int32_t>(rule.code) < static_cast<int32_t>(c);
      });
  if (found == std::end(kRules) || found->code != code) return nullptr;
  return found;
}

double Round(double x, int decimals) {
  const double p = std::pow(10.0, decimals);
  const double y = x * p;
  const double c = std::ceil(y);
  // Adding 0.0 turns a negative zero into zero: nothing is shown to a user as "-0.0".
  return (c - y <= 0.5 ? c / p : std::floor(y) / p) + 0.0;
}

int32_t RoundToInt(double x) { return ToInt(x, RoundHalfUp); }

int32_t TruncToInt(double x) { return ToInt(x, std::trunc); }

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

}  // namespace tamrix
