// QRV diagnostics mode and the link rate around it.
//
// In diagnostics mode the drive connects the feedback device's memory to its registers 22-24
// instead of reading the device itself. Bit 1 of register 58 asks for it, bit 6 tells that it is
// in effect; the drive needs a while for each change, so both directions end with a fixed second.
// On leaving, the drive reads the device again into the copy it keeps in its memory window:
// whatever verifies through that copy reads it only after that second.
//
// Moving a device's memory bit by bit or byte by byte is tens of thousands of register commands,
// so the operations switch the serial line to 115200 baud while the drive is in diagnostics mode,
// where the drive follows; setup switch bit 3 of register 25 forbids that for the operations that
// heed it. Every switch of rate or mode is followed by a pause, an emptied line and a pause.
#pragma once

#include <cstdint>

#include "tamrix/feedback/device_link.h"

namespace tamrix::feedback {

inline constexpr uint32_t kStatusRegister = 58;
inline constexpr uint32_t kDiagnosticsRequest = 0x02;
inline constexpr uint32_t kDiagnosticsInEffect = 0x40;
inline constexpr uint32_t kSwitchRegister = 25;
inline constexpr uint32_t kFastRateForbidden = 0x08;
inline constexpr uint32_t kModeChangeMs = 1000;
inline constexpr uint32_t kRatePauseMs = 100;

// Asks for diagnostics mode and, a second later, checks that it is in effect: 1, 50 when it is
// not, or the status of a register command that failed twice.
int32_t EnterDiagnostics(DeviceLink& link);
// Drops the request and checks that the mode is gone (51 when not), then gives the drive its
// second to read the device again: 1, 51, or a register command's status.
int32_t LeaveDiagnostics(DeviceLink& link);
// Whether setup switch bit 3 of register 25 leaves the fast rate to these operations. Read with
// one retry; a register that cannot be read counts as allowing it.
bool FastRateSwitchAllows(DeviceLink& link);

// The link's rate for one operation. Only the serial line has a rate: on the network link there is
// nothing to switch.
class LinkRate {
 public:
  explicit LinkRate(DeviceLink& link) : link_(link) {}
  // Goes to 115200 baud when `allowed`; the status of the change (1 when nothing was changed).
  int32_t GoFast(bool allowed);
  // Back to 19200 baud if GoFast changed the rate; the status of the change, 1 when there was
  // none.
  int32_t ReturnToNormal();
  bool IsFast() const { return fast_; }

 private:
  DeviceLink& link_;
  bool fast_ = false;
};

}  // namespace tamrix::feedback
