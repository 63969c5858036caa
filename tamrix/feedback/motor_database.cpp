#include "tamrix/feedback/motor_database.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tamrix/access/register_map.h"
#include "tamrix/feedback/names.h"

namespace tamrix::feedback {
namespace {

// In ascending order of name, ignoring case, for the binary search; the ids count 1-20 in this
// order. MotTLim and RLim show the same byte in two ways.
constexpr std::array<MotorField, 20> kFields = {{
    {1, "DCWeek", 238, FieldKind::kByte, "Weeks"},
    {2, "DCYear", 239, FieldKind::kYear, "Years"},
    {3, "DPoles", 383, FieldKind::kByte, "Pole Pairs"},
    {4, "JMtot", 119, FieldKind::kFloat16, "Kg-cm2"},
    {5, "Kdv", 121, FieldKind::kFloat16, "MN-m/kRPM"},
    {6, "Ke", 127, FieldKind::kFloat16, "Vrms/rad/sec"},
    {7, "Kt", 125, FieldKind::kFloat16, "N-m/Arms"},
    {8, "KVPAuto", 377, FieldKind::kFloat16, "Arms/rad/sec"},
    {9, "Ldll", 379, FieldKind::kFloat16, "Henry"},
    {10, "Lqll", 381, FieldKind::kFloat16, "Henry"},
    {11, "MemSum", 1, FieldKind::kByte, "   "},
    {12, "MemVer", 0, FieldKind::kByte, "   "},
    {13, "MICont", 373, FieldKind::kFloat16, "Arms"},
    {14, "MIPeak", 375, FieldKind::kFloat16, "Arms"},
    {15, "MNum", 240, FieldKind::kText, "..."},
    {16, "MotTLim", 382, FieldKind::kByte, "Counts"},
    {17, "MPoles", 256, FieldKind::kDoubled, "Poles"},
    {18, "MTF0", 371, FieldKind::kFloat16, "Hz"},
    {19, "RLim", 382, FieldKind::kResistanceLimit, "Ohs"},
    {20, "Rll", 123, FieldKind::kFloat16, "Ohm"},
}};

constexpr size_t kTextLength = 16;
constexpr double kDecimalScale = 100000.0;
constexpr uint32_t kLimitNumerator = 6810;

}  // namespace

std::span<const MotorField> MotorFields() { return kFields; }

const MotorField* FindMotorField(std::string_view name) {
  const auto it = std::lower_bound(kFields.begin(), kFields.end(), name,
                                   [](const MotorField& f, std::string_view key) {
                                     return CompareIgnoringCase(f.name, key) < 0;
                                   });
  if (it == kFields.end() || CompareIgnoringCase(it->name, name) != 0) return nullptr;
  return &*it;
}

std::string FormatFloat16(uint8_t exponentByte, uint8_t mantissa) {
  const auto exponent = static_cast<int8_t>(exponentByte);
  double value = 0.0;
  if (exponent == -128 && mantissa == 0) {
    value = 0.0;
  } else if (mantissa < 128) {
    value = std::ldexp(1.0 + mantissa / 128.0, exponent);
  } else {
    // Negative values carry 2, not 1, as their constant term.
    value = -std::ldexp(2.0 + (mantissa - 128) / 128.0, exponent);
  }
  // Five decimals, halves rounded upward.
  const double scaled = value * kDecimalScale;
  double rounded = std::floor(scaled);
  if (scaled - rounded >= 0.5) rounded = std::ceil(scaled);
  double shown = rounded / kDecimalScale;
  if (shown == 0.0) shown = 0.0;  // no "-0.00000" for a tiny negative value
  char text[64];
  std::snprintf(text, sizeof text, "%0.5f", shown);
  return text;
}

std::string FormatResistanceLimit(uint8_t byte) {
  // The integer formula divides by zero for 0 (128 / b) and for 65-128 (128 / b - 1).
  if (byte == 0) return std::string(kUndefinedLimit);
  const uint32_t divisor = 128u / byte - 1u;  // wraps for b above 128, which then gives 0
  if (divisor == 0) return std::string(kUndefinedLimit);
  return std::to_string(kLimitNumerator / divisor);
}

int32_t MotorDatabase::Load() {
  const auto read = [this](uint32_t position) {
    uint8_t byte = 0;
    const int32_t result = registers_.ReadMtrByteLow(position, byte);
    if (result == status::kOk) cache_[position] = byte;
    return result;
  };
  for (const MotorField& field : kFields) {
    int32_t result = status::kOk;
    switch (field.kind) {
      case FieldKind::kText:
        for (uint32_t i = 0; i < kTextLength && result == status::kOk; ++i) {
          result = read(field.position + i);
        }
        break;
      case FieldKind::kFloat16:
        result = read(field.position);
        if (result == status::kOk) result = read(field.position - 1u);
        break;
      default:
        result = read(field.position);
        break;
    }
    if (result != status::kOk) return result;
  }
  return status::kOk;
}

int32_t MotorDatabase::Text(std::string_view name, std::string& text) const {
  const MotorField* field = FindMotorField(name);
  if (field == nullptr) return status::kInvalidParameter;
  const int32_t byte = cache_[field->position];
  switch (field->kind) {
    case FieldKind::kByte: text = std::to_string(byte); break;
    case FieldKind::kYear: text = std::to_string(2000 + byte); break;
    case FieldKind::kDoubled: text = std::to_string(2 * byte); break;
    case FieldKind::kResistanceLimit:
      text = FormatResistanceLimit(static_cast<uint8_t>(byte));
      break;
    case FieldKind::kFloat16:
      text = FormatFloat16(static_cast<uint8_t>(byte),
                           static_cast<uint8_t>(cache_[field->position - 1u]));
      break;
    case FieldKind::kText:
      text.clear();
      for (size_t i = 0; i < kTextLength; ++i) {
        const auto c = static_cast<char>(cache_[field->position + i] & 0xFF);
        if (c == '\0') break;
        text.push_back(c);
      }
      break;
  }
  return status::kOk;
}

int32_t MotorDatabase::Unit(std::string_view name, std::string& unit) {
  const MotorField* field = FindMotorField(name);
  if (field == nullptr) return status::kInvalidParameter;
  unit = std::string(field->unit);
  return status::kOk;
}

}  // namespace tamrix::feedback
