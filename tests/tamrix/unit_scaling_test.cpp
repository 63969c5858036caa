// Unit scaling: rounding, the exponent-and-mantissa formats of the gains and filters, the model
// scales, every conversion code in both directions (model, unit mode, logic version and DeadBand
// layout taken into account) and the composed variables AuxFBType, CmdGain/CmdOffset and
// ExtFaults. Every expected number below was worked out by hand from the conversion rules, not
// taken from the code.
#include "tamrix/access/unit_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/simulated_drive.h"
#include "tamrix/access/register_map.h"
#include "tamrix/catalogue/drive_configuration.h"

namespace {

using testing_support::SimulatedDriveTest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kNoRaw = std::numeric_limits<int32_t>::min();

// Model numbers as the drive's Model register holds them.
constexpr int32_t kA = 30;  // M7Q-A, 4.5 A peak
constexpr int32_t kB = 31;  // M7Q-B, 9 A peak
constexpr int32_t kC = 28;  // M7Q-C, 18 A peak
constexpr int32_t kD = 15;  // M7Q-D, 18 A peak, 90 Vdc (voltage scale 0.25)
constexpr int32_t kE = 14;  // M7Q-E, 9 A peak, 90 Vdc
constexpr int32_t kF = 29;  // M7Q-F, 30 A peak
constexpr int32_t kG = 27;  // M7Q-G, 48 A peak
constexpr int32_t kH = 26;  // M7Q-H, 96 A peak
constexpr int32_t kNoSuchModel = 16;

// Statuses.
constexpr int32_t kOk = 1;
constexpr int32_t kWrongModel = 9;
constexpr int32_t kWrongType = 21;
constexpr int32_t kWrongMode = 22;
constexpr int32_t kNotWritable = 99;

// An infinite expectation compares exactly, a finite one to within a few units in the last place
// (the conversions end in a rounding to a few decimals).
void ExpectValue(double expected, double actual) {
  if (std::isinf(expected)) {
    EXPECT_EQ(actual, expected);
  } else {
    EXPECT_DOUBLE_EQ(actual, expected);
  }
}

// ---- Rounding ---------------------------------------------------------------------------------

TEST(UnitScalingRound, RoundsToDecimalsWithHalvesTowardPlusInfinity) {
  struct Case {
    double x;
    int decimals;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 3.0},
      {-2.5, 0, -2.0},  // halves go up, also below zero
      {-2.6, 0, -3.0},
      {-2.4, 0, -2.0},
      {1.0049, 2, 1.0},
      {1.0049, 3, 1.005},
      {0.125, 2, 0.13},
      {-0.125, 2, -0.12},
      {12.345, 1, 12.3},
      {1.45, 1, 1.5},     // 1.45 x 10 is exactly 14.5 in doubles
      {2.675, 2, 2.68},   // 2.675 x 100 comes out as exactly 267.5
      {1.005, 2, 1.0},    // 1.005 x 100 is 100.49999999999999: not a half
      {0.285, 2, 0.28},   // 28.499999999999996
      // 1 - 0.49999999999999994 is 0.5 in doubles, so the ceiling is taken.
      {0.49999999999999994, 0, 1.0},
      {10804.95679999, 4, 10804.9568},
      {-0.0001, 2, 0.0},
      {7.0, 3, 7.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Round(" << c.x << ", " << c.decimals << ")");
    EXPECT_DOUBLE_EQ(tamrix::Round(c.x, c.decimals), c.expected);
  }
}

TEST(UnitScalingRound, RoundToIntGivesTheMostNegativeIntegerForWhatNoIntegerHolds) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {2.5, 3},
      {-2.5, -2},
      {-2.6, -3},
      {-0.4, 0},
      {0.49999999999999994, 1},
      {-75.5, -75},
      {1023.5, 1024},
      {2147483647.0, 2147483647},
      {2147483647.4, 2147483647},
      {2147483647.5, kNoRaw},  // rounds to 2^31
      {3e9, kNoRaw},
      {-3e9, kNoRaw},
      {kNaN, kNoRaw},
      {kInf, kNoRaw},
      {-kInf, kNoRaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "RoundToInt(" << c.x << ")");
    EXPECT_EQ(tamrix::RoundToInt(c.x), c.expected);
  }
}

TEST(UnitScalingRound, TruncToIntCutsTowardZero) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {3.7, 3},           {-3.7, -3},         {0.9999, 0},    {-0.9999, 0},
      {2147483647.9, 2147483647},             {3e9, kNoRaw},  {kNaN, kNoRaw},
      {kInf, kNoRaw},     {-kInf, kNoRaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "TruncToInt(" << c.x << ")");
    EXPECT_EQ(tamrix::TruncToInt(c.x), c.expected);
  }
}

// ---- Exponent-and-mantissa formats ------------------------------------------------------------

TEST(UnitScalingMantExp, DecodesEachOfTheSixFormats) {
  struct Case {
    int a;
    int32_t raw;
    int format;
    double expected;
  };
  const Case cases[] = {
      // Format 0, KIP's three-bit mantissa: 19 is exponent 2, mantissa 3.
      {3, 0, 0, 1.0},
      {3, 7, 0, 1.875},
      {3, 19, 0, 5.5},
      {3, 63, 0, 240.0},
      {3, 64, 0, 1.0},  // exponent code 8 wraps to 0
      // Format 1: exponent code 7 means 2^10.
      {4, 101, 1, 84.0},
      {4, 111, 1, 124.0},
      {4, 112, 1, 1024.0},
      {4, 127, 1, 1984.0},
      {4, 128, 1, 1.0},
      {4, 240, 1, 1024.0},  // code 15 mod 8 is 7 again
      // Format 2: plain exponent 0-7.
      {4, 17, 2, 2.125},
      {4, 112, 2, 128.0},
      {4, 127, 2, 248.0},
      {4, 128, 2, 1.0},
      // Format 3: as format 1 with the mantissa's lowest bit dropped.
      {4, 37, 3, 5.0},
      {4, 113, 3, 1024.0},
      {4, 115, 3, 1152.0},
      {4, 127, 3, 1920.0},
      // Format 4: four-bit exponent.
      {4, 112, 4, 128.0},
      {4, 240, 4, 32768.0},
      {4, 255, 4, 63488.0},
      {4, 256, 4, 1.0},
      // Format 5: format 4 with the lowest mantissa bit dropped.
      {4, 0, 5, 1.0},
      {4, 33, 5, 4.0},
      {4, 115, 5, 144.0},
      {4, 255, 5, 61440.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " raw " << c.raw << " format " << c.format);
    EXPECT_DOUBLE_EQ(tamrix::DecodeMantExp(c.a, c.raw, c.format), c.expected);
  }
}

