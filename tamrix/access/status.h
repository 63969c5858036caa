// Status numbers of the parameter library and how a status code is put together: an exported
// operation adds its context (context x 10000) to an inner error once; a value that already
// carries a context passes through unchanged.
#pragma once

#include <cstdint>

namespace tamrix::status {

inline constexpr int32_t kNoResponse = 0;
inline constexpr int32_t kOk = 1;
inline constexpr int32_t kAddressMismatch = 7;
inline constexpr int32_t kInvalidParameter = 8;
inline constexpr int32_t kWrongModel = 9;
inline constexpr int32_t kTransferError = 10;
inline constexpr int32_t kWrongLogicVersion = 11;
inline constexpr int32_t kWrongDataType = 21;
inline constexpr int32_t kWrongOpMode = 22;
inline constexpr int32_t kOutOfRange = 23;
inline constexpr int32_t kWindowAddress = 5;
inline constexpr int32_t kSystemError = 99;

// Operation contexts of a status code.
enum class Context : int32_t {
  kLoadFromFpga = 1,
  kSendToFpga = 2,
  kLoadFromEeprom = 3,
  kSendToEeprom = 4,
  kReadFile = 5,
  kWriteFile = 6,
  kEraseEeprom = 7,
  kDriveModeOrModel = 8,
  kLogicVersion = 9,
  kLoadDefaults = 10,
};

inline constexpr int32_t kContextUnit = 10000;

// An inner error (below 10000, possibly with a variable number already packed in) with the
// operation's context added; a code that already has a context, and success, pass unchanged.
constexpr int32_t WithContext(Context context, int32_t inner) {
  if (inner == kOk || inner >= kContextUnit) return inner;
  return static_cast<int32_t>(context) * kContextUnit + inner;
}

// An error number with the number of the variable it concerns (two decimal digits).
constexpr int32_t WithVariable(int32_t variable, int32_t error) { return variable * 100 + error; }

}  // namespace tamrix::status
