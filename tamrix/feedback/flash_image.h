// The generation 2 image operations: reading the whole image, rewriting it with a corrected
// checksum or with new motor data, the checksum of the image held in memory, the check that tells
// the two device generations apart, and the motor-data writer that takes the path the check
// selects.
//
// The image buffer is kept for the life of the library; each operation that reads the device
// clears it first, and the checksum calls work on whatever it holds. A rewrite recomputes the
// checksum byte, keeps a copy of the buffer, erases the flash's last sector, programs the image,
// reads it back and compares it with the copy.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tamrix/feedback/device_link.h"
#include "tamrix/feedback/diagnostics.h"
#include "tamrix/feedback/flash_engine.h"
#include "tamrix/feedback/motor_database_block.h"

namespace tamrix {
class OnlineAccess;
}

namespace tamrix::feedback {

class FeedbackMemory;

struct GenerationCheck {
  int32_t generation = 255;  // 1, 2, or 255 when the device is neither
  int32_t rateCode = 19;     // 115 when the fast rate may be used, else 19
  int32_t capable = 0;       // 1 when this drive and logic can write the device
  bool versionPasses = false;
};

class FlashImage {
 public:
  static constexpr int32_t kFastRateCode = 115;
  static constexpr int32_t kNormalRateCode = 19;
  static constexpr int32_t kUnknownGeneration = 255;

  FlashImage(OnlineAccess& online, FeedbackMemory& memory, DriveLink& drive)
      : link_(drive), online_(online), memory_(memory) {}
  FlashImage(const FlashImage&) = delete;
  FlashImage& operator=(const FlashImage&) = delete;

  // Reads the whole image into the buffer and copies it to `image`, also when its checksum is
  // wrong (41).
  int32_t ReadImage(std::span<int32_t, kImageSize> image);
  // Reads the image, recomputes its checksum byte and rewrites it.
  int32_t CorrectChecksum();
  // Reads the image and, when its checksum is right, puts `values[0]`-`values[382]`, `rdsinByte`
  // and `auxByte` into it and rewrites it.
  int32_t WriteVerifyMotorDatabase(MotorDatabaseValues values, int32_t auxByte, int32_t rdsinByte);
  int32_t CheckGeneration(GenerationCheck& check);
  // Generation 1: RDSINOffset and the motor database through the bit-level path; generation 2:
  // through the image, with rdsinOffset - 10 as the image's byte.
  int32_t WriteVerifyByGeneration(MotorDatabaseValues values, int32_t auxByte, int32_t rdsinOffset);

  bool ChecksumCorrect() const { return ImageChecksumCorrect(image_); }
  void ComputeChecksum() { ComputeImageChecksum(image_); }
  ImageBuffer& Buffer() { return image_; }

 private:
  struct Rewritten {
    bool checksumCorrect = true;
    bool matches = true;
  };
  // Entry into diagnostics mode, the fast rate and the first read of the image.
  int32_t Begin(LinkRate& rate, bool& entered);
  int32_t Rewrite(Rewritten& outcome);
  // Leaves diagnostics mode and the fast rate: the status of the first that failed, else 1.
  int32_t Finish(LinkRate& rate);
  bool VersionTestPasses();

  DeviceLink link_;
  OnlineAccess& online_;
  FeedbackMemory& memory_;
  ImageBuffer image_{};
};

}  // namespace tamrix::feedback