TEST(UnitScalingMantExp, EncodesToTheNearestRepresentableNumber) {
  struct Case {
    int a;
    double x;
    int format;
    int32_t expected;
  };
  const Case cases[] = {
      // Format 0, a = 3: numbers 1 to 2^7 x 1.875 = 240.
      {3, 1.0, 0, 0},
      {3, 5.5, 0, 19},
      {3, 5.75, 0, 19},    // halfway between mantissas 3 and 4: the lower one
      {3, 5.7501, 0, 20},
      {3, 1.875, 0, 7},    // the largest number of exponent 0
      {3, 1.9375, 0, 8},   // halfway between it and 2: up to the power of two
      {3, 240.0, 0, 63},
      {3, 240.001, 0, 1064},  // above the span: 4^3 + 1000
      {3, 0.999, 0, 1064},    // below 1
      // Format 2, a = 4: numbers 1 to 2^7 x 1.9375 = 248.
      {4, 1.0, 2, 0},
      {4, 1.03125, 2, 0},  // halfway between mantissas 0 and 1
      {4, 1.0313, 2, 1},
      {4, 1.9375, 2, 15},
      {4, 1.9687, 2, 15},
      {4, 1.96875, 2, 16},  // halfway between 1.9375 and 2
      {4, 248.0, 2, 127},
      {4, 248.001, 2, 1256},
      {4, 252.0, 2, 1256},
      {4, 300.0, 2, 1256},
      {4, 0.99, 2, 1256},
      // Format 4: mantissas only up to 14, numbers up to 2^15 x 1.875 = 61440.
      {4, 1.9, 4, 14},
      {4, 1.90625, 4, 16},  // halfway between 1.875 and 2
      {4, 1.9375, 4, 16},   // mantissa 15 is not offered
      {4, 32768.0, 4, 240},
      {4, 61440.0, 4, 254},
      {4, 61441.0, 4, 1256},
      {4, 63488.0, 4, 1256},
      {4, 0.5, 4, 1256},
      // Format 0 with a = 4 (the new logic's gains are written this way): mantissa up to 15 and
      // exponent up to 15.
      {4, 1.9375, 0, 15},
      {4, 63488.0, 0, 255},
      {4, 63489.0, 0, 1256},
      // Format 1: exponents 0-6 and 10, numbers up to 2^10 x 1.9375 = 1984. Between 124 (the
      // largest with exponent 6) and 1024 the threshold is (1024 + 124) / 2 = 574.
      {4, 1.5, 1, 8},
      {4, 124.0, 1, 111},
      {4, 125.9, 1, 111},
      {4, 126.0, 1, 111},
      {4, 200.0, 1, 111},
      {4, 573.99, 1, 111},
      {4, 574.0, 1, 112},  // exponent 10 is stored as code 7
      {4, 1000.0, 1, 112},
      {4, 1056.0, 1, 112},  // halfway between 1024 and 1088
      {4, 1056.1, 1, 113},
      {4, 1984.0, 1, 127},
      {4, 1984.5, 1, 1256},
      {4, 0.9, 1, 1256},
      // Format 3: format 1 with the mantissa brought down to an even number.
      {4, 1.0625, 3, 0},
      {4, 1.07, 3, 0},
      {4, 1.125, 3, 2},
      {4, 1.1875, 3, 2},
      {4, 200.0, 3, 110},
      {4, 600.0, 3, 112},
      {4, 1056.0, 3, 112},
      {4, 1120.1, 3, 114},
      {4, 1152.0, 3, 114},
      {4, 1984.0, 3, 126},
      {4, 1985.0, 3, 1256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " x " << c.x << " format " << c.format);
    EXPECT_EQ(tamrix::EncodeMantExp(c.a, c.x, c.format), c.expected);
  }
}

// Every number a format can hold encodes to its own raw value and decodes back to itself.
TEST(UnitScalingMantExp, RepresentableNumbersRoundTrip) {
  struct Format {
    int a;
    int format;
    std::vector<int> exponentCodes;  // stored code, its exponent
    std::vector<int> exponents;
    int largestMantissa;
    bool evenMantissas;
    int decodeFormat;  // -1: only the encoding is checked
  };
  const Format formats[] = {
      {3, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 7, false, 0},
      {4, 1, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 10}, 15, false, 1},
      {4, 2, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 15, false, 2},
      {4, 3, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 10}, 15, true, 3},
      {4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 14, false, 4},
      // The new CmdF0: written in format 4, read in format 5, so only even mantissas survive.
      {4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 14, true, 5},
      // Format 0 decodes only three exponent bits; with a = 4 it is only written.
      {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 15, false, -1},
  };
  for (const Format& f : formats) {
    const int p = 1 << f.a;
    for (size_t i = 0; i < f.exponents.size(); ++i) {
      for (int m = 0; m <= f.largestMantissa; m += f.evenMantissas ? 2 : 1) {
        const double x = std::ldexp(1.0 + static_cast<double>(m) / p, f.exponents[i]);
        const int32_t raw = f.exponentCodes[i] * p + m;
        SCOPED_TRACE(testing::Message() << "a " << f.a << " format " << f.format << " x " << x);
        EXPECT_EQ(tamrix::EncodeMantExp(f.a, x, f.format), raw);
        if (f.decodeFormat >= 0) {
          EXPECT_DOUBLE_EQ(tamrix::DecodeMantExp(f.a, raw, f.decodeFormat), x);
        }
      }
    }
  }
}

// ---- Models -----------------------------------------------------------------------------------

TEST(UnitScalingModel, PeakCurrentAndVoltageScaleOfEveryModel) {
  struct Case {
    int32_t model;
    double peakCurrent;
    double voltageScale;
  };
  const Case cases[] = {
      {kA, 4.5, 1.0},  {kB, 9.0, 1.0},   {kC, 18.0, 1.0}, {kD, 18.0, 0.25},
      {kE, 9.0, 0.25}, {kF, 30.0, 1.0},  {kG, 48.0, 1.0}, {kH, 96.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model);
    const auto scale = tamrix::ScaleOfModel(c.model);
    ASSERT_TRUE(scale.has_value());
    EXPECT_DOUBLE_EQ(scale->peakCurrent, c.peakCurrent);
    EXPECT_DOUBLE_EQ(scale->voltageScale, c.voltageScale);
  }
  for (int32_t model : {kNoSuchModel, 0, -1, 32, 99}) {
    EXPECT_FALSE(tamrix::ScaleOfModel(model).has_value()) << "model " << model;
  }
}

// ---- Conversions by code ----------------------------------------------------------------------

class UnitScalingTest : public SimulatedDriveTest {
 protected:
  // An offline node with a logic version of its own; no link is needed for it.
  static constexpr int kOfflineNode = 1;

  tamrix::UnitScaling Scaling() { return tamrix::UnitScaling(registers(), configuration()); }
  int DeadBandWidth() { return registers().LayoutNow("DeadBand")->bitWidth; }
};

