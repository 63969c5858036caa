// For each conversion a variable's definition names one rule: how a raw
// register value becomes the value a user works with, how such a value becomes raw again, how many
// decimals it keeps, what the rule needs to know besides the raw value, and how the variable's
// registers make up its value. A new conversion is one row of the table.
#pragma once

#include <cstdint>
#include <optional>

#include "tamrix/catalogue/conversion_code.h"

namespace tamrix {

// How a variable's registers make up its value.
enum class Shape {
  kRegister,      // one register, its raw value as the value
  kModel,         // offline, the node's stored model; live, the register
  kAuxFBType,     // five selection bits
  kScaled,        // one register through the rule's formulas
  kPwmRegister,   // scaled, but a live write rewrites the pair
  kCommandPair,   // the command gain or offset over the PWM pair and the command source
  kExtFaults,     // live only: the two external fault registers
  kHeatSinkTrip,  // live only: HstSet's register through the heat-sink trip's formula
};

// What a rule needs to know besides the raw value.
struct ScaleInputs {
  double peakCurrent = 0.0;   // of the drive model
  double voltageScale = 1.0;  // of the drive model
  int32_t unitMode = 0;
  int32_t logicVersion = 0;   // the node's, where the rule follows it
  bool oldFormat = false;     // the node's logic keeps the value in the rule's narrower format
  int deadBandWidth = 0;      // DeadBand's field width, where the rule follows it
};

// What the caller has to find out before the rule can run.
enum Needs : uint8_t { kNeedsNothing = 0, kNeedsLogicVersion = 1, kNeedsDeadBandWidth = 2 };

inline constexpr int kUnrounded = -1;
// The format is the same in every logic generation.
inline constexpr int32_t kNoOldFormat = -1;

// Velocity counts per rpm, the counts of the model's peak current, and the velocity register's
// full scale (2^30).
inline constexpr double kVelocityPerCount = 0.5588;
inline constexpr double kCurrentCounts = 19336.0;
inline constexpr double kTwoTo30 = 1073741824.0;

struct ConversionRule {
  Conversion code;
  Shape shape;
  uint8_t needs;
  // The value of a raw number; none when the unit mode has no formula. Null: no formula at all.
  std::optional<double> (*toValue)(const ScaleInputs& in, int32_t raw);
  // The raw number of a value; none when the unit mode has no formula. Null: not writable.
  std::optional<int32_t> (*toRaw)(const ScaleInputs& in, double value);
  int decimals;           // kUnrounded: the value as computed
  int oldLogicDecimals;   // the same, for the narrower format
  // Logic versions up to this one keep the value in a narrower format (gains and filters).
  int32_t oldFormatThrough = kNoOldFormat;
};

// Peak current and voltage scale of a drive model.
struct ModelScale {
  double peakCurrent;
  double voltageScale;
};
std::optional<ModelScale> ScaleOfModel(int32_t model);

// The rule of a conversion; null for a code no variable uses.
const ConversionRule* FindConversion(Conversion code);

// Whether logic `version` keeps a value of `code` in the narrower format; none for a code whose
// format is the same in every logic generation.
std::optional<bool> OldFormat(Conversion code, int32_t version);

// Rounds to `decimals` decimals, halves toward plus infinity.
double Round(double x, int decimals);
// Round(x, 0) as an integer; a non-finite or out-of-range number gives the most negative integer,
// which no register's range admits.
int32_t RoundToInt(double x);
// Truncation toward zero with the same treatment of numbers an integer cannot hold.
int32_t TruncToInt(double x);

// 2^E * (1 + m / 2^a) from a raw value with an a-bit mantissa, in one of the six formats.
double DecodeMantExp(int a, int32_t raw, int format);
// The raw value of the representable number nearest to x (halfway cases to the lower mantissa,
// or up to the next power of two); 4^a + 1000 for a number outside the format's span.
int32_t EncodeMantExp(int a, double x, int format);

}  // namespace tamrix
