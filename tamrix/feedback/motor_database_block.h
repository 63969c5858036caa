// The motor database block (MDB): 384 bytes of motor data, passed across the interface as 384
// 32-bit integers of 0-255. The last byte makes the low byte of the sum of all 384 equal 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

#include "tamrix.h"
#include "status/drive_status.h"

namespace tamrix::feedback {

inline constexpr size_t kMotorDatabaseSize = TAMRIX_MDB_SIZE;
using MotorDatabaseValues = std::span<const int32_t, kMotorDatabaseSize>;

template <typename T>
constexpr bool MotorDatabaseSumCorrect(std::span<const T> values) {
  uint32_t sum = 0;
  for (const T value : values) sum += static_cast<uint32_t>(value);
  return (sum & 0xFF) == 0xFF;
}

// 1, or 40 when a value lies outside 0-255, or 41 when the sum's low byte is not 0xFF.
constexpr int32_t ValidateMotorDatabase(MotorDatabaseValues values) {
  for (const int32_t value : values) {
    if (value < 0 || value > 255) return status::kWrongQrvData;
  }
  return MotorDatabaseSumCorrect<int32_t>(values) ? status::kOk : status::kWrongQrvChecksum;
}

}  // namespace tamrix::feedback
