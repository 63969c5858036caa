// The library's feedback-device state and operations: the generation 1 memory and the drive's
// copy (with the shadow of register 22), the generation 2 image buffer, and the motor database's
// field cache. One instance lives in the library's state for as long as the library is loaded.
#pragma once

#include "tamrix/feedback/feedback_memory.h"
#include "tamrix/feedback/flash_image.h"
#include "tamrix/feedback/motor_database.h"

namespace tamrix {
class DriveLink;
class OnlineAccess;
class RegisterMap;
}  // namespace tamrix

namespace tamrix::feedback {

struct FeedbackDevice {
  FeedbackDevice(DriveLink& drive, RegisterMap& registers, OnlineAccess& online)
      : memory(registers, drive), image(online, memory, drive), motorData(registers) {}
  FeedbackDevice(const FeedbackDevice&) = delete;
  FeedbackDevice& operator=(const FeedbackDevice&) = delete;

  FeedbackMemory memory;
  FlashImage image;
  MotorDatabase motorData;
};

}  // namespace tamrix::feedback