// The codes whose result does not depend on the logic version or the DeadBand layout. The unit
// mode only matters for codes 11, 603 and 604; elsewhere a mode 2 row shows that it is ignored.
TEST_F(UnitScalingTest, RawToEngForEveryCode) {
  struct Case {
    int32_t code;
    int32_t unitMode;
    int32_t model;
    int32_t raw;
    int32_t status;
    double value;
  };
  const Case cases[] = {
      // Command: rpm counts of 0.5588 in velocity, 19336 counts for the peak current in torque.
      {11, 0, kB, 19336, kOk, 9.0},
      {11, 1, kB, 19336, kOk, 10804.9568},
      {11, 2, kB, 19336, kWrongMode, 0.0},
      {11, 3, kB, 19336, kWrongMode, 0.0},
      {11, 0, kD, 19336, kOk, 18.0},
      {11, 0, kB, -1000, kOk, -0.4655},
      {11, 0, kD, -1000, kOk, -0.9309},
      {11, 1, kD, -1000, kOk, -558.8},
      // CommOff: 2047 counts for 180 degrees.
      {12, 0, kB, 1024, kOk, 90.0},
      {12, 1, kB, 2047, kOk, 180.0},
      {12, 2, kD, -512, kOk, -45.0},
      // IdCmd: 604.25 counts for the peak current.
      {13, 0, kB, 604, kOk, 9.0},
      {13, 0, kD, 100, kOk, 3.0},
      // PWMFreq in kHz; raw 32 divides by zero and is left to give infinity.
      {15, 0, kB, 17, kOk, 10.42},
      {15, 0, kB, 0, kOk, 4.88},
      {15, 0, kB, 31, kOk, 156.25},
      {15, 0, kB, 32, kOk, kInf},
      // Velocity in rpm.
      {16, 0, kB, 1000, kOk, 558.79},
      {16, 1, kD, -123456, kOk, -68986.42},
      // LogicVer is the raw value.
      {17, 0, kB, 4, kOk, 4.0},
      {17, 2, kD, 15, kOk, 15.0},
      // Bus voltage thresholds; the 90 Vdc models read a quarter.
      {18, 0, kB, -274, kOk, 407.0},
      {18, 0, kD, -274, kOk, 101.8},
      {18, 1, kA, -245, kOk, 363.9},
      // KVFF in percent of 128.
      {19, 0, kB, 64, kOk, 50.0},
      {19, 0, kB, 1, kOk, 0.78},
      {19, 0, kB, -3, kOk, -2.34},
      // PosFB in 1/256.
      {20, 0, kB, 256, kOk, 1.0},
      {20, 0, kB, 1, kOk, 0.0},
      {20, 0, kB, -384, kOk, -1.5},
      {20, 0, kB, 3, kOk, 0.01},
      // I2TTrip.
      {21, 0, kB, 179, kOk, 9.0},
      {21, 0, kB, 45, kOk, 4.51},
      {21, 0, kD, 45, kOk, 9.03},
      // IFB, read only.
      {22, 0, kB, 302, kOk, 4.498},
      {22, 0, kD, 302, kOk, 8.996},
      {22, 0, kB, -604, kOk, -8.996},
      {24, 0, kB, 12345, kOk, 12345.0},
      {24, 2, kB, -7, kOk, -7.0},
      // KIP: 19 is 2^2 x 1.375; x k x 79.226 / Ipk.
      {25, 0, kB, 19, kOk, 48.4159},
      {25, 0, kE, 19, kOk, 12.104},
      {25, 0, kD, 19, kOk, 6.052},
      {25, 0, kB, 0, kOk, 8.8029},
      {25, 0, kB, 63, kOk, 2112.6933},
      {25, 0, kH, 63, kOk, 198.065},
      // ITF0 and KPP, format 2 whatever the logic.
      {30, 0, kB, 112, kOk, 0.3789},
      {30, 0, kB, 0, kOk, 0.003},
      {30, 0, kB, 127, kOk, 0.7341},
      {30, 0, kB, 17, kOk, 0.0063},
      {31, 0, kB, 112, kOk, 48.58},
      {31, 0, kB, 0, kOk, 0.38},
      {31, 0, kB, 127, kOk, 94.12},
      {31, 0, kB, 17, kOk, 0.81},
      {33, 0, kB, 123456, kOk, 123456.0},
      {34, 0, kB, -40, kOk, -40.0},
      // VBus.
      {42, 0, kB, 274, kOk, 407.03},
      {42, 0, kD, 274, kOk, 101.76},
      // ILmtMinus runs downward from 256; 0 is 0 and nothing reads above 100.
      {43, 0, kB, 105, kOk, 100.0},
      {43, 0, kB, 0, kOk, 0.0},
      {43, 0, kB, 100, kOk, 100.0},
      {43, 0, kB, 1, kOk, 100.0},
      {43, 0, kB, 106, kOk, 99.0},
      {43, 0, kB, 181, kOk, 50.0},
      {43, 0, kB, 255, kOk, 1.0},
      // ILmtPlus has no ceiling of its own.
      {44, 0, kB, 151, kOk, 100.0},
      {44, 0, kB, 75, kOk, 50.0},
      {44, 0, kB, 0, kOk, 0.0},
      {44, 0, kB, 255, kOk, 169.0},
      // HstSet.
      {51, 0, kB, -100, kOk, 97.8},
      {51, 0, kB, 0, kOk, -50.0},
      {51, 0, kB, -75, kOk, 60.8},
      // Current sensor offsets.
      {52, 0, kB, 10, kOk, 91.0},
      {52, 0, kD, 10, kOk, 182.1},
      {52, 0, kB, -7, kOk, -63.7},
      // Motor temperature: 6810 / (128 / r - 1) in real division, so raw 100 reads 24321.4 and
      // not the infinity an integer 128 / 100 would give. Raw 0 makes 128 / r infinite (reading
      // 0), raw 128 makes the divisor zero (reading infinity).
      {53, 0, kB, 64, kOk, 6810.0},
      {53, 0, kB, 100, kOk, 24321.4},
      {53, 0, kB, 32, kOk, 2270.0},
      {53, 0, kB, 1, kOk, 53.6},
      {53, 0, kB, 0, kOk, 0.0},
      {53, 0, kB, 128, kOk, kInf},
      // HSTemp: the byte is signed.
      {54, 0, kB, 100, kOk, 97.8},
      {54, 0, kB, 127, kOk, 137.6},
      {54, 0, kB, 128, kOk, -239.1},
      {54, 0, kB, 200, kOk, -132.7},
      {99, 0, kB, -5, kOk, -5.0},
      {99, 0, kB, 70000, kOk, 70000.0},
      // HallInp: the three hall bits.
      {241, 0, kB, 13, kOk, 5.0},
      {241, 0, kB, -1, kOk, 7.0},
      {242, 0, kB, 1000, kOk, 1000.0},
      {243, 0, kB, -20, kOk, -20.0},
      {245, 0, kB, 4096, kOk, 4096.0},
      // AuxFBComAng in degrees, whole degrees shown.
      {244, 0, kB, 1024, kOk, 90.0},
      {244, 0, kB, 100, kOk, 9.0},
      {244, 0, kB, -1024, kOk, -90.0},
      // The 32-bit counters read unsigned.
      {246, 0, kB, -1, kOk, 4294967295.0},
      {246, 0, kB, 5, kOk, 5.0},
      {247, 0, kB, -2, kOk, 4294967294.0},
      {247, 0, kB, 2048, kOk, 2048.0},
      // PosErrorMax: whole thousandths, cut (not rounded) from r / 0.256.
      {248, 0, kB, 32768, kOk, 128.0},
      {248, 0, kB, 1, kOk, 0.003},
      {248, 0, kB, 100, kOk, 0.39},
      {248, 0, kB, 255, kOk, 0.996},
      {248, 0, kB, 0, kOk, 0.0},
      // PWMMinus and PWMPlus: 2.234 rpm a count, or 4834 counts for the peak current.
      {603, 0, kB, 4834, kOk, 9.0},
      {603, 0, kD, 4834, kOk, 18.0},
      {603, 1, kB, 100, kOk, 223.4},
      {603, 2, kB, 100, kWrongMode, 0.0},
      {604, 0, kB, -2417, kOk, -4.5},
      {604, 1, kD, 1000, kOk, 2234.0},
      {604, 2, kD, 1000, kWrongMode, 0.0},
      // Biquad coefficients as they are.
      {752, 0, kB, -1234, kOk, -1234.0},
      {752, 2, kB, 852, kOk, 852.0},
      // Codes without a conversion.
      {23, 0, kB, 5, kWrongType, 0.0},
      {40, 0, kB, 5, kWrongType, 0.0},
      {55, 0, kB, 5, kWrongType, 0.0},
      {100, 0, kB, 5, kWrongType, 0.0},
      {605, 0, kB, 5, kWrongType, 0.0},
      {9999, 0, kB, 5, kWrongType, 0.0},
  };
  configuration().Node(kOfflineNode).logicVersion = 4;
  tamrix::UnitScaling scaling = Scaling();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " mode " << c.unitMode << " model "
                                    << c.model << " raw " << c.raw);
    double value = kNaN;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(c.code), c.unitMode, c.model, c.raw, kOfflineNode, value), c.status);
    if (c.status == kOk) ExpectValue(c.value, value);
  }
}

