// The link's names for its status numbers, as its code has always used them. They come from the
// shared table, status/drive_status.h: the parameter library composes them with its own contexts,
// so the numbers are fixed; they are what a drive engineer sees in the message texts.
#pragma once

#include "status/drive_status.h"

namespace commtamrix::status {

using drive_status::kControllerDeleteFailed;
using drive_status::kControllerValidateFailed;
using drive_status::kDrainFailed;
using drive_status::kEepromNotReady;
using drive_status::kInFrameHook;
using drive_status::kInvalidParameter;
using drive_status::kNodeDeleteFailed;
using drive_status::kNodeValidateFailed;
using drive_status::kNoPortOpen;
using drive_status::kNoResponse;
using drive_status::kNoSuchPort;
using drive_status::kNothingToFlush;
using drive_status::kNoTransport;
using drive_status::kOk;
using drive_status::kOutputError;
using drive_status::kTransferError;
using drive_status::kTransportReadFailed;
using drive_status::kTransportWriteFailed;
using drive_status::kWrongAddress;
using drive_status::kWrongData;

}  // namespace commtamrix::status
