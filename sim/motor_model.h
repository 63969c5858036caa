// The motor on the simulated drive, its load and the drive's loops, in SI units, advanced in fixed
// steps. A teaching model: it obeys the gains, filters and limits the way the drive's variables
// describe them, so that tuning on it looks like tuning a machine; it is not a digital twin of a
// given motor. sim/motor_drive.h ties it to the registers.
//
// Velocity loop (velocity mode), a PI controller on the velocity error e = ω* − ω [rad/s]:
//   i* = KVP·(e + 2π·KVI·∫e dt) + KVFF/100 · J_M·dω*/dt / Kt
// KVP in Arms/(rad/s), KVI in Hz (0: no integral action), KVFF in % of the acceleration torque of
// the motor's own inertia J_M. The integral stops while the current command is clipped.
// Torque mode takes i* as the command itself (and, as the drive, without the filters below).
//
// Current command filters: ARF0, then ARF1, each a first-order low-pass at its frequency f,
//   y[k+1] = y[k] + (1 − e^(−2π·f·Δt))·(u − y[k]),
// then the limits: −I₋ ≤ i* ≤ I₊ (Arms), and while folding back |i*| ≤ I_trip.
//
// Current loop, the motor's q axis as one line-to-line circuit with the back EMF decoupled:
//   v = KIP·(i* − i) + KIP·(R/L)·∫(i* − i) dt [KII on] + Ke·ω,   |v| ≤ V_bus/√2,
//   L·di/dt = v − R·i − Ke·ω           (solved exactly over each step for a held v).
// With KII on, the zero cancels the winding's pole and i follows i* with the time constant
// L/KIP; without it, i settles at KIP/(KIP + R) of i*.
//
// Mechanics: the motor and the added inertia as one mass J₁ = J_M + J_L, optionally coupled to a
// second mass J₂ by a spring k [N·m/rad] with damping c [N·m·s/rad]:
//   J₁·dω/dt  = Kt·i − B·ω − T_c·sign(ω) − k·(θ − θ₂) − c·(ω − ω₂)
//   J₂·dω₂/dt = k·(θ − θ₂) + c·(ω − ω₂)
// B viscous friction [N·m·s/rad], T_c Coulomb friction [N·m] (holding the motor still while the
// torque stays below it). The pair rings at f_r = (1/2π)·√(k·(J₁ + J₂)/(J₁·J₂)).
//
// Heat: the winding, a first-order thermal model driven by the copper loss P = 1.5·R·i² [W]:
//   τ_M·dT/dt = T_a + R_th·P − T,   R_th = kRatedRiseK / (1.5·R·I_cont²),
// so that the continuous current I_cont holds the winding kRatedRiseK above ambient. The heat
// sink alike, with its own constants, from the drive's loss kDriveLossWPerA2·i². The drive's I²t monitor filters i² at
// I2TF0 Hz:  dx/dt = 2π·I2TF0·(i² − x), and trips when x exceeds I_trip².
//
// Bus: V_bus = V₀ − R_s·P_bus/V₀ with P_bus = Kt·i·ω + P (a motor that brakes raises it).
#pragma once

#include <cstdint>