TEST_F(UnitScalingTest, EngToRawForEveryCode) {
  struct Case {
    int32_t code;
    int32_t unitMode;
    int32_t model;
    double value;
    int32_t status;
    int32_t raw;
  };
  const Case cases[] = {
      {11, 1, kB, 1000.0, kOk, 1790},
      {11, 1, kB, -10804.9568, kOk, -19336},
      {11, 0, kB, 4.5, kOk, 9668},
      {11, 0, kD, 4.5, kOk, 4834},
      {11, 0, kB, -2.25, kOk, -4834},
      {11, 2, kB, 1.0, kWrongMode, 0},
      {11, -1, kB, 1.0, kWrongMode, 0},
      // 90 x 2047 / 180 is exactly 1023.5: up for plus, toward zero for minus.
      {12, 0, kB, 90.0, kOk, 1024},
      {12, 0, kB, -90.0, kOk, -1023},
      {12, 2, kB, 45.0, kOk, 512},
      {13, 0, kB, 4.5, kOk, 302},
      {13, 0, kD, 4.5, kOk, 151},
      // PWMFreq: 0 kHz divides by zero, which no integer holds.
      {15, 0, kB, 10.42, kOk, 17},
      {15, 0, kB, 4.88, kOk, 0},
      {15, 0, kB, 156.25, kOk, 31},
      {15, 0, kB, 0.0, kOk, kNoRaw},
      {16, 0, kB, 1000.0, kOk, 1790},
      {16, 1, kB, -68.99, kOk, -123},
      // LogicVer: the magnitude, cut to a whole number.
      {17, 0, kB, -3.7, kOk, 3},
      {17, 0, kB, 15.99, kOk, 15},
      {17, 1, kD, 4.0, kOk, 4},
      {18, 0, kB, 407.0, kOk, -274},
      {18, 0, kD, 101.8, kOk, -274},
      {19, 0, kB, 50.0, kOk, 64},
      {19, 0, kB, 0.78, kOk, 1},
      {19, 0, kB, -2.34, kOk, -3},
      {20, 0, kB, 1.5, kOk, 384},
      {20, 0, kB, -0.01, kOk, -3},
      {21, 0, kB, 4.5, kOk, 45},
      {21, 0, kD, 9.0, kOk, 45},
      {21, 0, kB, 9.0, kOk, 179},
      {22, 0, kB, 1.0, kNotWritable, 0},
      {24, 0, kB, 12.5, kOk, 13},
      {24, 0, kB, -12.5, kOk, -12},
      // KIP: the factor 79.226 x k / Ipk taken out, rounded to 4 decimals, then encoded.
      {25, 0, kB, 48.4159, kOk, 19},
      {25, 0, kE, 12.104, kOk, 19},
      {25, 0, kD, 6.052, kOk, 19},
      {25, 0, kB, 8.8029, kOk, 0},
      {25, 0, kB, 8.8, kOk, 1064},  // 0.9997 is below 1
      {25, 0, kB, 0.0, kOk, 1064},
      {25, 0, kB, 3000.0, kOk, 1064},
      {25, 0, kB, 2112.69, kOk, 63},
      {30, 0, kB, 0.37888, kOk, 112},
      {30, 0, kB, 0.00296, kOk, 0},
      {30, 0, kB, 0.002, kOk, 1256},
      // The shown value of the largest ITF0 (0.73408) and KPP (94.116) lies above the span once
      // divided back (248.0068 and 248.011), so it does not write.
      {30, 0, kB, 0.7341, kOk, 1256},
      {31, 0, kB, 48.58, kOk, 112},
      {31, 0, kB, 0.38, kOk, 0},
      {31, 0, kB, 10.0, kOk, 74},
      {31, 0, kB, 94.12, kOk, 1256},
      {33, 0, kB, 1.0, kNotWritable, 0},
      {34, 0, kB, 7.5, kOk, 8},
      {42, 0, kB, 300.0, kNotWritable, 0},
      // ILmtMinus: -1.51 x 50 = -75.5 rounds to -75, kept as its low byte 181.
      {43, 0, kB, 50.0, kOk, 181},
      {43, 0, kB, 0.0, kOk, 0},
      {43, 0, kB, 0.3, kOk, 0},
      {43, 0, kB, 100.0, kOk, 105},
      {43, 0, kB, 1.0, kOk, 254},
      {44, 0, kB, 50.0, kOk, 76},
      {44, 0, kB, 100.0, kOk, 151},
      {44, 0, kB, 0.0, kOk, 0},
      {51, 0, kB, 97.8, kOk, -100},
      {51, 0, kB, 25.0, kOk, -51},
      {51, 0, kB, -50.0, kOk, 0},
      {52, 0, kB, 91.0, kOk, 10},
      {52, 0, kD, 182.1, kOk, 10},
      {52, 0, kB, -63.7, kOk, -7},
      {53, 0, kB, 6810.0, kOk, 64},
      {53, 0, kB, 24321.4, kOk, 100},
      {53, 0, kB, 2270.0, kOk, 32},
      {53, 0, kB, 53.6, kOk, 1},
      {53, 0, kB, 0.0, kOk, 0},  // 6810 / 0 is infinite, 128 / infinity is 0
      {54, 0, kB, 25.0, kNotWritable, 0},
      {99, 0, kB, 1.0, kNotWritable, 0},
      {241, 0, kB, 3.0, kNotWritable, 0},
      {242, 0, kB, 999.5, kOk, 1000},
      {243, 0, kB, -3.5, kOk, -3},
      {245, 0, kB, 4096.0, kOk, 4096},
      {246, 0, kB, 1000.0, kOk, 1000},
      {247, 0, kB, 2048.0, kOk, 2048},
      {244, 0, kB, 90.0, kOk, 1024},
      {244, 0, kB, 45.1, kOk, 513},
      {244, 0, kB, -90.0, kOk, -1024},
      // PosErrorMax goes through single precision: 0.392578124 becomes 0.392578125, whose 256
      // times is the half 100.5 (in double precision it would be 100.4999997 and give 100).
      {248, 0, kB, 128.0, kOk, 32768},
      {248, 0, kB, 0.39, kOk, 100},
      {248, 0, kB, 0.392578124, kOk, 101},
      {248, 0, kB, -2.5, kOk, -640},
      // The PWM pair is written as counts, whatever the units.
      {603, 0, kB, 12.5, kOk, 13},
      {603, 1, kD, -12.5, kOk, -12},
      {604, 0, kB, -4834.0, kOk, -4834},
      {604, 1, kB, 2417.4, kOk, 2417},
      {752, 0, kB, 852.5, kOk, 853},
      {752, 0, kB, -0.5, kOk, 0},
      {23, 0, kB, 5.0, kNotWritable, 0},
      {40, 0, kB, 5.0, kNotWritable, 0},
      {55, 0, kB, 5.0, kNotWritable, 0},
      {100, 0, kB, 5.0, kNotWritable, 0},
      {605, 0, kB, 5.0, kNotWritable, 0},
      {9999, 0, kB, 5.0, kNotWritable, 0},
  };
  configuration().Node(kOfflineNode).logicVersion = 4;
  tamrix::UnitScaling scaling = Scaling();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " mode " << c.unitMode << " model "
                                    << c.model << " value " << c.value);
    int32_t raw = -12345;
    ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(c.code), c.unitMode, c.model, c.value, kOfflineNode, raw), c.status);
    if (c.status == kOk) {
      EXPECT_EQ(raw, c.raw);
    }
  }
}

