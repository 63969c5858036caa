#include "tamrix/feedback/diagnostics.h"

#include "status/drive_status.h"

namespace tamrix::feedback {

int32_t EnterDiagnostics(DeviceLink& link) {
  uint32_t value = 0;
  int32_t result = link.ReadRetried(kStatusRegister, value);
  if (result != status::kOk) return result;
  result = link.WriteRetried(kStatusRegister, value | kDiagnosticsRequest);
  if (result != status::kOk) return result;
  link.BusyWait(kModeChangeMs);
  result = link.ReadRetried(kStatusRegister, value);
  if (result != status::kOk) return result;
  return (value & kDiagnosticsInEffect) != 0 ? status::kOk : status::kDiagnosticsNotEntered;
}

int32_t LeaveDiagnostics(DeviceLink& link) {
  uint32_t value = 0;
  int32_t result = link.ReadRetried(kStatusRegister, value);
  if (result != status::kOk) return result;
  result = link.WriteRetried(kStatusRegister, value & ~kDiagnosticsRequest);
  if (result != status::kOk) return result;
  result = link.ReadRetried(kStatusRegister, value);
  if (result != status::kOk) return result;
  if ((value & kDiagnosticsInEffect) != 0) return status::kDiagnosticsNotLeft;
  link.BusyWait(kModeChangeMs);
  return status::kOk;
}

bool FastRateSwitchAllows(DeviceLink& link) {
  uint32_t value = 0;
  if (link.ReadRetried(kSwitchRegister, value) != status::kOk) return true;
  return (value & kFastRateForbidden) == 0;
}

int32_t LinkRate::GoFast(bool allowed) {
  if (!allowed || fast_ || !link_.IsSerial()) return status::kOk;
  fast_ = true;
  return link_.ChangeRate(DeviceLink::kFastBaud);
}

int32_t LinkRate::ReturnToNormal() {
  if (!fast_) return status::kOk;
  fast_ = false;
  return link_.ChangeRate(DeviceLink::kNormalBaud);
}

}  // namespace tamrix::feedback
