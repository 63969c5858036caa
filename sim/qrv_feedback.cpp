#include "sim/qrv_feedback.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>

#include "sim/drive.h"
#include "sim/memory_window.h"

namespace sim {
namespace {

// Flash-engine codes of register 23.
constexpr uint8_t kFetch = 112;
constexpr uint8_t kData = 113;
constexpr uint8_t kStatus = 114;
constexpr uint8_t kInstruction = 115;
constexpr uint8_t kReadLow = 116;
constexpr uint8_t kSetLow = 117;
constexpr uint8_t kReadMiddle = 118;
constexpr uint8_t kSetMiddle = 119;
constexpr uint8_t kReadHigh = 120;
constexpr uint8_t kSetHigh = 121;

// Flash instructions.
constexpr uint8_t kFlashRead = 0x03;
constexpr uint8_t kFlashProgram = 0x02;
constexpr uint8_t kFlashWriteEnable = 0x06;
constexpr uint8_t kFlashWriteDisable = 0x04;
constexpr uint8_t kFlashSectorErase = 0xD8;

constexpr uint8_t kDataReady = 0x04;  // engine status: a byte can be fetched

// Register 22 in bit-level access.
constexpr uint8_t kSelectLine = 0x01;
constexpr uint8_t kClockLine = 0x02;
constexpr uint8_t kDataLine = 0x04;
constexpr uint8_t kPortOn = 0x08;
constexpr uint8_t kDataFromDevice = 0x10;  // register 24

bool IsEngineCode(uint8_t code) { return code >= kFetch && code <= kSetHigh; }
bool Elapsed(uint32_t nowMs, uint32_t sinceMs, uint32_t forMs) { return nowMs - sinceMs >= forMs; }

// Whole-file read of exactly `size` bytes.
bool ReadExactly(const std::string& path, size_t size, std::vector<uint8_t>& bytes,
                 std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  bytes.assign(size + 1, 0);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read \"" + path + "\"";
    return false;
  }
  if (got != size) {
    error = "\"" + path + "\" must hold exactly " + std::to_string(size) + " bytes";
    return false;
  }
  bytes.resize(size);
  return true;
}

// A 16-bit floating value of the motor database: exponent byte at `position`, mantissa below it.
void PutFloat(MotorDatabase& db, size_t position, int8_t exponent, uint8_t mantissa) {
  db[position] = static_cast<uint8_t>(exponent);
  db[position - 1] = mantissa;
}

}  // namespace

MotorDatabase FactoryMotorDatabase() {
  MotorDatabase db{};
  db[0] = 2;     // MemVer
  db[1] = 0x31;  // MemSum
  PutFloat(db, 119, -1, 64);    // JMtot 0.75 kg-cm2
  PutFloat(db, 121, -3, 32);    // Kdv 0.15625
  PutFloat(db, 123, 1, 96);     // Rll 3.5 ohm
  PutFloat(db, 125, 0, 26);     // Kt 1.203125 N-m/Arms
  PutFloat(db, 127, -1, 77);    // Ke 0.80078125
  db[238] = 14;                 // DCWeek
  db[239] = 23;                 // DCYear 2023
  const char number[] = "MQ75-2048-B4";
  std::copy(number, number + std::strlen(number), db.begin() + 240);  // MNum
  db[256] = 4;                  // MPoles: 8 poles
  PutFloat(db, 371, 9, 0x40);   // MTF0 768 Hz
  PutFloat(db, 373, 1, 0x33);   // MICont 2.796875 Arms
  PutFloat(db, 375, 3, 0x0C);   // MIPeak 8.75 Arms
  PutFloat(db, 377, -4, 0x50);  // KVPAuto
  PutFloat(db, 379, -7, 0x19);  // Ldll
  PutFloat(db, 381, -7, 0x2A);  // Lqll
  db[382] = 32;                 // MotTLim / RLim
  const unsigned sum = std::accumulate(db.begin(), db.end() - 1, 0u);
  db[383] = static_cast<uint8_t>(0xFF - (sum & 0xFF));
  return db;
}

