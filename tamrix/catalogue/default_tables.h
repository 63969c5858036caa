// The per-model default values of the user and manufacturer parameter sets, one table for each
// link and logic generation. Each entry holds the text a parameter file would carry, per model.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tamrix {

inline constexpr int kDefaultModelColumns = 8;
// Model numbers in column order: M7Q-B, M7Q-A, M7Q-D, M7Q-E, M7Q-F, M7Q-G, M7Q-H, M7Q-C.
inline constexpr std::array<int32_t, kDefaultModelColumns> kDefaultColumnModels = {
    31, 30, 15, 14, 29, 27, 26, 28};

struct DefaultEntry {
  int32_t number;  // 1, 2, 3, ... in table order; names the entry in status codes
  const char* name;  // matched without regard to case
  std::array<const char*, kDefaultModelColumns> texts;
};

struct DefaultTable {
  const char* name;
  std::span<const DefaultEntry> entries;  // without the terminator
};

enum class DefaultSet { kUser, kManufacturer };

const DefaultTable& UserSerialDefaults();
const DefaultTable& UserSerialDefaults4();
const DefaultTable& UserNetworkDefaults();
const DefaultTable& UserNetworkDefaults4();
const DefaultTable& MfgSerialDefaults();
const DefaultTable& MfgSerialDefaults4();
const DefaultTable& MfgNetworkDefaults();
const DefaultTable& MfgNetworkDefaults4();

// The column of a model number, or -1.
int DefaultColumnOf(int32_t model);

}  // namespace tamrix