// The gain and filter codes in both logic generations, on offline nodes with a stored logic
// version. Versions up to 2 are old, except for I2TF0 (code 29), where only 0 and 1 are.
TEST_F(UnitScalingTest, GainAndFilterCodesFollowTheStoredLogicVersion) {
  struct ReadCase {
    int32_t code;
    int32_t logicVersion;
    int32_t model;
    int32_t raw;
    double value;
  };
  const ReadCase reads[] = {
      // KVI: a decoded 1 (raw 0, and raw 128 in the old three-bit exponent) reads 0.
      {26, 2, kB, 0, 0.0},
      {26, 3, kB, 0, 0.0},
      {26, 2, kB, 128, 0.0},
      {26, 4, kB, 128, 3.021},
      {26, 2, kB, 16, 0.19},
      {26, 3, kB, 16, 0.024},
      {26, 2, kB, 17, 0.202},
      {26, 3, kB, 17, 0.025},
      {26, 0, kB, 255, 23.56},
      {26, 5, kB, 255, 749.158},
      // KVP: Ipk x 0.000442 old, Ipk x 0.000221 new.
      {27, 0, kB, 0, 0.004},
      {27, 2, kB, 64, 0.064},
      {27, 3, kB, 64, 0.032},
      {27, 1, kB, 127, 0.987},
      {27, 4, kB, 255, 126.278},
      {27, 2, kD, 128, 0.008},
      {27, 3, kD, 128, 1.018},
      // ARF0/ARF1: raw 112 is 2^10 in the old format (code 7), 2^7 in the new.
      {28, 2, kB, 112, 24872.96},
      {28, 3, kB, 112, 194.304},
      {28, 1, kB, 0, 24.29},
      {28, 2, kB, 111, 3011.96},
      {28, 2, kB, 127, 48191.36},
      {28, 4, kB, 17, 3.22575},
      {28, 4, kB, 255, 96374.784},
      // I2TF0: logic 2 already reads the four-bit exponent.
      {29, 1, kB, 128, 2.316e-05},
      {29, 2, kB, 128, 0.00592896},
      {29, 1, kB, 112, 0.00296448},
      {29, 3, kB, 112, 0.00296448},
      {29, 0, kB, 255, 0.00574368},
      {29, 2, kB, 255, 1.47038208},
      // CmdF0: the mantissa's lowest bit is not used, so 114 and 115 read the same.
      {32, 2, kB, 114, 27982.08},
      {32, 2, kB, 115, 27982.08},
      {32, 3, kB, 115, 218.592},
      {32, 2, kB, 33, 97.16},
      {32, 4, kB, 33, 6.072},
      {32, 4, kB, 255, 93265.92},
  };
  struct WriteCase {
    int32_t code;
    int32_t logicVersion;
    int32_t model;
    double value;
    int32_t raw;
  };
  const WriteCase writes[] = {
      // KVI: from 0 up to the factor (0.095 old, 0.0118 new) the value is taken as the factor,
      // which writes raw 0. A negative value is not in that band and falls below the span.
      {26, 2, kB, 0.0, 0},
      {26, 3, kB, 0.0, 0},
      {26, 2, kB, 0.05, 0},
      {26, 3, kB, 0.005, 0},
      {26, 2, kB, 0.095, 0},
      {26, 3, kB, 0.0118, 0},
      {26, 2, kB, -0.01, 1256},
      {26, 3, kB, 0.05, 33},
      {26, 2, kB, 0.19, 16},
      {26, 3, kB, 0.0236, 16},
      {26, 2, kB, 0.201875, 17},
      {26, 3, kB, 0.025075, 17},
      {26, 2, kB, 23.56, 127},
      {26, 2, kB, 30.0, 1256},
      // The new KVI, KVP and ARF are written in the plain format with four-bit mantissa and
      // exponent (format 0, a = 4), so mantissa 15 and numbers up to 2^15 x 1.9375 are written.
      {26, 3, kB, 30.0, 180},
      {26, 3, kB, 0.0228625, 15},
      {26, 3, kB, 749.1584, 255},
      {27, 2, kB, 0.063648, 64},
      {27, 3, kB, 0.063648, 80},
      {27, 2, kB, 0.5, 111},
      {27, 3, kB, 0.5, 127},
      {27, 1, kB, 126.277632, 1256},
      {27, 4, kB, 126.277632, 255},
      {27, 3, kB, 0.001, 1256},
      {27, 2, kD, 1.018368, 112},
      {27, 3, kD, 1.018368, 128},
      // ARF old: 574 x 24.29 is the threshold between 124 and 1024.
      {28, 2, kB, 24872.96, 112},
      {28, 3, kB, 194.304, 112},
      {28, 2, kB, 13942.46, 112},
      {28, 2, kB, 13918.17, 111},
      {28, 2, kB, 3011.96, 111},
      {28, 4, kB, 3011.96, 175},
      {28, 2, kB, 48191.36, 127},
      {28, 2, kB, 48221.36, 1256},
      {28, 2, kB, 1.518, 1256},
      {28, 3, kB, 1.518, 0},
      {29, 1, kB, 0.00296448, 112},
      {29, 2, kB, 0.00296448, 112},
      {29, 1, kB, 0.00592896, 1256},
      {29, 2, kB, 0.00592896, 128},
      {29, 0, kB, 0.0001, 33},
      {29, 2, kB, 1.4704, 1256},
      // CmdF0: old format 3 keeps even mantissas only; new logic writes format 4 (mantissa up to
      // 14).
      {32, 2, kB, 27982.08, 114},
      {32, 2, kB, 26.72, 2},
      {32, 2, kB, 1.518, 1256},
      {32, 3, kB, 218.592, 114},
      {32, 3, kB, 1.67, 2},
      {32, 4, kB, 93265.92, 254},
      {32, 4, kB, 93006.72, 254},
  };
  // The versions go to nodes 1-6 in turn, so every offline node's own version is used.
  tamrix::UnitScaling scaling = Scaling();
  int node = 0;
  for (const ReadCase& c : reads) {
    node = node % 6 + 1;
    configuration().Node(node).logicVersion = c.logicVersion;
    SCOPED_TRACE(testing::Message() << "read code " << c.code << " logic " << c.logicVersion
                                    << " node " << node << " raw " << c.raw);
    double value = kNaN;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(c.code), 0, c.model, c.raw, node, value), kOk);
    ExpectValue(c.value, value);
  }
  for (const WriteCase& c : writes) {
    node = node % 6 + 1;
    configuration().Node(node).logicVersion = c.logicVersion;
    SCOPED_TRACE(testing::Message() << "write code " << c.code << " logic " << c.logicVersion
                                    << " node " << node << " value " << c.value);
    int32_t raw = -12345;
    ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(c.code), 0, c.model, c.value, node, raw), kOk);
    EXPECT_EQ(raw, c.raw);
  }
}

