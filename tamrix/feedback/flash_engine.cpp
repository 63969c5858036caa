#include "tamrix/feedback/flash_engine.h"

#include <algorithm>

#include "status/drive_status.h"

namespace tamrix::feedback {
namespace {

constexpr uint32_t kSelectRegister = 23;
constexpr uint32_t kPortRegister = 22;
constexpr uint32_t kOutputRegister = 24;
constexpr uint32_t kHighestAddress = 0x1000000;
constexpr uint32_t kEraseAddress = 0x3FF00;
constexpr size_t kPageSize = 256;
constexpr size_t kPages = kImageSize / kPageSize;
constexpr uint32_t kEraseSettleMs = 1000;
constexpr uint32_t kPageProgramPauseMs = 10;

uint32_t DatabaseSum(const ImageBuffer& image) {
  uint32_t sum = 0;
  for (size_t i = kImageDatabaseOffset; i < kImageChecksumOffset; ++i) sum += image[i];
  return sum;
}

}  // namespace

bool ImageChecksumCorrect(const ImageBuffer& image) {
  return ((DatabaseSum(image) + image[kImageChecksumOffset]) & 0xFF) == 0xFF;
}

void ComputeImageChecksum(ImageBuffer& image) {
  image[kImageChecksumOffset] = static_cast<uint8_t>(~DatabaseSum(image) & 0xFF);
}

int32_t FlashEngine::Send(uint8_t code, uint8_t byte) {
  const int32_t result = link_.WriteRetried(kSelectRegister, code);
  if (result != status::kOk) return result;
  return link_.WriteRetried(kPortRegister, byte);
}

int32_t FlashEngine::SendAndRead(uint8_t code, uint8_t& value) {
  const int32_t result = Send(code, 0);
  if (result != status::kOk) return result;
  uint32_t read = 0;
  const int32_t got = link_.Read(kOutputRegister, read);
  if (got == status::kOk) value = static_cast<uint8_t>(read);
  return got;
}

int32_t FlashEngine::NextByte(uint8_t& value) {
  const int32_t result = link_.WriteRetried(kPortRegister, 0);
  if (result != status::kOk) return result;
  uint32_t read = 0;
  const int32_t got = link_.Read(kOutputRegister, read);
  if (got == status::kOk) value = static_cast<uint8_t>(read);
  return got;
}

int32_t FlashEngine::SetAddress(uint32_t address) {
  if (address > kHighestAddress) return status::kOk;
  const uint8_t bytes[3] = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                            static_cast<uint8_t>(address)};
  const uint8_t setCodes[3] = {kSetAddressHigh, kSetAddressMiddle, kSetAddressLow};
  const uint8_t readCodes[3] = {kReadAddressHigh, kReadAddressMiddle, kReadAddressLow};
  for (int i = 0; i < 3; ++i) {
    const int32_t result = Send(setCodes[i], bytes[i]);
    if (result != status::kOk) return result;
  }
  bool taken = true;
  for (int i = 0; i < 3; ++i) {
    uint8_t back = 0;
    const int32_t result = SendAndRead(readCodes[i], back);
    if (result != status::kOk) return result;
    taken = taken && back == bytes[i];
  }
  return taken ? status::kOk : kAddressNotTaken;
}

// A sequence does not go on at an address the engine did not take: it would read, or program, the
// wrong part of the flash.
int32_t FlashEngine::SetAddressIn(uint32_t address) {
  const int32_t result = SetAddress(address);
  return result == kAddressNotTaken ? status::kTransferError : result;
}

template <typename Done>
int32_t FlashEngine::WaitForStatus(Done done, uint32_t boundMs, bool reissue) {
  const uint32_t start = link_.TickMs();
  for (;;) {
    if (reissue) {
      const int32_t result = Instruction(kReadStatus);
      if (result != status::kOk) return result;
    }
    uint8_t value = 0;
    const int32_t result = ReadStatus(value);
    if (result != status::kOk) return result;
    if (done(value)) return status::kOk;
    if (link_.TickMs() - start >= boundMs) return status::kQrvNotReady;
  }
}

int32_t FlashEngine::ReadImage(ImageBuffer& image) {
  int32_t result = SetAddressIn(kImageAddress);
  if (result == status::kOk) result = Instruction(kRead);
  if (result == status::kOk) {
    result = WaitForStatus([](uint8_t s) { return (s & kDataReady) != 0; }, kDataReadyWaitMs,
                           false);
  }
  if (result == status::kOk) result = SendAndRead(kFetch, image[0]);
  for (size_t i = 1; i < image.size() && result == status::kOk; ++i) result = NextByte(image[i]);
  return result;
}

int32_t FlashEngine::Erase() {
  int32_t result = Instruction(kWriteEnable);
  if (result == status::kOk) result = SetAddressIn(kEraseAddress);
  if (result == status::kOk) result = Instruction(kWriteEnable);
  if (result == status::kOk) result = Instruction(kSectorErase);
  if (result != status::kOk) return result;
  link_.Sleep(kEraseSettleMs);
  result = WaitForStatus([](uint8_t s) { return (s & kWriteInProgress) == 0; }, kEraseWaitMs, true);
  if (result == status::kOk) result = Instruction(kWriteDisable);
  if (result == status::kOk) result = Instruction(kEndCommand);
  uint8_t discarded = 0;
  if (result == status::kOk) result = SendAndRead(kFetch, discarded);
  if (result != status::kOk) return result;
  link_.Sleep(kEraseSettleMs);
  return status::kOk;
}

int32_t FlashEngine::Program(const ImageBuffer& image) {
  for (size_t page = 0; page < kPages; ++page) {
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(page * kPageSize);
    const auto last = first + kPageSize;
    if (std::all_of(first, last, [](uint8_t b) { return b == 0xFF; })) continue;
    int32_t result = Instruction(kWriteEnable);
    if (result != status::kOk) return result;
    link_.Sleep(kPageProgramPauseMs);
    result = SetAddressIn(kImageAddress + static_cast<uint32_t>(page * kPageSize));
    if (result == status::kOk) result = Data(*first);
    if (result == status::kOk) result = Instruction(kPageProgram);
    for (auto it = first + 1; it != last && result == status::kOk; ++it) result = Data(*it);
    if (result == status::kOk) result = Instruction(kEndCommand);
    uint8_t discarded = 0;
    if (result == status::kOk) result = SendAndRead(kFetch, discarded);
    if (result == status::kOk) result = Instruction(kReadStatus);
    if (result == status::kOk) {
      result = WaitForStatus(
          [](uint8_t s) {
            return (s & (kWriteInProgress | kWriteEnableLatch)) !=
                   (kWriteInProgress | kWriteEnableLatch);
          },
          kProgramWaitMs, false);
    }
    if (result == status::kOk) result = Instruction(kWriteDisable);
    if (result != status::kOk) return result;
  }
  return status::kOk;
}

}  // namespace tamrix::feedback
