// The conversions a variable's definition can name: how its raw register value becomes the value a
// user works with. The catalogue names them; the access layer holds their formulas. The numbers
// are the codes callers see as a variable's data type.
#pragma once

#include <cstdint>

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

}  // namespace tamrix
