// The simulated motor held to physics: every expected value is worked out here from the motor's
// constants (the factory motor database), the load and the settings the drive holds, by the
// textbook formula for the case, and compared with what the drive's registers show on virtual
// time. Settings go in through the parameter library, in engineering units; the step itself is
// the stage switched on by one register write, so that its instant is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "sim/motor_drive.h"
#include "support/sim_world.h"
#include "tamrix.h"

namespace {

using testing_support::SimWorld;

// The factory motor database's motor (sim/qrv_feedback.cpp) and the M7Q-B it is on.
constexpr double kKt = 1.203125;             // N·m/Arms
constexpr double kMotorInertia = 0.75e-4;    // kg·m² (0.75 kg·cm²)
constexpr double kContinuousCurrent = 2.796875;  // Arms
constexpr double kDrivePeak = 9.0;           // Arms, the M7Q-B
// The registers' scales: VelFB counts 2^30/6e8 per rpm; IFB 604.25 counts per peak current.
constexpr double kRadSPerCount = 6e8 / 1073741824.0 * 2.0 * std::numbers::pi / 60.0;
constexpr double kAmpsPerCount = kDrivePeak / 604.25;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The winding's thermal model as sim/motor_drive.h and sim/motor_model.h document it.
constexpr double kAmbientC = 25.0;
constexpr double kRatedRiseK = 100.0;
constexpr double kWindingTimeConstantS = 60.0;
constexpr double kThermistorOhmAt25C = 1000.0;
constexpr double kThermistorOhmPerK = 10.0;

constexpr double kStepRpm = 1000.0;
constexpr double kStepRadS = kStepRpm * kTwoPi / 60.0;

constexpr uint8_t kSwEnableRegister = 58;

sim::StandardDriveOptions BenchOptions(const sim::LoadOptions& load) {
  sim::StandardDriveOptions options;
  options.completeFactoryImage = true;
  options.motor = sim::MotorOptions{load, 0.0};
  return options;
}

// A motor on the drive, the drive on the link, the stage off until the step.
class MotorBench {
 public:
  explicit MotorBench(const sim::LoadOptions& load) : world_(BenchOptions(load)) {
    EXPECT_TRUE(world_.OpenSerial());
    world_.standard().signals().SetNoise(0);
    Set("SWEnable", 0);
    Set("CmdSrc", 2);       // Command_Variable
    Set("SelQRVParam", 0);  // the drive's own gains and limits
    Set("OpMode", 1);       // velocity
    // The current loop stiff (L/KIP about 0.1 ms), its integral on: i follows i* closely and
    // without an offset, so that the motor is the torque source the formulas take it for.
    Set("KIP", 100);
    Set("KII", 1);
    // Filters far above the loops, so that the loops alone are seen.
    Set("ARF0", 5000);
    Set("ARF1", 5000);
  }

  // Writes a variable through the library; the value the drive holds, as the library reads it.
  double Set(const std::string& name, double value) {
    EXPECT_EQ(PutVariableOnline_Tamrix(name.c_str(), value), 1) << name;
    double held = 0;
    EXPECT_EQ(GetVariableOnline_Tamrix(name.c_str(), &held), 1) << name;
    return held;
  }
  double Get(const std::string& name) {
    double value = 0;
    EXPECT_EQ(GetVariableOnline_Tamrix(name.c_str(), &value), 1) << name;
    return value;
  }

  // The stage on: t = 0 of the step.
  void SwitchOn() {
    sim::Drive& drive = world_.drive();
    drive.WriteRegister(kSwEnableRegister, drive.Register(kSwEnableRegister) | 0x01);
    startUs_ = world_.clock().NowUs();
  }
  void RunTo(double seconds) {
    world_.clock().AdvanceToUs(startUs_ + static_cast<uint64_t>(std::llround(seconds * 1e6)));
  }
  double Seconds() { return (world_.clock().NowUs() - startUs_) / 1e6; }

  // VelFB and IFB as their registers show them now.
  double Velocity() {
    return kRadSPerCount * static_cast<int16_t>(Pair(29, 28));
  }
  double Current() {
    return kAmpsPerCount * (static_cast<int16_t>(Pair(69, 68)) >> 4);
  }
  // VelFB at `seconds` after the step.
  double VelocityAt(double seconds) {
    RunTo(seconds);
    return Velocity();
  }

