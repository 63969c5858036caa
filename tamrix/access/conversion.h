// The conversion codes a variable's definition names, and for each code one rule: how a raw
// register value becomes the value a user works with, how such a value becomes raw again, how many
// decimals it keeps, what the rule needs to know besides the raw value, and how the variable's
// registers make up its value. A new conversion is one row of the table.
#pragma once

#include <cstdint>
#include <optional>

namespace tamrix {

enum class Conversion : int32_t {
  kRaw = 0,                     // the register's value as it is
  kChoice = 1,                  // an enumerated choice; also a current limit on old logic
  kModel = 2,                   // the drive model number
  kAuxFBType = 3,               // composed of the five auxiliary-feedback selection bits
  kCommand = 11,                // rpm in velocity units, A in torque units
  kCommutationOffset = 12,      // degrees
  kCurrentCommand = 13,         // A, one decimal
  kDeadBand = 14,               // microseconds, down from the field's top
  kPwmFrequency = 15,           // kHz
  kVelocity = 16,               // rpm
  kLogicVersion = 17,
  kBusVoltageLimit = 18,        // V, scaled by the model's voltage
  kFeedForward = 19,            // %
  kPosition = 20,
  kI2TTrip = 21,                // A rms
  kCurrentFeedback = 22,        // A, three decimals
  kCount = 24,
  kCurrentLoopGain = 25,        // mantissa and exponent, three-bit mantissa
  kVelocityIntegral = 26,       // Hz, format following the logic version
  kVelocityGain = 27,           // A/rad/s, format following the logic version
  kFilterFrequency = 28,        // Hz, format following the logic version
  kI2TFilter = 29,              // Hz, format following the logic version (old below 2)
  kCurrentFilter = 30,          // Hz
  kPositionGain = 31,           // Hz
  kCommandFilter = 32,          // Hz, format following the logic version
  kText = 33,                   // a text variable's placeholder value
  kGearOut = 34,
  kBusVoltage = 42,             // V
  kCurrentLimitMinus = 43,      // %, the byte's scale runs downward and 0 stands for 256
  kCurrentLimitPlus = 44,       // %
  kHeatSinkTrip = 51,           // degrees C
  kCurrentOffset = 52,          // mA
  kMotorThermistor = 53,        // ohm
  kHeatSinkTemperature = 54,    // degrees C, a signed byte
  kFaultRecord = 99,
  kHallInputs = 241,            // the three low bits
  kGearIn = 242,
  kAuxDivisor = 243,
  kAuxCommutationAngle = 244,   // degrees
  kPulseCount = 245,
  kUnsignedCount = 246,         // four bytes read as unsigned
  kEnDatClocks = 247,           // four bytes read as unsigned
  kPositionErrorLimit = 248,    // revolutions
  kCommandGain = 601,           // a second view of the PWM pair
  kCommandOffset = 602,         // a second view of the PWM pair
  kPwmMinus = 603,              // one register of the PWM pair, in command units
  kPwmPlus = 604,
  kExtFaults = 701,             // composed of the two external fault registers
  kHeatSinkOverTemperature = 751,  // the heat-sink trip's register, read as a reading
  kBiquadCoefficient = 752,     // a biquad filter coefficient, reached indirectly
};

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

// The rule of a code; null for a code no variable uses.
const ConversionRule* FindConversion(int32_t code);

// Whether logic `version` keeps a value of `code` in the narrower format; none for a code whose
// format is the same in every logic generation.
std::optional<bool> OldFormat(int32_t code, int32_t version);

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