MicrowireEeprom::Words FactoryQrvWords() {
  MicrowireEeprom::Words words;
  words.fill(0xFFFF);
  words[qrv::kRdsinOffsetWord] = QrvSettingWord(2, 128);
  words[qrv::kSinGainWord] = QrvSettingWord(4, 512 / 4);
  words[qrv::kSinGainLowWord] = QrvSettingWord(3, (512 % 4) * 64);
  const MotorDatabase db = FactoryMotorDatabase();
  for (size_t k = 0; k < qrv::kMotorDatabaseSize / 2; ++k) {
    words[qrv::kFirstDatabaseWord + k] = static_cast<uint16_t>(db[2 * k + 1] << 8 | db[2 * k]);
  }
  return words;
}

std::vector<uint8_t> FactoryQrvImage() {
  std::vector<uint8_t> image(qrv::kImageSize, 0xFF);
  // Pages 0-31: the device's calibration tables (any bytes; none of these pages is all 0xFF).
  for (size_t i = 0; i < 32 * SerialFlash::kPageSize; ++i) {
    image[i] = static_cast<uint8_t>((i * 37 + (i >> 8) * 11) % 251);
  }
  // Pages 32-64 stay erased. Page 65 holds the settings and the start of the motor database.
  std::fill(image.begin() + 65 * SerialFlash::kPageSize, image.begin() + qrv::kDatabaseOffset, 0);
  image[qrv::kRdsinOffset] = 118;
  image[qrv::kAuxOffset] = 7;
  const MotorDatabase db = FactoryMotorDatabase();
  std::copy(db.begin(), db.end(), image.begin() + qrv::kDatabaseOffset);
  return image;
}

QrvFeedback::QrvFeedback(platform::Clock& clock, QrvFeedbackOptions options)
    : clock_(clock),
      options_(options),
      eeprom_(options.eepromProgramMs),
      flash_(options.flashPageProgramMs, options.flashSectorEraseMs) {
  eeprom_.SetAllWords(FactoryQrvWords());
  SetImage(FactoryQrvImage());
}

bool QrvFeedback::InDiagnostics() const {
  if (held_) return true;
  return requested_ && options_.generation != QrvGeneration::kNone &&
         Elapsed(Now(), requestedAtMs_, options_.diagnosticsDelayMs);
}

bool QrvFeedback::HearsBaud(const Drive& drive, uint32_t baud) const {
  if (baud != qrv::kFastBaud || (drive.Register(kSwitchRegister) & kFixedRateBit) != 0) {
    return false;
  }
  const bool reloading = leftAtMs_ && !Elapsed(Now(), *leftAtMs_, options_.reloadMs);
  return InDiagnostics() || reloading;
}

void QrvFeedback::PowerUp(Drive& /*drive*/) {
  requested_ = false;
  held_ = false;
  leftAtMs_.reset();
  eeprom_.Reset();
  flash_.Reset();
  engineOutput_ = 0xFF;
  firstDataByte_.reset();
  programAddress_.reset();
  programData_.clear();
  readAddress_.reset();
}

void QrvFeedback::Boot(Drive& drive) {
  drive.SetRegister(kStatusRegister, drive.Register(kStatusRegister) & ~kDiagnosticsInEffect);
  // The setup switches are read into register 25 at power-up; the fixed-rate one may be on.
  if (options_.fixedRateSwitch) {
    drive.SetRegister(kSwitchRegister, drive.Register(kSwitchRegister) | kFixedRateBit);
  }
  RefreshDriveCopy();
}

void QrvFeedback::Settle() {
  if (leftAtMs_ && Elapsed(Now(), *leftAtMs_, options_.reloadMs)) {
    leftAtMs_.reset();
    RefreshDriveCopy();
  }
}

void QrvFeedback::RefreshDriveCopy() {
  Settle();
  if (options_.generation == QrvGeneration::kNone) return;
  if (window_ != nullptr) {
    const MotorDatabase db = DeviceMotorDatabase();
    window_->SetBytes(0, db);
  }
  // Reading the device leaves the engine at the settings' page (generation 2) or untouched.
  engineAddress_ = FlashConnected() ? qrv::kEngineAddressAfterRead : 0;
}

void QrvFeedback::LeaveDiagnostics() {
  eeprom_.Release(Now());
  firstDataByte_.reset();
  programAddress_.reset();
  programData_.clear();
  readAddress_.reset();
  leftAtMs_ = Now();
}

