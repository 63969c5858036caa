// The motor database's fields: where each lives in the 384 bytes, how it is encoded and in which
// unit it is shown, a cache of the bytes the fields use, and the display texts.
//
// Encodings (kinds): 1 the byte; 2 the year 2000 + byte; 3 twice the byte (pole pairs to poles);
// 11 the resistance limit 6810 / (128 / b - 1) in unsigned 32-bit integers; 101 a 16-bit floating
// value, exponent byte (signed) at the position and mantissa byte just below it; 201 a text of up
// to 16 characters from the position upward.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tamrix/feedback/motor_database_block.h"

namespace tamrix {
class RegisterMap;
}

namespace tamrix::feedback {

enum class FieldKind : int32_t {
  kByte = 1,
  kYear = 2,
  kDoubled = 3,
  kResistanceLimit = 11,
  kFloat16 = 101,
  kText = 201,
};

struct MotorField {
  int32_t id;
  std::string_view name;
  uint16_t position;
  FieldKind kind;
  std::string_view unit;
};

// Every field, in ascending order of name (ignoring case), the order of their ids.
std::span<const MotorField> MotorFields();

// Looked up without regard to letter case; null when the name is not a field.
const MotorField* FindMotorField(std::string_view name);

// The longest display text (a kind-101 value of 39 integer digits, negative) and its terminator.
inline constexpr size_t kLongestFieldText = 46;
static_assert(kLongestFieldText <= TAMRIX_MOTOR_TEXT_SIZE, "a display text fits its buffer");
// What a resistance limit shows when its formula divides by zero (a byte of 0 or 65-128).
inline constexpr std::string_view kUndefinedLimit = "N/A";

// The display texts of the encodings.
std::string FormatFloat16(uint8_t exponent, uint8_t mantissa);
std::string FormatResistanceLimit(uint8_t byte);

class MotorDatabase {
 public:
  explicit MotorDatabase(RegisterMap& registers) : registers_(registers) {}
  MotorDatabase(const MotorDatabase&) = delete;
  MotorDatabase& operator=(const MotorDatabase&) = delete;

  // Reads every field's bytes from the drive's copy into the cache: 1, or the status of the first
  // window read that failed (the cache keeps what was read before it).
  int32_t Load();
  // The display text of a field from the cache (zeros until the first load): 1, or 8.
  int32_t Text(std::string_view name, std::string& text) const;
  // The unit text of a field: 1, or 8.
  static int32_t Unit(std::string_view name, std::string& unit);

  int32_t Cached(size_t position) const { return cache_.at(position); }

 private:
  RegisterMap& registers_;
  std::array<int32_t, kMotorDatabaseSize> cache_{};
};

}  // namespace tamrix::feedback
