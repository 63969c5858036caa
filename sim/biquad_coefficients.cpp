#include "sim/biquad_coefficients.h"

#include <stdexcept>

#include "sim/drive.h"

namespace sim {

void BiquadCoefficients::PowerUp(Drive& /*drive*/) { bytes_.fill(0); }

std::optional<uint8_t> BiquadCoefficients::Read(Drive& drive, uint8_t address) {
  const uint8_t index = drive.Register(kIndexRegister);
  if (address != kDataRegister || index >= kBytes) return std::nullopt;
  return bytes_[index];
}

bool BiquadCoefficients::Write(Drive& drive, uint8_t address, uint8_t value) {
  const uint8_t index = drive.Register(kIndexRegister);
  if (address != kDataRegister || index >= kBytes) return false;
  bytes_[index] = value;
  return true;
}

uint16_t BiquadCoefficients::Coefficient(size_t k) const {
  if (k >= kCoefficients) throw std::out_of_range("biquad coefficient number past 15");
  return static_cast<uint16_t>(bytes_[2 * k] | (bytes_[2 * k + 1] << 8));
}

void BiquadCoefficients::SetCoefficient(size_t k, uint16_t value) {
  if (k >= kCoefficients) throw std::out_of_range("biquad coefficient number past 15");
  bytes_[2 * k] = static_cast<uint8_t>(value & 0xFF);
  bytes_[2 * k + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace sim