namespace sim {

// What the motor database says of the motor, in SI units.
struct MotorConstants {
  double kt = 0;                 // N·m/Arms
  double ke = 0;                 // Vrms/(rad/s), line to line
  double inertia = 0;            // kg·m²
  double resistance = 0;         // Ω, line to line
  double inductance = 0;         // H, line to line (q axis)
  double peakCurrent = 0;        // Arms
  double continuousCurrent = 0;  // Arms
};

// What the motor drives. Inertias as multiples of the motor's own.
struct LoadOptions {
  double inertiaRatio = 10.0;        // J_L / J_M: the load on the motor's shaft
  double viscous = 0.0;              // B, N·m·s/rad
  double coulomb = 0.0;              // T_c, N·m
  double secondInertiaRatio = 0.0;   // J₂ / J_M; 0: no second mass
  double spring = 0.0;               // k, N·m/rad
  double springDamping = 0.0;        // c, N·m·s/rad
};

enum class LoopMode : uint8_t { kVelocity, kTorque };

// The drive's settings in engineering units, as the model uses them.
struct LoopSettings {
  LoopMode mode = LoopMode::kVelocity;
  double command = 0;          // rad/s in velocity mode, Arms in torque mode
  double kvp = 0;              // Arms/(rad/s)
  double kvi = 0;              // Hz
  double kvff = 0;             // %
  double kip = 0;              // V/A
  bool kii = false;            // the current loop's integral on
  double arf0 = 0;             // Hz; 0 or less: no filter
  double arf1 = 0;             // Hz
  double limitPlus = 0;        // Arms
  double limitMinus = 0;       // Arms, as a magnitude
  bool enabled = false;        // the power stage on
  double i2tTrip = 0;          // Arms
  double i2tFilter = 0;        // Hz
  bool i2tFoldsBack = false;   // a trip clamps the current (ITMode 1) rather than faulting
  double busNominal = 0;       // V₀, V
};

class MotorModel {
 public:
  static constexpr double kStepS = 62.5e-6;           // the loops' period
  static constexpr double kAmbientC = 25.0;           // T_a
  static constexpr double kRatedRiseK = 100.0;        // winding rise at I_cont
  static constexpr double kWindingTimeConstantS = 60.0;   // τ_M
  static constexpr double kHeatSinkKPerW = 1.5;       // heat sink's thermal resistance
  static constexpr double kHeatSinkTimeConstantS = 120.0;
  static constexpr double kDriveLossWPerA2 = 0.3;   // W/A²
  static constexpr double kBusSourceOhm = 2.0;        // R_s

  MotorModel(const MotorConstants& motor, const LoadOptions& load);

  void SetMotor(const MotorConstants& motor) { motor_ = motor; }
  const MotorConstants& Motor() const { return motor_; }
  const LoadOptions& Load() const { return load_; }

  // One step of kStepS with the settings held.
  void Step(const LoopSettings& settings);
  // The loops' integrators and filters back to rest, as when the stage is switched off.
  void ResetLoops();

  double Velocity() const { return omega_; }             // ω, rad/s
  double Position() const { return theta_; }             // θ, rad
  double Current() const { return current_; }            // i, Arms
  double CurrentCommand() const { return limited_; }     // i* after filters and limits, Arms
  double VelocityCommand() const { return velocityCommand_; }  // ω*, rad/s
  double WindingC() const { return winding_; }           // T, °C
  double HeatSinkC() const { return heatSink_; }         // °C
  double Bus() const { return bus_; }                    // V
  double I2t() const { return i2t_; }                    // x, A²
  bool I2tTripped() const { return i2tTripped_; }        // x above I_trip²
  double TimeS() const { return steps_ * kStepS; }

 private:
  double TotalInertia() const { return motor_.inertia * (1.0 + load_.inertiaRatio); }
  double CurrentCommandOf(const LoopSettings& s);
  void StepCurrentLoop(const LoopSettings& s, double target);
  void StepMechanics();
  void StepHeat(const LoopSettings& s);

  MotorConstants motor_;
  LoadOptions load_;
  // Loops.
  double velocityIntegral_ = 0;  // ∫e dt, rad
  double previousCommand_ = 0;   // ω* one step before, for the feed-forward
  bool commandSeen_ = false;
  double arf0State_ = 0;
  double arf1State_ = 0;
  double limited_ = 0;
  double currentIntegral_ = 0;   // ∫(i* − i) dt, A·s
  double velocityCommand_ = 0;
  // Plant.
  double current_ = 0;
  double omega_ = 0;
  double theta_ = 0;
  double omega2_ = 0;
  double theta2_ = 0;
  // Heat, I²t, bus.
  double winding_ = kAmbientC;
  double heatSink_ = kAmbientC;
  double i2t_ = 0;
  bool i2tTripped_ = false;
  double bus_ = 0;
  uint64_t steps_ = 0;
};

}  // namespace sim
