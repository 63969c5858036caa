#include "sim/eeprom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "sim/drive.h"

namespace sim {
namespace {

constexpr uint8_t kRegDataLow = 17;
constexpr uint8_t kRegDataHigh = 18;
constexpr uint8_t kRegAddress = 19;
constexpr uint8_t kRegOperation = 20;
constexpr uint8_t kRegReadLow = 26;
constexpr uint8_t kRegReadHigh = 27;
constexpr uint8_t kRegStatus = 58;
constexpr uint8_t kReadyBit = 0x04;

constexpr uint8_t kOpExtended = 0;
constexpr uint8_t kOpWrite = 1;
constexpr uint8_t kOpRead = 2;
constexpr uint8_t kOpErase = 3;
constexpr uint8_t kExtEraseAll = 0x80;
constexpr uint8_t kExtWriteEnable = 0xC0;
constexpr uint8_t kExtWriteDisable = 0x00;

}  // namespace

Eeprom::Image Eeprom::ErasedImage() {
  Image image;
  image.fill(kErased);
  return image;
}

Eeprom::Eeprom(Image image, uint32_t busyMs) : words_(image), busyMs_(busyMs) {}

void Eeprom::PowerUp(Drive& /*drive*/) {
  // The cells survive; the interface's latches and the write enable do not.
  dataLow_ = 0;
  dataHigh_ = 0;
  addressOrInstruction_ = 0;
  readWord_ = kErased;
  writeEnabled_ = false;
  busy_ = false;
}

void Eeprom::Boot(Drive& drive) {
  // While the FPGA replays, the EEPROM is being read by the FPGA itself: a cell naming one of its
  // access registers only latches that register and starts no operation.
  replaying_ = true;
  for (size_t cell = 0; cell < kReplayedCells; ++cell) {
    const uint16_t word = words_[cell];
    const auto high = static_cast<uint8_t>(word >> 8);
    if (word == kErased || (high & 1) == 0) continue;  // not a register cell
    drive.WriteRegister(static_cast<uint8_t>(high >> 1), static_cast<uint8_t>(word & 0xFF));
  }
  replaying_ = false;
}

std::optional<uint8_t> Eeprom::Read(Drive& drive, uint8_t address) {
  switch (address) {
    case kRegReadLow: return static_cast<uint8_t>(readWord_ & 0xFF);
    case kRegReadHigh: return static_cast<uint8_t>(readWord_ >> 8);
    case kRegStatus: {
      const uint8_t others = drive.Register(kRegStatus) & static_cast<uint8_t>(~kReadyBit);
      return Ready(drive) ? static_cast<uint8_t>(others | kReadyBit) : others;
    }
    default: return std::nullopt;
  }
}

bool Eeprom::Write(Drive& drive, uint8_t address, uint8_t value) {
  if (replaying_) return false;
  switch (address) {
    case kRegDataLow: dataLow_ = value; return true;
    case kRegDataHigh: dataHigh_ = value; return true;
    case kRegAddress: addressOrInstruction_ = value; return true;
    case kRegOperation: Start(drive, value); return true;
    default: return false;
  }
}

void Eeprom::Start(Drive& drive, uint8_t operation) {
  switch (operation) {
    case kOpRead:
      readWord_ = words_[addressOrInstruction_];
      break;
    case kOpWrite:
      // Like the Microwire part, a write without a prior write enable is ignored.
      if (!writeEnabled_) break;
      words_[addressOrInstruction_] = static_cast<uint16_t>((dataHigh_ << 8) | dataLow_);
      BeginBusy(drive);
      break;
    case kOpErase:
      words_[addressOrInstruction_] = kErased;
      BeginBusy(drive);
      break;
    case kOpExtended:
      if (addressOrInstruction_ == kExtWriteEnable) writeEnabled_ = true;
      if (addressOrInstruction_ == kExtWriteDisable) writeEnabled_ = false;
      if (addressOrInstruction_ == kExtEraseAll) {
        words_.fill(kErased);
        BeginBusy(drive);
      }
      break;
    default:
      break;
  }
}

bool Eeprom::PersistTo(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) {
    uint8_t bytes[kWords * 2];
    const size_t n = std::fread(bytes, 1, sizeof bytes, file);
    const bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (n != sizeof bytes || longer) {
      error = path + " is not an EEPROM image of " + std::to_string(sizeof bytes) + " bytes";
      return false;
    }
    for (size_t i = 0; i < kWords; ++i) {
      words_[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
  }
  persistPath_ = path;
  if (Save(error)) return true;
  persistPath_.clear();
  return false;
}

bool Eeprom::Save(std::string& error) const {
  if (persistPath_.empty()) return true;
  uint8_t bytes[kWords * 2];
  for (size_t i = 0; i < kWords; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(words_[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(words_[i] >> 8);
  }
  // Replaced as a whole: a stop at any moment leaves the old image or the new one on the disk.
  // The image is for the next run of the simulator, not for a crash of the system; waiting for the
  // disk would hold up the reply to the frame that wrote the word, by far more than a drive takes.
  platform::FileReplacement file;
  file.SkipDiskSync();
  if (!file.Open(persistPath_) ||
      !file.Commit(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes))) {
    error = "cannot keep the EEPROM in " + persistPath_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Eeprom::BeginBusy(Drive& drive) {
  // A save that fails leaves the file as it was, whole; the chip itself has the new words.
  std::string ignored;
  (void)Save(ignored);
  busy_ = true;
  busySinceMs_ = drive.Clock().TickMs();
}

bool Eeprom::Ready(Drive& drive) const {
  if (drive.FaultActive(FaultKind::kEepromNeverReady)) return false;
  return !busy_ || drive.Clock().TickMs() - busySinceMs_ >= busyMs_;
}

}  // namespace sim
