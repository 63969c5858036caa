// The link's status numbers. The parameter library composes them with its own contexts, so the
// numbers are fixed: they are what a drive engineer sees in the message texts.
#pragma once

#include <cstdint>

namespace commtamrix::status {

inline constexpr int32_t kNoResponse = 0;
inline constexpr int32_t kOk = 1;
inline constexpr int32_t kNoSuchPort = 2;
inline constexpr int32_t kOutputError = 3;
inline constexpr int32_t kWrongAddress = 4;
inline constexpr int32_t kWrongData = 5;
inline constexpr int32_t kEepromNotReady = 6;
inline constexpr int32_t kInvalidParameter = 8;
inline constexpr int32_t kNodeDeleteFailed = 10;
inline constexpr int32_t kTransferError = 10;
inline constexpr int32_t kControllerDeleteFailed = 11;
inline constexpr int32_t kTransportReadFailed = 15;
inline constexpr int32_t kTransportWriteFailed = 16;
inline constexpr int32_t kNoPortOpen = 17;
inline constexpr int32_t kNothingToFlush = 18;
inline constexpr int32_t kDrainFailed = 20;
inline constexpr int32_t kNodeValidateFailed = 27;
inline constexpr int32_t kControllerValidateFailed = 28;
inline constexpr int32_t kNoTransport = 29;

}  // namespace commtamrix::status
