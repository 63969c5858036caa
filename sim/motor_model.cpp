#include "sim/motor_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One step of a first-order low-pass at `hz` (none at 0 Hz or below).
double LowPass(double& state, double input, double hz) {
  if (hz <= 0) return state = input;
  state += (1.0 - std::exp(-kTwoPi * hz * MotorModel::kStepS)) * (input - state);
  return state;
}

double Sign(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }

}  // namespace

MotorModel::MotorModel(const MotorConstants& motor, const LoadOptions& load)
    : motor_(motor), load_(load) {}

void MotorModel::ResetLoops() {
  velocityIntegral_ = 0;
  currentIntegral_ = 0;
  arf0State_ = arf1State_ = 0;
  limited_ = 0;
  commandSeen_ = false;
}

double MotorModel::CurrentCommandOf(const LoopSettings& s) {
  if (s.mode == LoopMode::kTorque) {
    velocityCommand_ = omega_;
    return s.command;
  }
  velocityCommand_ = s.command;
  const double error = s.command - omega_;
  const double acceleration = commandSeen_ ? (s.command - previousCommand_) / kStepS : 0.0;
  previousCommand_ = s.command;
  commandSeen_ = true;
  const double feedForward =
      s.kvff / 100.0 * motor_.inertia * acceleration / std::max(motor_.kt, 1e-9);
  const double unclipped =
      s.kvp * (error + kTwoPi * s.kvi * (velocityIntegral_ + error * kStepS)) + feedForward;
  // Conditional integration: the integral does not wind up against the current limits.
  const bool pushingPlus = unclipped > s.limitPlus && error > 0;
  const bool pushingMinus = unclipped < -s.limitMinus && error < 0;
  if (!pushingPlus && !pushingMinus) velocityIntegral_ += error * kStepS;
  return s.kvp * (error + kTwoPi * s.kvi * velocityIntegral_) + feedForward;
}

void MotorModel::StepCurrentLoop(const LoopSettings& s, double target) {
  const double r = std::max(motor_.resistance, 1e-6);
  const double l = std::max(motor_.inductance, 1e-9);
  const double emf = motor_.ke * omega_;
  if (!s.enabled) {
    current_ = 0;  // the bridge is off: no current flows
    return;
  }
  const double error = target - current_;
  const double vMax = std::max(bus_, 0.0) / std::numbers::sqrt2;
  double integral = currentIntegral_ + error * kStepS;
  double v = s.kip * error + (s.kii ? s.kip * (r / l) * integral : 0.0) + emf;
  if (std::fabs(v) > vMax) {
    v = std::clamp(v, -vMax, vMax);
    integral = currentIntegral_;  // no wind-up at the voltage limit
  }
  if (s.kii) currentIntegral_ = integral;
  // L·di/dt = v − R·i − Ke·ω, exactly over the step with v and ω held.
  const double decay = std::exp(-r / l * kStepS);
  current_ = current_ * decay + (v - emf) / r * (1.0 - decay);
}

void MotorModel::StepMechanics() {
  const double j1 = TotalInertia();
  const bool second = load_.secondInertiaRatio > 0;
  const double j2 = motor_.inertia * load_.secondInertiaRatio;
  const double coupling =
      second ? load_.spring * (theta_ - theta2_) + load_.springDamping * (omega_ - omega2_) : 0.0;
  // Semi-implicit Euler: velocities first, then positions from the new velocities.
  double omega = omega_ + kStepS * (motor_.kt * current_ - load_.viscous * omega_ - coupling) / j1;
  // Coulomb friction takes out at most the velocity it can in one step: a motor it stops stays
  // still while the torque does not overcome it.
  const double coulombStep = kStepS * load_.coulomb / j1;
  omega = std::fabs(omega) <= coulombStep ? 0.0 : omega - Sign(omega) * coulombStep;
  if (second) {
    omega2_ += kStepS * coupling / j2;
    theta2_ += kStepS * omega2_;
  }
  omega_ = omega;
  theta_ += kStepS * omega_;
}

void MotorModel::StepHeat(const LoopSettings& s) {
  const double i2 = current_ * current_;
  const double copperLoss = 1.5 * motor_.resistance * i2;
  const double ratedLoss =
      1.5 * motor_.resistance * motor_.continuousCurrent * motor_.continuousCurrent;
  const double rth = ratedLoss > 0 ? kRatedRiseK / ratedLoss : 0.0;
  winding_ += kStepS / kWindingTimeConstantS * (kAmbientC + rth * copperLoss - winding_);
  const double driveLoss = kDriveLossWPerA2 * i2;
  heatSink_ +=
      kStepS / kHeatSinkTimeConstantS * (kAmbientC + kHeatSinkKPerW * driveLoss - heatSink_);
  // The I²t monitor, exactly over the step for a held i².
  i2t_ = i2 + (i2t_ - i2) * std::exp(-kTwoPi * s.i2tFilter * kStepS);
  i2tTripped_ = i2t_ > s.i2tTrip * s.i2tTrip;
  const double busPower = motor_.kt * current_ * omega_ + copperLoss;
  bus_ = s.busNominal > 0 ? s.busNominal - kBusSourceOhm * busPower / s.busNominal : 0.0;
}

void MotorModel::Step(const LoopSettings& s) {
  if (bus_ == 0) bus_ = s.busNominal;
  double target = 0;
  if (s.enabled) {
    double command = CurrentCommandOf(s);
    if (s.mode == LoopMode::kVelocity) {
      command = LowPass(arf0State_, command, s.arf0);
      command = LowPass(arf1State_, command, s.arf1);
    }
    double plus = s.limitPlus;
    double minus = s.limitMinus;
    if (i2tTripped_ && s.i2tFoldsBack) {
      plus = std::min(plus, s.i2tTrip);
      minus = std::min(minus, s.i2tTrip);
    }
    target = std::clamp(command, -minus, plus);
  } else {
    ResetLoops();
    velocityCommand_ = s.mode == LoopMode::kVelocity ? s.command : omega_;
  }
  limited_ = target;
  StepCurrentLoop(s, target);
  StepMechanics();
  StepHeat(s);
  ++steps_;
}

}  // namespace sim