  SimWorld& world() { return world_; }

 private:
  uint16_t Pair(uint8_t top, uint8_t lower) {
    const uint8_t high = world_.drive().ReadRegister(top);
    return static_cast<uint16_t>(high << 8 | world_.drive().ReadRegister(lower));
  }

  SimWorld world_;
  uint64_t startUs_ = 0;
};

sim::LoadOptions InertiaLoad(double ratio) {
  sim::LoadOptions load;
  load.inertiaRatio = ratio;
  return load;
}

// A proportional velocity loop on a pure inertia is a first-order lag: J·dω/dt = Kt·KVP·(ω₁ − ω),
// so ω(t) = ω₁·(1 − e^(−t/τ)) with τ = J/(KVP·Kt).
struct FirstOrderCase {
  double kvp;           // Arms/(rad/s)
  double inertiaRatio;  // load inertia / motor inertia
};

class ProportionalStep : public ::testing::TestWithParam<FirstOrderCase> {};

TEST_P(ProportionalStep, FollowsTheFirstOrderLagOfTheInertia) {
  const FirstOrderCase c = GetParam();
  MotorBench bench(InertiaLoad(c.inertiaRatio));
  bench.Set("KVI", 0);
  const double kvp = bench.Set("KVP", c.kvp);
  bench.Set("Command", kStepRpm);
  const double j = kMotorInertia * (1.0 + c.inertiaRatio);
  const double tau = j / (kvp * kKt);
  bench.SwitchOn();
  for (const double fraction : {0.25, 0.5, 1.0, 2.0, 3.0}) {
    const double t = fraction * tau;
    const double expected = kStepRadS * (1.0 - std::exp(-t / tau));
    EXPECT_NEAR(bench.VelocityAt(t), expected, 0.02 * kStepRadS)
        << "at t = " << fraction << " tau, tau = " << tau * 1e3 << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeGainsTwoInertias, ProportionalStep,
                         ::testing::Values(FirstOrderCase{0.016, 10}, FirstOrderCase{0.032, 10},
                                           FirstOrderCase{0.064, 10}, FirstOrderCase{0.016, 4},
                                           FirstOrderCase{0.032, 4}, FirstOrderCase{0.064, 4}));

// The largest VelFB over a run and VelFB at its end.
struct StepResponse {
  double peak = 0;
  double last = 0;
};

StepResponse RunPiStep(double kvi) {
  MotorBench bench(InertiaLoad(10));
  bench.Set("KVP", 0.032);
  bench.Set("KVI", kvi);
  bench.Set("Command", kStepRpm);
  bench.SwitchOn();
  StepResponse response;
  for (double t = 0; t <= 1.5; t += 0.5e-3) {
    response.last = bench.VelocityAt(t);
    response.peak = std::max(response.peak, response.last);
  }
  return response;
}

// With an integral the loop overshoots, the more the higher KVI (a PI loop on an inertia has
// the damping ratio 1/(2·√(2π·KVI·τ))), and settles on the command itself.
TEST(PiStep, OvershootFallsAsKviIsLoweredAndTheErrorVanishes) {
  std::vector<double> overshoots;
  for (const double kvi : {8.0, 4.0, 2.0}) {
    const StepResponse response = RunPiStep(kvi);
    overshoots.push_back(response.peak / kStepRadS - 1.0);
    EXPECT_NEAR(response.last, kStepRadS, 0.002 * kStepRadS) << "KVI " << kvi;
  }
  EXPECT_GT(overshoots[0], 0.05) << "KVI 8 Hz gives an underdamped loop";
  EXPECT_GT(overshoots[0], overshoots[1]);
  EXPECT_GT(overshoots[1], overshoots[2]);
}

// A loop that asks for more than the limit gets the limit: the motor accelerates at Kt·I/J, so
// reaching ω takes J·ω/(Kt·I), and half the limit takes twice as long.
TEST(CurrentLimit, ClipsTheCurrentAndStretchesTheAcceleration) {
  std::vector<double> times;
  for (const double percent : {60.0, 30.0}) {
    MotorBench bench(InertiaLoad(10));
    bench.Set("KVP", 0.5);  // 52 A asked for at the step
    bench.Set("KVI", 0);
    const double limit = bench.Set("ILmtPlus", percent) / 100.0 * kDrivePeak;
    bench.Set("Command", kStepRpm);
    const double j = kMotorInertia * 11.0;
    const double target = 0.9 * kStepRadS;
    const double expected = j * target / (kKt * limit);
    bench.SwitchOn();
    double largest = 0;
    double reached = -1;
    for (double t = 0; t <= 2.0 * expected && reached < 0; t += 0.1e-3) {
      bench.RunTo(t);
      largest = std::max(largest, bench.Current());
      if (bench.Velocity() >= target) reached = t;
    }
    EXPECT_LE(largest, limit + 2 * kAmpsPerCount) << percent << " %";
    EXPECT_GE(largest, limit - 2 * kAmpsPerCount) << percent << " %";
    EXPECT_NEAR(reached, expected, 0.03 * expected) << percent << " %";
    times.push_back(reached);
  }
  EXPECT_NEAR(times[1] / times[0], 2.0, 0.06);
}

// Two masses on a spring: J₁ (motor and load) and J₂ ring at
// f = (1/2π)·√(k·(J₁ + J₂)/(J₁·J₂)). Seen in the second difference of VelFB a quarter period
// apart, which the slow rise of the velocity hardly touches.
struct Ringing {
  double frequencyHz = 0;  // from the sign changes
  double amplitude = 0;    // of the part at the resonance, which the register's steps do not reach
};

constexpr double kLoadRatio = 5.0;
constexpr double kSecondRatio = 5.0;
constexpr double kSpring = 180.0;         // N·m/rad
constexpr double kSpringDamping = 0.02;   // N·m·s/rad: a damping ratio of about 5 %

double ResonanceHz() {
  const double j1 = kMotorInertia * (1.0 + kLoadRatio);
  const double j2 = kMotorInertia * kSecondRatio;
  return std::sqrt(kSpring * (j1 + j2) / (j1 * j2)) / kTwoPi;
}

Ringing RingingAfterStep(double arf0) {
  sim::LoadOptions load = InertiaLoad(kLoadRatio);
  load.secondInertiaRatio = kSecondRatio;
  load.spring = kSpring;
  load.springDamping = kSpringDamping;
  MotorBench bench(load);
  bench.Set("KVP", 0.016);
  bench.Set("KVI", 0);
  bench.Set("ARF0", arf0);
  bench.Set("Command", kStepRpm);
  const double sampleS = 0.1e-3;
  const int quarter = static_cast<int>(std::lround(0.25 / ResonanceHz() / sampleS));
  bench.SwitchOn();
  std::vector<double> velocity;
  for (int k = 0; k * sampleS <= 0.03; ++k) velocity.push_back(bench.VelocityAt(k * sampleS));
  // The second difference from 3 ms on, and where it changes sign.
  const double omega = kTwoPi * ResonanceHz();
  std::vector<double> crossings;
  double inPhase = 0, quadrature = 0;
  int count = 0;
  double previous = 0;
  for (size_t k = static_cast<size_t>(0.003 / sampleS); k + quarter < velocity.size(); ++k) {
    const double d2 = velocity[k + quarter] - 2 * velocity[k] + velocity[k - quarter];
    inPhase += d2 * std::cos(omega * k * sampleS);
    quadrature += d2 * std::sin(omega * k * sampleS);
    ++count;
    if (count > 1 && (d2 > 0) != (previous > 0)) {
      crossings.push_back((k - 1 + previous / (previous - d2)) * sampleS);
    }
    previous = d2;
  }
  Ringing ringing;
  ringing.amplitude = 2.0 * std::hypot(inPhase, quadrature) / count;
  if (crossings.size() >= 3) {
    ringing.frequencyHz =
        (crossings.size() - 1) / (2.0 * (crossings.back() - crossings.front()));
  }
  return ringing;
}

TEST(Resonance, RingsAtItsFrequencyAndALowPassBelowItDampsIt) {
  const double resonance = ResonanceHz();
  const Ringing open = RingingAfterStep(5000);
  EXPECT_NEAR(open.frequencyHz, resonance, 0.03 * resonance);
  // A first-order low-pass at a quarter of the frequency passes 1/√(1 + 4²) of it.
  const Ringing filtered = RingingAfterStep(resonance / 4);
  const double passed = 1.0 / std::sqrt(1.0 + 4.0 * 4.0);
  EXPECT_LT(filtered.amplitude, 1.3 * passed * open.amplitude)
      << "ARF0 at a quarter of the resonance takes out most of the ringing";
}

// A stalled motor (the load's friction beyond its torque) on a current of 1.5·I_cont: the winding
// heats towards T_a + kRatedRise·(I/I_cont)², with the winding's time constant.
class Overload : public ::testing::Test {
 protected:
  static sim::LoadOptions Stalled() {
    sim::LoadOptions load = InertiaLoad(10);
    load.coulomb = 20.0;  // N·m, beyond anything the motor gives
    return load;
  }
  void SetUp() override {
    bench.Set("OpMode", 0);  // torque
    current = bench.Set("Command", 1.5 * kContinuousCurrent);
  }
  // Seconds after the step when FaultCode first reads `fault`, sampled every 0.1 s; -1 if it
  // does not within `longest` seconds.
  double TimeToFault(int fault, double longest) {
    for (double t = 0; t <= longest; t += 0.1) {
      bench.RunTo(t);
      const double code = bench.Get("FaultCode");
      if (code != 0) return code == fault ? bench.Seconds() : -code;
    }
    return -1;
  }
  MotorBench bench{Stalled()};
  double current = 0;
};

TEST_F(Overload, HeatsTheWindingUntilItsThermistorTripsMotorOverTemp) {
  bench.Set("I2TTrip", 10.7);  // the I²t monitor out of the way
  const double limitOhm = bench.Get("MTempLimit");
  const double tripC = kAmbientC + (limitOhm - kThermistorOhmAt25C) / kThermistorOhmPerK;
  const double rise = kRatedRiseK * (current / kContinuousCurrent) *
                      (current / kContinuousCurrent);
  const double expected =
      -kWindingTimeConstantS * std::log(1.0 - (tripC - kAmbientC) / rise);
  bench.SwitchOn();
  const double tripped = TimeToFault(1, 2 * expected);
  EXPECT_NEAR(tripped, expected, 0.01 * expected) << "Motor Over Temp";
  EXPECT_EQ(bench.Get("Enabled"), 0) << "a fault switches the stage off";
  EXPECT_EQ(bench.Get("DriveOK"), 0);
  EXPECT_NEAR(bench.Current(), 0.0, 1e-9);
}

// The I²t monitor: x = I²·(1 − e^(−2π·I2TF0·t)) passes I2TTrip² at
// t = −ln(1 − I2TTrip²/I²)/(2π·I2TF0).
TEST_F(Overload, TripsMotorI2tAtTheTimeOfItsFilter) {
  const double trip = bench.Get("I2TTrip");
  const double filter = bench.Get("I2TF0");
  const double expected = -std::log(1.0 - trip * trip / (current * current)) / (kTwoPi * filter);
  bench.SwitchOn();
  EXPECT_NEAR(TimeToFault(4, 2 * expected), expected, 0.01 * expected) << "Motor I*I*t Too High";
}

TEST_F(Overload, FoldsTheCurrentBackToI2tTripWithItMode1) {
  bench.Set("ITMode", 1);
  const double trip = bench.Get("I2TTrip");
  const double filter = bench.Get("I2TF0");
  const double expected = -std::log(1.0 - trip * trip / (current * current)) / (kTwoPi * filter);
  bench.SwitchOn();
  bench.RunTo(0.98 * expected);
  EXPECT_EQ(bench.Get("FoldBack"), 0);
  EXPECT_NEAR(bench.Current(), current, 2 * kAmpsPerCount);
  bench.RunTo(1.02 * expected);
  EXPECT_EQ(bench.Get("FoldBack"), 1);
  EXPECT_NEAR(bench.Current(), trip, 2 * kAmpsPerCount);
  EXPECT_EQ(bench.Get("FaultCode"), 0) << "folding back is not a fault";
}

}  // namespace

namespace {

// What the library reads is the model in the catalogue's units: the velocity and its command in
// rpm, the current in Arms, the bus sagging under the load's power, the position in revolutions.
TEST(MotorRegisters, ReadThroughTheLibraryInTheCatalogueUnits) {
  sim::LoadOptions load = InertiaLoad(10);
  load.viscous = 0.02;  // N·m·s/rad: at 1000 rpm 2.1 N·m, 1.74 A
  MotorBench bench(load);
  bench.Set("KVI", 4);
  bench.Set("Command", kStepRpm);
  bench.SwitchOn();
  bench.RunTo(2.0);
  const double hold = load.viscous * kStepRadS / kKt;
  EXPECT_NEAR(bench.Get("Velocity"), kStepRpm, 1.0);
  EXPECT_NEAR(bench.Get("VelFB"), kStepRpm, 0.005 * kStepRpm);
  EXPECT_NEAR(bench.Get("IFB"), hold, 0.03 * hold);
  EXPECT_NEAR(bench.Get("IdFB"), 0.0, 0.02);
  // The bus gives the shaft's power and the winding's loss through its source resistance.
  const double power = kKt * hold * kStepRadS + 1.5 * 3.5 * hold * hold;
  const double bus = sim::MotorDrive::kBusNominalV - 2.0 * power / sim::MotorDrive::kBusNominalV;
  EXPECT_NEAR(bench.Get("VBus"), bus, 1.5) << "one count of VBus is 1.49 V";
  EXPECT_LT(bench.Get("VBus"), sim::MotorDrive::kBusNominalV - 1.5);
  // About 2 s at 1000 rpm, less the rise, and the reads before this one: 33 revolutions or so.
  const double revolutions = bench.Get("PosFB");
  EXPECT_GT(revolutions, 30.0);
  EXPECT_LT(revolutions, kStepRpm / 60.0 * 2.1);
  EXPECT_GT(bench.Get("MTemp"), kThermistorOhmAt25C) << "the winding has warmed a little";
  EXPECT_EQ(bench.Get("Enabled"), 1);
}

// The motor is the one the QRV device describes: twice the inertia in its database, twice the
// time constant.
TEST(MotorRegisters, AnotherMotorDatabaseIsAnotherMotor) {
  MotorBench bench(InertiaLoad(0));
  sim::MotorDatabase db = sim::FactoryMotorDatabase();
  ASSERT_EQ(db[119], 0xFF) << "JMtot 0.75: exponent -1";
  db[119] = 0x00;  // JMtot 1.5 kg·cm²
  db[383] = static_cast<uint8_t>(db[383] - 1);
  bench.world().standard().feedback().SetDeviceMotorDatabase(db);
  bench.world().standard().feedback().RefreshDriveCopy();
  bench.Set("KVI", 0);
  const double kvp = bench.Set("KVP", 0.016);
  bench.Set("Command", kStepRpm);
  const double tau = 2.0 * kMotorInertia / (kvp * kKt);
  bench.SwitchOn();
  EXPECT_NEAR(bench.VelocityAt(tau), kStepRadS * (1.0 - std::exp(-1.0)), 0.02 * kStepRadS);
}

}  // namespace

namespace {

// The library writes a two-byte value lower byte first; the drive takes the pair with its top
// byte, so that the loop never runs on half a command (0x00FE of 1000 rpm's 0x06FE is 142 rpm).
TEST(MotorRegisters, ATwoByteCommandCountsOnceItsTopByteIsWritten) {
  constexpr uint8_t kCommandTop = 10;
  constexpr int kRaw1000Rpm = 1790;  // 1000 rpm at 0.5588 rpm a count
  MotorBench bench(InertiaLoad(10));
  bench.Set("KVI", 0);
  bench.Set("KVP", 0.032);
  bench.SwitchOn();
  sim::Drive& drive = bench.world().drive();
  drive.WriteRegister(kCommandTop - 1, kRaw1000Rpm & 0xFF);
  EXPECT_NEAR(bench.VelocityAt(0.02), 0.0, 2 * kRadSPerCount) << "the lower byte alone";
  drive.WriteRegister(kCommandTop, kRaw1000Rpm >> 8);
  EXPECT_GT(bench.VelocityAt(0.06), 0.5 * kStepRadS) << "the whole command";
}

}  // namespace
