// The parameter library's names for its status numbers and the composition of a status code, as
// its code has always used them. They come from the shared table, status/drive_status.h, where
// the numbers, their texts and the other names are.
#pragma once

#include "status/drive_status.h"

namespace tamrix::status {

using drive_status::kAddressMismatch;
using drive_status::kInvalidLinkType;
using drive_status::kInvalidParameter;
using drive_status::kNoResponse;
using drive_status::kOk;
using drive_status::kOutOfRange;
using drive_status::kSerialNumberTooLong;
using drive_status::kStoppedByCaller;
using drive_status::kSystemError;
using drive_status::kTransferError;
using drive_status::kWindowAddress;
using drive_status::kWrongDataType;
using drive_status::kWrongLogicVersion;
using drive_status::kWrongModel;
using drive_status::kWrongOpMode;

using drive_status::Context;
using drive_status::kContextUnit;
using drive_status::WithContext;
using drive_status::WithVariable;

}  // namespace tamrix::status
