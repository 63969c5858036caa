// The drive's measured variables, which move while the client watches: every read takes a fresh
// sample, a nominal value plus a little noise, so that the mean and spread the client works out of
// a run of samples look like a running drive's. The noise is pseudo-random from a fixed seed, so
// the same reads give the same samples every run.
//
// Register layouts (raw values; the catalogue scales them):
//   Velocity  73 top, 72 lower: 16 bits, two's complement (1790 is about 1000 RPM)
//   VelFB     29 top, 28 lower: as Velocity
//   IFB       69 top, 68 lower: 12 bits, two's complement, in the top 12 bits of the pair
//   IdFB      71 top, 70 lower: as IFB
//   VBus      55 top, 54 lower: 10 bits, unsigned, in the top 10 bits of the pair (218 is ~324 V)
//   HSTemp    38: one byte
//   MTemp      0: one byte
// A two-byte value is read top byte first. Reading the top byte takes a sample and holds it, and
// the next read of the lower byte answers from that same sample, so a pair always belongs to one
// sample. A read of the lower byte with no sample held (the top byte not read first, or the held
// sample already used) takes a fresh sample of its own. A power-up drops a held sample.
//
// Writes of these registers only latch the plain register; the reads never look at it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/drive_module.h"

namespace sim {

class LiveSignals final : public DriveModule {
 public:
  enum class Signal : uint8_t { kVelocity, kVelFB, kIFB, kIdFB, kVBus, kHSTemp, kMTemp };
  static constexpr size_t kSignals = 7;
  static constexpr uint32_t kDefaultSeed = 0x2545F491;

  explicit LiveSignals(uint32_t seed = kDefaultSeed);

  void PowerUp(Drive& drive) override;
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;

  // The raw value samples scatter around. Throws std::out_of_range when `raw` does not fit the
  // signal's field (-32768..32767 for Velocity, 0..1023 for VBus, ...).
  void SetNominal(Signal signal, int32_t raw);
  int32_t Nominal(Signal signal) const { return state_[Index(signal)].nominal; }
  // `raw` clipped to the signal's field.
  int32_t Fit(Signal signal, int32_t raw) const;
  // Samples fall in nominal - amplitude .. nominal + amplitude, clipped to the field; 0 gives the
  // nominal value exactly.
  void SetNoise(Signal signal, uint16_t amplitude) { state_[Index(signal)].noise = amplitude; }
  void SetNoise(uint16_t amplitude);  // every signal
  uint16_t Noise(Signal signal) const { return state_[Index(signal)].noise; }

 private:
  struct State {
    int32_t nominal;
    uint16_t noise;
    std::optional<int32_t> held;  // the sample whose lower byte is still to be read
  };
  static constexpr size_t Index(Signal signal) { return static_cast<size_t>(signal); }

  int32_t TakeSample(size_t index);
  uint32_t NextRandom();

  std::array<State, kSignals> state_;
  uint32_t random_;
};

}  // namespace sim