std::optional<uint8_t> QrvFeedback::Read(Drive& drive, uint8_t address) {
  Settle();
  switch (address) {
    case kStatusRegister:
      // Bit 6 is ours; the rest of the register (EEPROM ready among it) is answered by others.
      drive.SetRegister(kStatusRegister, (drive.Register(kStatusRegister) & ~kDiagnosticsInEffect) |
                                             (InDiagnostics() ? kDiagnosticsInEffect : 0));
      return std::nullopt;
    case kInputRegister: {
      if (!InDiagnostics()) return std::nullopt;
      const uint8_t code = drive.Register(kSelectRegister);
      if (code == kBitLevelAccess) {
        const bool connected = options_.generation == QrvGeneration::kFirst &&
                               (drive.Register(kPortRegister) & kPortOn) != 0;
        return connected && eeprom_.DataOut(Now()) ? kDataFromDevice : uint8_t{0};
      }
      if (IsEngineCode(code)) return engineOutput_;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

bool QrvFeedback::Write(Drive& drive, uint8_t address, uint8_t value) {
  Settle();
  switch (address) {
    case kStatusRegister: {
      const bool request = (value & kDiagnosticsRequest) != 0;
      if (request && !requested_) {
        requested_ = true;
        requestedAtMs_ = Now();
        if (leftAtMs_) {
          leftAtMs_.reset();
          RefreshDriveCopy();
        }
      } else if (!request && requested_) {
        held_ = options_.holdsDiagnostics && InDiagnostics();
        requested_ = false;
        if (!held_) LeaveDiagnostics();
      }
      // The client writes back what it read; bit 6 is not its to set.
      drive.SetRegister(kStatusRegister, (drive.Register(kStatusRegister) & ~kDiagnosticsInEffect) |
                                             (InDiagnostics() ? kDiagnosticsInEffect : 0));
      return false;
    }
    case kSelectRegister:
      if (value != kBitLevelAccess) eeprom_.Release(Now());
      return false;
    case kPortRegister: {
      if (!InDiagnostics()) return false;
      const uint8_t code = drive.Register(kSelectRegister);
      if (code == kBitLevelAccess) {
        if (options_.generation == QrvGeneration::kFirst) {
          const bool on = (value & kPortOn) != 0;
          eeprom_.SetLines(on && (value & kSelectLine) != 0, on && (value & kClockLine) != 0,
                           on && (value & kDataLine) != 0, Now());
        }
        return true;
      }
      if (IsEngineCode(code)) {
        EngineFunction(code, value);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void QrvFeedback::EngineFunction(uint8_t code, uint8_t value) {
  switch (code) {
    case kSetHigh: engineAddress_ = (engineAddress_ & 0x00FFFF) | uint32_t{value} << 16; break;
    case kSetMiddle: engineAddress_ = (engineAddress_ & 0xFF00FF) | uint32_t{value} << 8; break;
    case kSetLow: engineAddress_ = (engineAddress_ & 0xFFFF00) | value; break;
    case kReadHigh: engineOutput_ = static_cast<uint8_t>(engineAddress_ >> 16); break;
    case kReadMiddle: engineOutput_ = static_cast<uint8_t>(engineAddress_ >> 8); break;
    case kReadLow: engineOutput_ = static_cast<uint8_t>(engineAddress_); break;
    case kInstruction: Instruction(value); break;
    case kData:
      if (programAddress_) {
        programData_.push_back(value);
      } else {
        firstDataByte_ = value;
      }
      break;
    case kStatus: engineOutput_ = EngineStatus(); break;
    case kFetch:
      if (FlashConnected() && readAddress_ && (EngineStatus() & kDataReady) != 0) {
        engineOutput_ = flash_.Read(*readAddress_);
        readAddress_ = (*readAddress_ + 1) % SerialFlash::kSize;
      } else {
        engineOutput_ = 0xFF;
      }
      break;
    default:
      break;
  }
}

void QrvFeedback::EndPageProgram() {
  if (!programAddress_) return;
  flash_.ProgramPage(*programAddress_, programData_, Now());
  programAddress_.reset();
  programData_.clear();
}

void QrvFeedback::Instruction(uint8_t instruction) {
  // Every instruction starts a new command on the flash: whatever was in progress ends.
  EndPageProgram();
  readAddress_.reset();
  const std::optional<uint8_t> firstByte = std::exchange(firstDataByte_, std::nullopt);
  if (!FlashConnected()) return;
  const uint32_t now = Now();
  switch (instruction) {
    case kFlashRead:
      // A busy flash does not take the instruction: no data ever becomes ready.
      if (!flash_.Busy(now)) {
        readAddress_ = engineAddress_ % SerialFlash::kSize;
        readReadyAtMs_ = now;
      }
      break;
    case kFlashProgram:
      programAddress_ = engineAddress_ % SerialFlash::kSize;
      programData_.clear();
      if (firstByte) programData_.push_back(*firstByte);
      break;
    case kFlashWriteEnable: flash_.WriteEnable(now); break;
    case kFlashWriteDisable: flash_.WriteDisable(now); break;
    case kFlashSectorErase: flash_.EraseSector(engineAddress_, now); break;
    default:
      // Read status (0x05) is answered by the status function; 0xFF only ends a command.
      break;
  }
}

uint8_t QrvFeedback::EngineStatus() const {
  if (!FlashConnected()) return 0;
  const uint32_t now = Now();
  uint8_t status = flash_.Status(now);
  if (readAddress_ && Elapsed(now, readReadyAtMs_, options_.engineReadLatencyMs)) {
    status |= kDataReady;
  }
  return status;
}

std::vector<uint8_t> QrvFeedback::Image() const {
  const auto bytes = flash_.Bytes(qrv::kImageAddress, qrv::kImageSize);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void QrvFeedback::SetImage(std::span<const uint8_t> image) {
  Settle();
  flash_.SetBytes(qrv::kImageAddress, image.first(std::min(image.size(), qrv::kImageSize)));
}

MotorDatabase QrvFeedback::DeviceMotorDatabase() const {
  MotorDatabase db{};
  switch (options_.generation) {
    case QrvGeneration::kFirst:
      for (size_t k = 0; k < db.size() / 2; ++k) {
        const uint16_t word = eeprom_.Word(static_cast<uint8_t>(qrv::kFirstDatabaseWord + k));
        db[2 * k] = static_cast<uint8_t>(word & 0xFF);
        db[2 * k + 1] = static_cast<uint8_t>(word >> 8);
      }
      break;
    case QrvGeneration::kSecond: {
      const auto bytes = flash_.Bytes(qrv::kImageAddress + qrv::kDatabaseOffset, db.size());
      std::copy(bytes.begin(), bytes.end(), db.begin());
      break;
    }
    case QrvGeneration::kNone:
      break;
  }
  return db;
}

void QrvFeedback::SetDeviceMotorDatabase(const MotorDatabase& db) {
  Settle();
  switch (options_.generation) {
    case QrvGeneration::kFirst:
      for (size_t k = 0; k < db.size() / 2; ++k) {
        eeprom_.SetWord(static_cast<uint8_t>(qrv::kFirstDatabaseWord + k),
                        static_cast<uint16_t>(db[2 * k + 1] << 8 | db[2 * k]));
      }
      break;
    case QrvGeneration::kSecond:
      flash_.SetBytes(qrv::kImageAddress + qrv::kDatabaseOffset, db);
      break;
    case QrvGeneration::kNone:
      break;
  }
}

bool LoadQrvFiles(const QrvFiles& files, QrvFeedback& device, std::string& error) {
  const QrvGeneration generation = device.Generation();
  const bool anyFile = !files.image.empty() || !files.motorDatabase.empty();
  if (generation == QrvGeneration::kNone && anyFile) {
    error = "no feedback device to load (--qrv-generation 0)";
    return false;
  }
  std::vector<uint8_t> image;
  if (!files.image.empty()) {
    const size_t size = generation == QrvGeneration::kFirst ? 2 * MicrowireEeprom::kWords
                                                            : qrv::kImageSize;
    if (!ReadExactly(files.image, size, image, error)) return false;
  }
  std::vector<uint8_t> database;
  if (!files.motorDatabase.empty() &&
      !ReadExactly(files.motorDatabase, qrv::kMotorDatabaseSize, database, error)) {
    return false;
  }
  if (!image.empty()) {
    if (generation == QrvGeneration::kFirst) {
      MicrowireEeprom::Words words{};
      for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(image[2 * i + 1] << 8 | image[2 * i]);
      }
      device.eeprom().SetAllWords(words);
    } else {
      device.SetImage(image);
    }
  }
  if (!database.empty()) {
    MotorDatabase db{};
    std::copy(database.begin(), database.end(), db.begin());
    device.SetDeviceMotorDatabase(db);
  }
  device.RefreshDriveCopy();
  return true;
}

}  // namespace sim
