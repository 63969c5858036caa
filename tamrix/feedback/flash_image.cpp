#include "tamrix/feedback/flash_image.h"

#include <algorithm>
#include <string>

#include "tamrix/access/online_access.h"
#include "tamrix/feedback/feedback_memory.h"

namespace tamrix::feedback {
namespace {

constexpr uint8_t kFirstGenerationHigh = 0;
constexpr uint8_t kFirstGenerationMiddle = 0;
constexpr uint8_t kSecondGenerationHigh = 3;
constexpr uint8_t kSecondGenerationMiddle = 254;
constexpr int32_t kRdsinImageBias = 10;

}  // namespace

int32_t FlashImage::Begin(LinkRate& rate, bool& entered) {
  const int32_t result = EnterDiagnostics(link_);
  entered = result == status::kOk;
  if (!entered) return result;
  (void)rate.GoFast(true);
  link_.SleepFlushSleep(kRatePauseMs);
  image_.fill(0);
  FlashEngine engine(link_);
  return engine.ReadImage(image_);
}

int32_t FlashImage::Finish(LinkRate& rate) {
  int32_t result = LeaveDiagnostics(link_);
  if (result == status::kOk) result = rate.ReturnToNormal();
  link_.SleepFlushSleep(kRatePauseMs);
  return result;
}

int32_t FlashImage::Rewrite(Rewritten& outcome) {
  ComputeImageChecksum(image_);
  const ImageBuffer written = image_;
  FlashEngine engine(link_);
  int32_t result = engine.Erase();
  if (result == status::kOk) result = engine.Program(image_);
  if (result != status::kOk) return result;
  image_.fill(0);
  result = engine.ReadImage(image_);
  if (result != status::kOk) return result;
  outcome.checksumCorrect = ImageChecksumCorrect(image_);
  outcome.matches = image_ == written;
  return status::kOk;
}

int32_t FlashImage::ReadImage(std::span<int32_t, kImageSize> image) {
  LinkRate rate(link_);
  bool entered = false;
  const int32_t read = Begin(rate, entered);
  // What was read goes out also when the read broke off: the rest of the buffer is cleared.
  if (entered) std::copy(image_.begin(), image_.end(), image.begin());
  if (read != status::kOk) return read;
  const bool correct = ImageChecksumCorrect(image_);
  const int32_t finished = Finish(rate);
  return correct ? finished : status::kWrongQrvChecksum;
}

int32_t FlashImage::CorrectChecksum() {
  LinkRate rate(link_);
  bool entered = false;
  int32_t result = Begin(rate, entered);
  // An image that could not be read whole is never written back.
  if (result != status::kOk) return result;
  Rewritten outcome;
  result = Rewrite(outcome);
  if (result != status::kOk) return result;
  const int32_t finished = Finish(rate);
  if (!outcome.checksumCorrect) return status::kWrongQrvChecksum;
  if (!outcome.matches) return status::kVerifyFailed;
  return finished;
}

int32_t FlashImage::WriteVerifyMotorDatabase(MotorDatabaseValues values, int32_t auxByte,
                                             int32_t rdsinByte) {
  int32_t result = ValidateMotorDatabase(values);
  if (result != status::kOk) return result;
  LinkRate rate(link_);
  bool entered = false;
  result = Begin(rate, entered);
  if (result != status::kOk) return result;
  // An image whose checksum is already wrong is not trusted with a rewrite.
  const bool readCorrect = ImageChecksumCorrect(image_);
  Rewritten outcome;
  if (readCorrect) {
    for (size_t i = 0; i + 1 < kMotorDatabaseSize; ++i) {
      image_[kImageDatabaseOffset + i] = static_cast<uint8_t>(values[i]);
    }
    image_[kImageRdsinOffset] = static_cast<uint8_t>(rdsinByte & 0xFF);
    image_[kImageAuxOffset] = static_cast<uint8_t>(auxByte & 0xFF);
    result = Rewrite(outcome);
    if (result != status::kOk) return result;
  }
  const int32_t finished = Finish(rate);
  if (!readCorrect || !outcome.checksumCorrect) return status::kWrongQrvChecksum;
  if (!outcome.matches) return status::kVerifyFailed;
  return finished;
}

bool FlashImage::VersionTestPasses() {
  std::string text;
  if (online_.GetString("VerLW", text) != status::kOk || text.size() < 4) return false;
  if (text[0] > '3') return true;
  if (text[0] != '3') return false;
  if (text[2] > '2') return true;
  return text[2] == '2' && text[3] >= 'N';
}

int32_t FlashImage::CheckGeneration(GenerationCheck& check) {
  GenerationCheck found;
  found.versionPasses = VersionTestPasses();
  const bool switchAllows = FastRateSwitchAllows(link_);
  const bool fast = switchAllows && found.versionPasses;
  found.rateCode = fast ? kFastRateCode : kNormalRateCode;
  int32_t result = EnterDiagnostics(link_);
  if (result != status::kOk) return result;
  LinkRate rate(link_);
  (void)rate.GoFast(fast);
  link_.SleepFlushSleep(kRatePauseMs);

  // After reading the device itself the drive leaves the engine's address at the settings' page
  // of a generation 2 device, and at 0 with a generation 1 device, which has no flash.
  FlashEngine engine(link_);
  uint8_t high = 0, middle = 0, low = 0;
  int32_t readBack = engine.SendAndRead(FlashEngine::kReadAddressHigh, high);
  if (readBack == status::kOk) {
    readBack = engine.SendAndRead(FlashEngine::kReadAddressMiddle, middle);
  }
  if (readBack == status::kOk) readBack = engine.SendAndRead(FlashEngine::kReadAddressLow, low);
  if (low != 0) {
    found.generation = kUnknownGeneration;
  } else if (high == kFirstGenerationHigh && middle == kFirstGenerationMiddle) {
    found.generation = 1;
  } else if (high == kSecondGenerationHigh && middle == kSecondGenerationMiddle) {
    found.generation = 2;
  } else {
    found.generation = kUnknownGeneration;
  }
  if (found.generation == 1) found.capable = found.versionPasses ? 1 : 0;
  if (found.generation == 2) found.capable = found.versionPasses && switchAllows ? 1 : 0;

  result = LeaveDiagnostics(link_);
  if (result != status::kOk) return result;
  (void)rate.ReturnToNormal();
  link_.SleepFlushSleep(kRatePauseMs);
  // A device whose address could not be read back is not identified.
  if (readBack != status::kOk) return readBack;
  check = found;
  return status::kOk;
}

int32_t FlashImage::WriteVerifyByGeneration(MotorDatabaseValues values, int32_t auxByte,
                                            int32_t rdsinOffset) {
  if (static_cast<uint32_t>(auxByte) >= 256 || static_cast<uint32_t>(rdsinOffset) >= 256) {
    return status::kOutOfRange;
  }
  // Refused before anything is written, so that no path changes the offset and then refuses the
  // database.
  int32_t result = ValidateMotorDatabase(values);
  if (result != status::kOk) return result;
  GenerationCheck check;
  result = CheckGeneration(check);
  if (result != status::kOk) return result;
  if (check.generation == 1 && check.capable == 1) {
    result = memory_.WriteParameter("RDSinOffset", rdsinOffset);
    if (result != status::kOk) return result;
    MotorDatabaseReport scratch;
    return memory_.WriteVerifyMotorDatabase(values, scratch);
  }
  if (check.generation == 2 && check.capable == 1) {
    const int32_t rdsinByte = rdsinOffset - kRdsinImageBias;
    if (rdsinByte < 0 || rdsinByte > 255) return status::kOutOfRange;
    return WriteVerifyMotorDatabase(values, auxByte, rdsinByte);
  }
  // Nothing is written: say why.
  if (check.generation != kUnknownGeneration && !check.versionPasses) {
    return status::kWrongLogicVersion;
  }
  return status::kQrvNotReady;
}

}  // namespace tamrix::feedback