// Node 0 takes the logic version from the drive at each conversion, not from its stored slot.
TEST_F(UnitScalingTest, NodeZeroReadsTheDrivesLogicVersionEachTime) {
  OpenLink();
  struct Case {
    uint8_t driveVersion;
    int32_t code;
    int32_t raw;
    double value;
    double written;
    int32_t writtenRaw;
  };
  const Case cases[] = {
      {2, 28, 112, 24872.96, 3011.96, 111},
      {4, 28, 112, 194.304, 3011.96, 175},
      {2, 26, 128, 0.0, 0.201875, 17},
      {3, 26, 128, 3.021, 0.0228625, 15},
      {1, 29, 128, 2.316e-05, 0.00592896, 1256},
      {2, 29, 128, 0.00592896, 0.00592896, 128},
      {2, 32, 115, 27982.08, 27982.08, 114},
      {4, 32, 115, 218.592, 218.592, 114},
      {2, 27, 64, 0.064, 0.5, 111},
      {4, 27, 64, 0.032, 0.5, 127},
  };
  tamrix::UnitScaling scaling = Scaling();
  for (const Case& c : cases) {
    // The stored version says the opposite generation; only the drive's counts.
    configuration().Node(0).logicVersion = c.driveVersion <= 2 ? 4 : 0;
    standard.logic().SetVersion(c.driveVersion);
    SCOPED_TRACE(testing::Message() << "drive logic " << int{c.driveVersion} << " code " << c.code);
    double value = kNaN;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(c.code), 0, kB, c.raw, 0, value), kOk);
    ExpectValue(c.value, value);
    int32_t raw = -12345;
    ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(c.code), 0, kB, c.written, 0, raw), kOk);
    EXPECT_EQ(raw, c.writtenRaw);
  }
}

// Without a link the version cannot be read; reading then takes the old logic.
TEST_F(UnitScalingTest, NodeZeroReadsWithOldLogicWhenTheDriveDoesNotAnswer) {
  configuration().Node(0).logicVersion = 4;
  tamrix::UnitScaling scaling = Scaling();
  struct Case {
    int32_t code;
    int32_t raw;
    double value;
  };
  const Case cases[] = {
      {28, 112, 24872.96},
      {26, 128, 0.0},
      {32, 115, 27982.08},
      {29, 128, 2.316e-05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    double value = kNaN;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(c.code), 0, kB, c.raw, 0, value), kOk);
    ExpectValue(c.value, value);
  }
}

// DeadBand's width comes from window byte 511, read through the link at every conversion of its
// code, for the drive and for an offline node alike: 3-127 is the six-bit layout, anything else
// the five-bit one. The rows alternate so that a remembered layout would show.
TEST_F(UnitScalingTest, DeadBandFollowsTheWindowByteAtEveryConversion) {
  OpenLink();
  struct Case {
    uint8_t windowByte;
    int node;
    int width;
    int32_t raw;
    double value;
    double written;
    int32_t writtenRaw;
  };
  const Case cases[] = {
      {0, 0, 5, 9, 2.2, 2.2, 9},
      {3, 0, 6, 9, 5.4, 5.4, 9},
      {2, 0, 5, 0, 3.1, 0.0, 31},
      {127, 0, 6, 63, 0.0, 0.0, 63},
      {128, 3, 5, 31, 0.0, 3.1, 0},
      {50, 3, 6, 0, 6.3, 2.2, 41},
      {255, 5, 5, 9, 2.2, 1.0, 21},
      {4, 5, 6, 9, 5.4, 6.3, 0},
  };
  tamrix::UnitScaling scaling = Scaling();
  for (const Case& c : cases) {
    standard.window().SetByte(511, c.windowByte);
    SCOPED_TRACE(testing::Message() << "window byte " << int{c.windowByte} << " node " << c.node);
    double value = kNaN;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(14), 0, kB, c.raw, c.node, value), kOk);
    EXPECT_DOUBLE_EQ(value, c.value);
    EXPECT_EQ(DeadBandWidth(), c.width) << "the register's layout follows";
    // Flip the byte to the other layout's side before writing back, then restore it: the write
    // must read the byte again.
    standard.window().SetByte(511, c.width == 5 ? 10 : 0);
    int32_t raw = -12345;
    ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(14), 0, kB, c.raw, c.node, value), kOk);
    EXPECT_EQ(DeadBandWidth(), c.width == 5 ? 6 : 5);
    standard.window().SetByte(511, c.windowByte);
    ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(14), 1, kB, c.written, c.node, raw), kOk);
    EXPECT_EQ(raw, c.writtenRaw);
    EXPECT_EQ(DeadBandWidth(), c.width);
  }
}

// A failed window read counts as byte 0: the narrow layout, even if the wide one was set.
TEST_F(UnitScalingTest, DeadBandWithoutALinkIsNarrow) {
  standard.window().SetByte(511, 50);
  ASSERT_TRUE(registers().SetDeadBandLayout(tamrix::kDeadBandWide));
  tamrix::UnitScaling scaling = Scaling();
  double value = kNaN;
  ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(14), 0, kB, 9, 2, value), kOk);
  EXPECT_DOUBLE_EQ(value, 2.2);
  EXPECT_EQ(DeadBandWidth(), 5);
  ASSERT_TRUE(registers().SetDeadBandLayout(tamrix::kDeadBandWide));
  int32_t raw = -12345;
  ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(14), 0, kB, 0.0, 2, raw), kOk);
  EXPECT_EQ(raw, 31);
  EXPECT_EQ(DeadBandWidth(), 5);
}

// A model without scaling data fails every conversion, also those that never use the model.
TEST_F(UnitScalingTest, UnknownModelFailsEveryCode) {
  const int32_t codes[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27,
                           28, 29, 30, 31, 32, 33, 34, 42, 43, 44, 51, 52, 53, 54, 99, 241,
                           242, 243, 244, 245, 246, 247, 248, 603, 604, 752};
  tamrix::UnitScaling scaling = Scaling();
  for (int32_t model : {kNoSuchModel, 0, 32}) {
    for (int32_t code : codes) {
      SCOPED_TRACE(testing::Message() << "model " << model << " code " << code);
      double value = kNaN;
      EXPECT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(code), 0, model, 9, kOfflineNode, value), kWrongModel);
      int32_t raw = 0;
      EXPECT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(code), 0, model, 1.0, kOfflineNode, raw), kWrongModel);
    }
  }
}

// The linear codes: a value written and read back is off by at most half a raw step plus half
// of the last shown decimal.
TEST_F(UnitScalingTest, LinearCodesRoundTripWithinTheirResolution) {
  struct Case {
    int32_t code;
    int32_t unitMode;
    int32_t model;
    double step;   // engineering value of one raw count
    int decimals;  // of the reading
    double scale;  // a typical magnitude
  };
  const Case cases[] = {
      {11, 0, kB, 9.0 / 19336, 4, 3.0},
      {11, 0, kD, 18.0 / 19336, 4, 7.0},
      {11, 1, kB, 0.5588, 4, 1000.0},
      {12, 0, kB, 180.0 / 2047, 1, 50.0},
      {13, 0, kB, 9.0 / 604.25, 1, 2.0},
      {13, 0, kH, 96.0 / 604.25, 1, 20.0},
      {16, 0, kB, 6e8 / 1073741824.0, 2, 500.0},
      {18, 0, kB, 1.4855, 1, 100.0},
      {18, 0, kD, 1.4855 * 0.25, 1, 25.0},
      {19, 0, kB, 0.78125, 2, 20.0},
      {20, 0, kB, 0.00390625, 2, 10.0},
      {44, 0, kB, 100.0 / 151, 0, 30.0},
      {51, 0, kB, 1.0 / 0.6768, 1, 20.0},
      {52, 0, kG, 1.01146 * 48, 1, 500.0},
      {244, 0, kB, 0.087890625, 0, 40.0},
  };
  const double factors[] = {-3.7, -1.0, -0.13, 0.25, 1.0, 2.6};
  tamrix::UnitScaling scaling = Scaling();
  for (const Case& c : cases) {
    for (double f : factors) {
      const double v = c.scale * f;
      SCOPED_TRACE(testing::Message() << "code " << c.code << " model " << c.model << " value "
                                      << v);
      int32_t raw = 0;
      ASSERT_EQ(scaling.EngToRaw(static_cast<tamrix::Conversion>(c.code), c.unitMode, c.model, v, kOfflineNode, raw), kOk);
      double back = kNaN;
      ASSERT_EQ(scaling.RawToEng(static_cast<tamrix::Conversion>(c.code), c.unitMode, c.model, raw, kOfflineNode, back), kOk);
      EXPECT_NEAR(back, v, c.step / 2 + 0.5 * std::pow(10.0, -c.decimals) + 1e-9);
    }
  }
}

