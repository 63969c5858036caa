// The drive as the feedback-device code reaches it: single FPGA registers through the link's
// register commands, the link's rate and input queue, and the clock the link runs on. Holds no
// state of its own; every call goes to the drive link.
#pragma once

#include <cstdint>

#include "tamrix/link/drive_link.h"

namespace tamrix::feedback {

class DeviceLink {
 public:
  explicit DeviceLink(DriveLink& drive) : drive_(drive) {}

  static constexpr int32_t kNormalBaud = 19200;
  static constexpr int32_t kFastBaud = 115200;

  // One register command each.
  int32_t Read(uint32_t reg, uint32_t& value);
  int32_t Write(uint32_t reg, uint32_t value);
  // The same, tried a second time when the first attempt fails.
  int32_t ReadRetried(uint32_t reg, uint32_t& value);
  int32_t WriteRetried(uint32_t reg, uint32_t value);

  // Whether the link is the serial line (the only link with a rate to change).
  bool IsSerial();
  int32_t ChangeRate(int32_t baud);
  // Empties the line; what it reports is of no interest to these operations.
  void Flush();

  uint32_t TickMs();
  // Gives up the processor for `ms`.
  void Sleep(uint32_t ms);
  // Holds on until `ms` have passed on the tick counter (the drive's fixed settling times).
  void BusyWait(uint32_t ms);
  // Sleep, empty the line, sleep: the pause around every change of mode or rate.
  void SleepFlushSleep(uint32_t ms) {
    Sleep(ms);
    Flush();
    Sleep(ms);
  }

 private:
  DriveLink& drive_;
};

}  // namespace tamrix::feedback
