// The feedback-device operations' names for their status numbers, as their code has always used
// them. They come from the shared table, status/drive_status.h, where the numbers and their texts
// are; there the QRV device's own errors carry "Qrv" in their names.
#pragma once

#include <cstdint>

#include "status/drive_status.h"

namespace tamrix::feedback::status {

using drive_status::kInvalidParameter;
using drive_status::kOk;
using drive_status::kOutOfRange;
using drive_status::kTransferError;
using drive_status::kVerifyFailed;
using drive_status::kWrongLogicVersion;

using drive_status::kDiagnosticsNotEntered;
using drive_status::kDiagnosticsNotLeft;
inline constexpr int32_t kWrongData = drive_status::kWrongQrvData;
inline constexpr int32_t kWrongChecksum = drive_status::kWrongQrvChecksum;
inline constexpr int32_t kReadBackDiffers = drive_status::kQrvReadBackDiffers;
inline constexpr int32_t kNotReady = drive_status::kQrvNotReady;

// Outputs that no operation has determined yet.
inline constexpr int32_t kNotDetermined = TAMRIX_QRV_NOT_SET;

}  // namespace tamrix::feedback::status