// ---- Composed variables -----------------------------------------------------------------------

TEST(UnitScalingComposite, AuxFBTypeFromTheFiveSelectionBits) {
  // The index is 16 AFBMitEn + 8 AFBHallsDis + 4 AFBEnDatEnb + 2 AFBDivisorSrc + AFBSrc.
  struct Known {
    int index;
    int32_t type;
  };
  const Known known[] = {{24, 0}, {16, 1}, {25, 2}, {17, 3}, {31, 4}, {13, 5}, {29, 5}, {8, 6}};
  for (int index = 0; index < 32; ++index) {
    int32_t expected = -1;
    for (const Known& k : known) {
      if (k.index == index) expected = k.type;
    }
    SCOPED_TRACE(testing::Message() << "index " << index);
    EXPECT_EQ(tamrix::AuxFBTypeFromBits((index >> 4) & 1, (index >> 3) & 1, (index >> 2) & 1,
                                        (index >> 1) & 1, index & 1),
              expected);
  }
  // Any non-zero register value counts as a set bit.
  EXPECT_EQ(tamrix::AuxFBTypeFromBits(3, -1, 0, 0, 2), 2);    // index 25
  EXPECT_EQ(tamrix::AuxFBTypeFromBits(0, 1, 255, 0, 7), 5);   // index 13
  EXPECT_EQ(tamrix::AuxFBTypeFromBits(-5, 0, 0, 9, 0), -1);   // index 18
}

