// Status numbers of the feedback-device operations (their texts are in the error message table).
#pragma once

#include <cstdint>

namespace tamrix::feedback::status {

inline constexpr int32_t kOk = 1;
inline constexpr int32_t kInvalidParameter = 8;
inline constexpr int32_t kTransferError = 10;
inline constexpr int32_t kWrongLogicVersion = 11;
inline constexpr int32_t kVerifyFailed = 13;
inline constexpr int32_t kOutOfRange = 23;
inline constexpr int32_t kWrongData = 40;
inline constexpr int32_t kWrongChecksum = 41;
inline constexpr int32_t kReadBackDiffers = 42;
inline constexpr int32_t kNotReady = 49;
inline constexpr int32_t kDiagnosticsNotEntered = 50;
inline constexpr int32_t kDiagnosticsNotLeft = 51;

// Outputs that no operation has determined yet.
inline constexpr int32_t kNotDetermined = 99999;

}  // namespace tamrix::feedback::status
