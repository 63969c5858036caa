#include "sim/serial_number.h"

#include <stdexcept>

namespace sim {

std::string SerialNumberProblem(std::string_view text) {
  if (text.size() > kSerialNumberMaxLength) {
    return "a serial number has at most " + std::to_string(kSerialNumberMaxLength) +
           " characters, not " + std::to_string(text.size());
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      return "a serial number holds printable ASCII only, not byte " + std::to_string(byte);
    }
  }
  return {};
}

void WriteSerialNumber(Eeprom::Image& image, std::string_view text) {
  if (const std::string problem = SerialNumberProblem(text); !problem.empty()) {
    throw std::invalid_argument(problem);
  }
  for (size_t i = 0; i < kSerialNumberMaxLength; ++i) {
    image[kSerialNumberFirstCell - i] =
        i < text.size() ? Eeprom::Cell(kSerialNumberRegister, static_cast<uint8_t>(text[i]))
                        : Eeprom::kErased;
  }
}

std::string ReadSerialNumber(const Eeprom::Image& image) {
  std::string text;
  for (size_t i = 0; i < kSerialNumberMaxLength; ++i) {
    const uint16_t word = image[kSerialNumberFirstCell - i];
    const auto character = static_cast<uint8_t>(word & 0xFF);
    if ((word >> 8) != kSerialNumberRegister * 2 + 1 || character == 0 || character == 0xFF) break;
    text.push_back(static_cast<char>(character));
  }
  return text;
}

}  // namespace sim