TEST(UnitScalingComposite, AuxFBTypeToTheFiveSelectionBits) {
  struct Case {
    double type;
    int32_t status;
    tamrix::AuxFBBits bits;  // mitEn, hallsDis, divisorSrc, enDatEnb, src
  };
  const Case cases[] = {
      {0, kOk, {1, 1, 0, 0, 0}},
      {1, kOk, {1, 0, 0, 0, 0}},
      {2, kOk, {1, 1, 0, 0, 1}},
      {3, kOk, {1, 0, 0, 0, 1}},
      {4, kOk, {1, 1, 1, 1, 1}},
      {5, kOk, {1, 1, 0, 1, 1}},
      {6, kOk, {0, 1, 0, 0, 0}},
      {2.9, kOk, {1, 1, 0, 0, 1}},  // cut to 2
      {6.99, kOk, {0, 1, 0, 0, 0}},
      {-0.5, kOk, {1, 1, 0, 0, 0}},  // cut toward zero: 0
      {7, kWrongMode, {}},
      {-1, kWrongMode, {}},  // as unsigned, far above 6
      {1e6, kWrongMode, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    tamrix::AuxFBBits bits{-7, -7, -7, -7, -7};
    ASSERT_EQ(tamrix::AuxFBTypeToBits(c.type, bits), c.status);
    if (c.status != kOk) continue;
    EXPECT_EQ(bits.mitEn, c.bits.mitEn);
    EXPECT_EQ(bits.hallsDis, c.bits.hallsDis);
    EXPECT_EQ(bits.divisorSrc, c.bits.divisorSrc);
    EXPECT_EQ(bits.enDatEnb, c.bits.enDatEnb);
    EXPECT_EQ(bits.src, c.bits.src);
    // And the bits give the (whole) type back.
    EXPECT_EQ(tamrix::AuxFBTypeFromBits(bits.mitEn, bits.hallsDis, bits.enDatEnb, bits.divisorSrc,
                                        bits.src),
              static_cast<int32_t>(c.type));
  }
}

// The command unit u of a PWM count: 10^5 x 6 x 4 / 2^30 rpm in velocity units, Ipk x 4 / 19336
// amperes in torque units; an analog command (CmdSrc other than 1) spans +-12.85 V with u / 25.7
// a volt, a PWM command +-100 % with u / 100 a percent.
TEST(UnitScalingComposite, CmdGainAndOffsetFromThePWMPair) {
  struct Case {
    int32_t plus, minus, cmdSrc, unitMode, model;
    int32_t status;
    double gain;
    double offset;
  };
  const Case cases[] = {
      {3000, -1000, 0, 0, kB, kOk, 0.2897762, 6.425},
      {3000, -1000, 0, 1, kB, kOk, 0.347887, 6.425},
      {3000, -1000, 0, 1, kD, kOk, 0.347887, 6.425},  // velocity units ignore the current
      {3000, -1000, 0, 2, kB, kOk, 0.347887, 6.425},  // any non-zero mode is velocity here
      {3000, -1000, 0, 0, kD, kOk, 0.5795524, 6.425},
      {3000, -1000, 2, 0, kB, kOk, 0.2897762, 6.425},  // command variable: as analog
      {3000, -1000, 1, 0, kB, kOk, 0.0744725, -25.0},
      {3000, -1000, 1, 1, kB, kOk, 0.089407, -25.0},
      {1000, -3000, 0, 0, kH, kOk, 3.0909463, -6.425},
      {-500, -1500, 0, 1, kB, kOk, 0.0869718, -25.7},
      {-2000, 1000, 1, 1, kD, kOk, -0.0670552, -33.333},
      {1200, 200, 1, 0, kB, kOk, 0.0186181, 20.0},
      {4000, -4000, 0, 1, kB, kOk, 0.6957741, 0.0},
      // Equal registers: no gain and no offset.
      {500, 500, 0, 0, kB, kOk, 0.0, 0.0},
      {500, 500, 1, 1, kB, kOk, 0.0, 0.0},
      {3000, -1000, 0, 0, kNoSuchModel, kWrongModel, 0.0, 0.0},
      {3000, -1000, 1, 1, kNoSuchModel, kWrongModel, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plus " << c.plus << " minus " << c.minus << " source "
                                    << c.cmdSrc << " mode " << c.unitMode << " model " << c.model);
    double gain = kNaN;
    double offset = kNaN;
    ASSERT_EQ(tamrix::CmdGainFromPWM(c.plus, c.minus, c.cmdSrc, c.unitMode, c.model, gain),
              c.status);
    ASSERT_EQ(tamrix::CmdOffsetFromPWM(c.plus, c.minus, c.cmdSrc, c.model, offset), c.status);
    if (c.status != kOk) continue;
    EXPECT_DOUBLE_EQ(gain, c.gain);
    EXPECT_DOUBLE_EQ(offset, c.offset);
  }
}

TEST(UnitScalingComposite, PWMPairFromCmdGainAndOffset) {
  struct Case {
    double gain, offset;
    int32_t cmdSrc, unitMode, model;
    int32_t status;
    int32_t plus, minus;
  };
  const Case cases[] = {
      {0.0072441, 5.14, 0, 0, kB, kOk, 70, -30},
      {0.0086968, 5.14, 0, 1, kB, kOk, 70, -30},
      {0.0144882, 5.14, 0, 0, kD, kOk, 70, -30},
      {0.3, -6.425, 0, 0, kH, kOk, 97, -291},
      {0.005, 0.0, 0, 0, kB, kOk, 35, -35},
      {0.02, 3.0, 2, 1, kB, kOk, 142, -88},
      {0.0744768, 50.0, 1, 0, kB, kOk, 6000, 2000},
      {0.0894069, 50.0, 1, 1, kB, kOk, 6000, 2000},
      {0.01, -20.0, 1, 1, kB, kOk, 358, -89},
      {0.0, 5.0, 0, 0, kB, kOk, 0, 0},
      {0.01, 1.0, 0, 2, kB, kWrongMode, 0, 0},
      {0.01, 1.0, 1, 2, kB, kWrongMode, 0, 0},
      {0.01, 1.0, 0, 0, kNoSuchModel, kWrongModel, 0, 0},
      {0.01, 1.0, 1, 1, kNoSuchModel, kWrongModel, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " offset " << c.offset << " source "
                                    << c.cmdSrc << " mode " << c.unitMode << " model " << c.model);
    int32_t plus = -12345;
    int32_t minus = -12345;
    ASSERT_EQ(tamrix::PWMPlusFromCmd(c.gain, c.offset, c.cmdSrc, c.unitMode, c.model, plus),
              c.status);
    ASSERT_EQ(tamrix::PWMMinusFromCmd(c.gain, c.offset, c.cmdSrc, c.unitMode, c.model, minus),
              c.status);
    if (c.status != kOk) continue;
    EXPECT_EQ(plus, c.plus);
    EXPECT_EQ(minus, c.minus);
  }
}

// Gain and offset read from a pair write the same pair again.
TEST(UnitScalingComposite, PWMPairRoundTripsThroughGainAndOffset) {
  struct Case {
    int32_t plus, minus, cmdSrc, unitMode, model;
  };
  const Case cases[] = {
      {3000, -1000, 0, 0, kB}, {3000, -1000, 0, 1, kB}, {3000, -1000, 1, 0, kB},
      {3000, -1000, 1, 1, kB}, {3000, -1000, 0, 0, kD}, {-2000, 1000, 1, 1, kD},
      {1200, 200, 1, 0, kB},   {2500, -2500, 0, 1, kD}, {1000, -3000, 2, 0, kH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plus " << c.plus << " minus " << c.minus << " source "
                                    << c.cmdSrc << " mode " << c.unitMode << " model " << c.model);
    double gain = kNaN;
    double offset = kNaN;
    ASSERT_EQ(tamrix::CmdGainFromPWM(c.plus, c.minus, c.cmdSrc, c.unitMode, c.model, gain), kOk);
    ASSERT_EQ(tamrix::CmdOffsetFromPWM(c.plus, c.minus, c.cmdSrc, c.model, offset), kOk);
    int32_t plus = 0;
    int32_t minus = 0;
    ASSERT_EQ(tamrix::PWMPlusFromCmd(gain, offset, c.cmdSrc, c.unitMode, c.model, plus), kOk);
    ASSERT_EQ(tamrix::PWMMinusFromCmd(gain, offset, c.cmdSrc, c.unitMode, c.model, minus), kOk);
    EXPECT_EQ(plus, c.plus);
    EXPECT_EQ(minus, c.minus);
  }
}

TEST(UnitScalingComposite, CmdGainLimitFromTheOffset) {
  struct Case {
    double offset, largestRaw;
    int32_t cmdSrc, unitMode, model;
    int32_t status;
    double limit;
  };
  const Case cases[] = {
      {0.0, 32767, 0, 0, kB, kOk, 4.7475},
      {5.14, 32767, 0, 0, kB, kOk, 3.3911},
      {5.14, 32767, 2, 0, kB, kOk, 3.3911},
      {-5.14, 32767, 0, 1, kB, kOk, 4.0711},
      {-5.14, 32767, 0, 1, kD, kOk, 4.0711},
      {5.14, 19336, 0, 0, kD, kOk, 4.0022},
      {12.85, 32767, 0, 0, kB, kOk, 2.3738},  // the other bound divides by zero
      {0.0, 32767, 1, 0, kB, kOk, 0.6101},    // likewise
      {-25.0, 32767, 1, 0, kB, kOk, 0.8134},
      {50.0, 32767, 1, 1, kB, kOk, 0.4883},
      {-150.0, 32767, 1, 1, kB, kOk, 0.4883},
      {1.0, 32767, 0, 2, kB, kWrongMode, 0.0},
      {1.0, 32767, 1, 2, kB, kWrongMode, 0.0},
      {1.0, 32767, 0, 0, kNoSuchModel, kWrongModel, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " R " << c.largestRaw
                                    << " source " << c.cmdSrc << " mode " << c.unitMode
                                    << " model " << c.model);
    double limit = kNaN;
    ASSERT_EQ(tamrix::CmdGainLimit(c.offset, c.largestRaw, c.cmdSrc, c.unitMode, c.model, limit),
              c.status);
    if (c.status == kOk) {
      EXPECT_DOUBLE_EQ(limit, c.limit);
    }
  }
}

TEST(UnitScalingComposite, CmdOffsetLimitsFromTheGain) {
  struct Case {
    double gain, largestRaw;
    int32_t cmdSrc, unitMode, model;
    int32_t status;
    double minimum, maximum;
  };
  const Case cases[] = {
      {0.0072441, 32767, 0, 0, kB, kOk, -8408.624, 8408.624},
      {0.01, 32767, 0, 1, kB, kOk, -7311.145, 7311.145},
      {-0.01, 32767, 0, 1, kB, kOk, -7311.145, 7311.145},
      {0.01, 32767, 2, 1, kD, kOk, -7311.145, 7311.145},
      {0.0144882, 19336, 0, 0, kD, kOk, -4956.711, 4956.711},
      {0.0744768, 32767, 1, 0, kB, kOk, -819.128, 719.128},
      {0.5, 32767, 1, 1, kB, kOk, -146.48, 46.48},
      {0.5, 32767, 0, 2, kB, kWrongMode, 0.0, 0.0},
      {0.5, 32767, 1, 2, kB, kWrongMode, 0.0, 0.0},
      {0.5, 32767, 1, 1, kNoSuchModel, kWrongModel, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << " R " << c.largestRaw << " source "
                                    << c.cmdSrc << " mode " << c.unitMode << " model " << c.model);
    double minimum = kNaN;
    double maximum = kNaN;
    ASSERT_EQ(tamrix::CmdOffsetLimits(c.gain, c.largestRaw, c.cmdSrc, c.unitMode, c.model,
                                      minimum, maximum),
              c.status);
    if (c.status != kOk) continue;
    EXPECT_DOUBLE_EQ(minimum, c.minimum);
    EXPECT_DOUBLE_EQ(maximum, c.maximum);
  }
}

TEST(UnitScalingComposite, ExtFaultNumberFromTheTwoRegisters) {
  // The word is ExtFaults2 x 256 + ExtFaults1: a single bit k gives k + 1, several bits 16 plus
  // the lowest one's number.
  struct Case {
    int32_t extFaults1, extFaults2, number;
  };
  const Case cases[] = {
      {0, 0, 0},      {1, 0, 1},      {128, 0, 8},     {0, 1, 9},      {0, 64, 15},
      {0, 128, 16},   // bit 15 alone
      {3, 0, 16},     {12, 0, 18},    {0, 0x82, 25},   {0, 255, 24},   {0x80, 0x80, 23},
      {0x40, 0x40, 22}, {255, 255, 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamrix::ExtFaultNumber(c.extFaults1, c.extFaults2), c.number)
        << "ExtFaults1 " << c.extFaults1 << " ExtFaults2 " << c.extFaults2;
  }
}

}  // namespace
