// The feedback device's memory as the generation 1 path and the drive's copy reach it: the two
// calibration parameters, the motor database read from, compared with and written into the
// device, and the device-information bytes of the drive's copy.
//
// Each operation that works the device's memory directly holds the drive in diagnostics mode for
// its own duration: entered at the start, left at the end. A failure once the mode is in effect
// ends the operation at once; the device is write-protected again and the port released where the
// operation had opened it, but diagnostics mode and the fast rate are left as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tamrix.h"
#include "tamrix/feedback/device_link.h"
#include "tamrix/feedback/motor_database_block.h"

namespace tamrix {
class RegisterMap;
}

namespace tamrix::feedback {

// An output that no operation has determined yet (99999).
inline constexpr int32_t kNotDetermined = TAMRIX_QRV_NOT_SET;

// What a compare or a verified write reports beside its status. Fields that nothing set stay at
// kNotDetermined.
struct MotorDatabaseReport {
  int32_t retries = 0;
  int32_t index = kNotDetermined;      // the byte (compare) or the word pair (write)
  int32_t readValue = kNotDetermined;  // the byte or word read back
  int32_t expected = kNotDetermined;   // what it should have been
};

class FeedbackMemory {
 public:
  FeedbackMemory(RegisterMap& registers, DriveLink& drive) : link_(drive), registers_(registers) {}
  FeedbackMemory(const FeedbackMemory&) = delete;
  FeedbackMemory& operator=(const FeedbackMemory&) = delete;

  // Generation 1: a calibration parameter by name.
  int32_t ReadParameter(std::string_view name, double& value);
  int32_t WriteParameter(std::string_view name, double value);

  // The drive's copy of the motor database, re-read once after a pause when its sum is wrong.
  int32_t ReadMotorDatabase(std::array<int32_t, kMotorDatabaseSize>& values);
  // Compares `values` with the drive's copy; a differing byte is read again after a pause.
  int32_t CheckMotorDatabase(MotorDatabaseValues values, MotorDatabaseReport& report);
  // Generation 1: writes all 192 words, then verifies through the drive's copy.
  int32_t WriteMotorDatabase(MotorDatabaseValues values);
  // Generation 1: writes only the word pairs that differ from the drive's copy, verifying each.
  int32_t WriteVerifyMotorDatabase(MotorDatabaseValues values, MotorDatabaseReport& report);
  // Bytes 509, 510 and 511 of the drive's memory window.
  using DeviceInformation = std::array<int32_t, TAMRIX_QRV_INFO_SIZE>;
  int32_t ReadDeviceInformation(DeviceInformation& info);

  uint8_t PortShadow() const { return shadow22_; }

 private:
  int32_t ReadCopy(std::array<uint8_t, kMotorDatabaseSize>& bytes, uint32_t pauseMs);

  DeviceLink link_;
  RegisterMap& registers_;
  // What register 22 was last set to.
  uint8_t shadow22_ = 0;
};

}  // namespace tamrix::feedback
