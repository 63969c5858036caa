#include "sim/live_signals.h"

#include <algorithm>
#include <stdexcept>

#include "sim/drive.h"

namespace sim {
namespace {

struct Layout {
  uint8_t top;                   // the register read first, or the only one
  std::optional<uint8_t> lower;  // the byte below, for a two-byte value
  uint8_t bits;                  // the value's width, left-aligned in its byte or pair
  bool isSigned;                 // two's complement
  int32_t nominal;               // the factory's running drive
  uint16_t noise;
};

// In the order of LiveSignals::Signal.
constexpr Layout kLayouts[LiveSignals::kSignals] = {
    {73, 72, 16, true, 1790, 4},          // Velocity
    {29, 28, 16, true, 1790, 4},          // VelFB
    {69, 68, 12, true, 120, 3},           // IFB
    {71, 70, 12, true, 0, 2},             // IdFB
    {55, 54, 10, false, 218, 1},          // VBus
    {38, std::nullopt, 8, false, 90, 1},  // HSTemp
    {0, std::nullopt, 8, false, 40, 1},   // MTemp
};

int32_t Lowest(const Layout& layout) {
  return layout.isSigned ? -(int32_t{1} << (layout.bits - 1)) : 0;
}

int32_t Highest(const Layout& layout) {
  return layout.isSigned ? (int32_t{1} << (layout.bits - 1)) - 1 : (int32_t{1} << layout.bits) - 1;
}

// The byte or pair as the drive presents `raw`: its two's-complement bits moved to the top.
uint16_t Encode(const Layout& layout, int32_t raw) {
  const int width = layout.lower ? 16 : 8;
  const uint32_t mask = (uint32_t{1} << layout.bits) - 1;
  return static_cast<uint16_t>((static_cast<uint32_t>(raw) & mask) << (width - layout.bits));
}

}  // namespace

LiveSignals::LiveSignals(uint32_t seed) : random_(seed == 0 ? kDefaultSeed : seed) {
  for (size_t i = 0; i < kSignals; ++i) state_[i] = {kLayouts[i].nominal, kLayouts[i].noise, {}};
}

void LiveSignals::PowerUp(Drive& /*drive*/) {
  for (auto& state : state_) state.held.reset();
}

std::optional<uint8_t> LiveSignals::Read(Drive& /*drive*/, uint8_t address) {
  for (size_t i = 0; i < kSignals; ++i) {
    const Layout& layout = kLayouts[i];
    State& state = state_[i];
    if (address == layout.top) {
      const int32_t sample = TakeSample(i);
      if (!layout.lower) return static_cast<uint8_t>(Encode(layout, sample));
      state.held = sample;
      return static_cast<uint8_t>(Encode(layout, sample) >> 8);
    }
    if (address == layout.lower) {
      const int32_t sample = state.held ? *state.held : TakeSample(i);
      state.held.reset();
      return static_cast<uint8_t>(Encode(layout, sample) & 0xFF);
    }
  }
  return std::nullopt;
}

void LiveSignals::SetNominal(Signal signal, int32_t raw) {
  const Layout& layout = kLayouts[Index(signal)];
  if (raw < Lowest(layout) || raw > Highest(layout)) {
    throw std::out_of_range("nominal value does not fit the signal's field");
  }
  state_[Index(signal)].nominal = raw;
}

int32_t LiveSignals::Fit(Signal signal, int32_t raw) const {
  const Layout& layout = kLayouts[Index(signal)];
  return std::clamp(raw, Lowest(layout), Highest(layout));
}

void LiveSignals::SetNoise(uint16_t amplitude) {
  for (auto& state : state_) state.noise = amplitude;
}

int32_t LiveSignals::TakeSample(size_t index) {
  const State& state = state_[index];
  if (state.noise == 0) return state.nominal;
  const uint32_t span = 2u * state.noise + 1;
  const int32_t offset = static_cast<int32_t>(NextRandom() % span) - state.noise;
  return std::clamp(state.nominal + offset, Lowest(kLayouts[index]), Highest(kLayouts[index]));
}

uint32_t LiveSignals::NextRandom() {
  // xorshift32: cheap, and the same sequence on every machine.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

}  // namespace sim
