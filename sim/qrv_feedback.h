// The QRV feedback device on the motor, and the part of the drive that reaches its memory.
//
// The device's memory holds the motor database (384 bytes) and two calibration settings. The drive
// reads the database at power-up and keeps a copy in bytes 0-383 of its memory window
// (sim/memory_window.h). To change the memory, a client puts the drive into QRV diagnostics mode
// and works the memory through registers 22, 23 and 24:
//
//  - Register 58: bit 1 asks for diagnostics mode, bit 6 tells that it is in effect. Bit 6 comes
//    `diagnosticsDelayMs` after bit 1 was set, provided a device is connected, and goes the moment
//    bit 1 is cleared. The drive then reads the device again and, `reloadMs` later, has refreshed
//    its copy in the window. Bit 2 (EEPROM ready) and the setup bits of 58 belong to others: this
//    module only keeps bit 6 of the plain register right and lets everyone else answer.
//  - While diagnostics mode is in effect, and until the copy has been refreshed after it, the
//    drive's UART takes frames at 115200 baud as well as at its own rate, unless the setup switch
//    in bit 3 of register 25 is on: that switch keeps the link at the drive's own rate. Register
//    25 holds the setup switches as read at power-up; this module only reads it (and, with
//    fixedRateSwitch, puts that switch on at power-up).
//  - Register 23 selects the access. 3: bit-level access for generation 1, where register 22's
//    bit 0 is chip select, bit 1 the clock, bit 2 data to the device and bit 3 keeps the port
//    switched on, and bit 4 of register 24 answers the device's data line. The flash-engine codes
//    112-121 drive generation 2's flash through the engine in the drive's FPGA: each write of
//    register 22 carries out the function register 23 names, and register 24 answers the byte the
//    engine delivered last.
//
// The flash engine. It holds a 24-bit address (121/119/117 set its high, middle and low byte,
// 120/118/116 read them back) and talks to the flash: 115 issues an instruction (0x03 read from
// the address, 0x02 page program at the address, 0x06 write enable, 0x04 write disable, 0x05 read
// status, 0xD8 erase the sector at the address, 0xFF end the command in progress), 113 passes a
// data byte (one given before 0x02 becomes the page's first byte), 114 reads the status (the
// flash's bit 0 write in progress and bit 1 write enable latch, and the engine's bit 2, set once
// data can be fetched after a read instruction), 112 fetches the next byte read. A new instruction
// ends a page program that was open, which then starts programming. After the drive has read the
// device (at power-up and after diagnostics mode), the engine's address is 0x03FE00 with a
// generation 2 device and 0 otherwise; a generation 1 device answers nothing to the engine.
//
// The generation 2 image is the last 17152 bytes below flash address 0x40000: the motor database
// at image offsets 16768-17151, the two settings at 16642 and 16692.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "sim/drive_module.h"
#include "sim/qrv_memories.h"

namespace sim {

class MemoryWindow;

enum class QrvGeneration : uint8_t { kNone = 0, kFirst = 1, kSecond = 2 };

struct QrvFeedbackOptions {
  QrvGeneration generation = QrvGeneration::kFirst;
  uint32_t diagnosticsDelayMs = 300;
  uint32_t reloadMs = 500;
  bool fixedRateSwitch = false;  // register 25 bit 3 on at power-up
  uint32_t eepromProgramMs = 10;
  uint32_t flashPageProgramMs = 2;
  uint32_t flashSectorEraseMs = 400;
  // How long after a read instruction the engine has its first byte.
  uint32_t engineReadLatencyMs = 1;
  // A drive that does not let go of diagnostics mode: bit 6 stays once it has come.
  bool holdsDiagnostics = false;
};

using MotorDatabase = std::array<uint8_t, 384>;

// Layout of the memories.
namespace qrv {
inline constexpr size_t kMotorDatabaseSize = 384;
// Generation 1: words 0-2 the settings, 64-255 the database (word 64 + k: byte 2k low, 2k + 1
// high).
inline constexpr uint8_t kRdsinOffsetWord = 0;
inline constexpr uint8_t kSinGainLowWord = 1;
inline constexpr uint8_t kSinGainWord = 2;
inline constexpr uint8_t kFirstDatabaseWord = 64;
// Generation 2.
inline constexpr uint32_t kImageAddress = 0x3BD00;
inline constexpr size_t kImageSize = 17152;
inline constexpr size_t kRdsinOffset = 16642;
inline constexpr size_t kAuxOffset = 16692;
inline constexpr size_t kDatabaseOffset = 16768;
inline constexpr uint32_t kEngineAddressAfterRead = 0x03FE00;
inline constexpr uint32_t kFastBaud = 115200;
}  // namespace qrv

// A generation 1 word that sets register `reg` to `data` at the device's start: the high byte is
// reg * 2 + 1, the low byte the data.
constexpr uint16_t QrvSettingWord(uint8_t reg, uint8_t data) {
  return static_cast<uint16_t>(((reg * 2 + 1) << 8) | data);
}

// Motor data as a QRV leaves the factory, its last byte making the low byte of the sum 0xFF.
MotorDatabase FactoryMotorDatabase();
// The generation 1 memory with that database, RDSINOffset 128 and SINGain 512.
MicrowireEeprom::Words FactoryQrvWords();
// The generation 2 image with that database: calibration tables in the first pages, erased pages
// after them, the settings (RDSINOffset byte 118, aux byte 7) and the database at the end.
std::vector<uint8_t> FactoryQrvImage();

class QrvFeedback final : public DriveModule {
 public:
  static constexpr uint8_t kPortRegister = 22;
  static constexpr uint8_t kSelectRegister = 23;
  static constexpr uint8_t kInputRegister = 24;
  static constexpr uint8_t kSwitchRegister = 25;
  static constexpr uint8_t kStatusRegister = 58;
  static constexpr uint8_t kDiagnosticsRequest = 0x02;
  static constexpr uint8_t kDiagnosticsInEffect = 0x40;
  static constexpr uint8_t kFixedRateBit = 0x08;
  static constexpr uint8_t kBitLevelAccess = 3;

  explicit QrvFeedback(platform::Clock& clock, QrvFeedbackOptions options = {});

  // The window the drive keeps its copy of the motor database in; without one there is no copy.
  void ConnectWindow(MemoryWindow& window) { window_ = &window; }

  void PowerUp(Drive& drive) override;
  void Boot(Drive& drive) override;
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  bool Write(Drive& drive, uint8_t address, uint8_t value) override;
  bool HearsBaud(const Drive& drive, uint32_t baud) const override;

  QrvGeneration Generation() const { return options_.generation; }
  // Another device on the motor (or none); takes effect at once, as if it had been plugged in.
  void SetGeneration(QrvGeneration generation) {
    Settle();
    options_.generation = generation;
  }
  void SetDiagnosticsDelayMs(uint32_t ms) { options_.diagnosticsDelayMs = ms; }
  void SetReloadMs(uint32_t ms) { options_.reloadMs = ms; }
  void SetHoldsDiagnostics(bool holds) { options_.holdsDiagnostics = holds; }
  bool InDiagnostics() const;
  bool DiagnosticsRequested() const { return requested_; }

  MicrowireEeprom& eeprom() { return eeprom_; }
  SerialFlash& flash() { return flash_; }
  uint32_t EngineAddress() const { return engineAddress_; }
  void SetEngineAddress(uint32_t address) {
    Settle();
    engineAddress_ = address & 0xFFFFFF;
  }

  // The generation 2 image as the flash holds it, and setting it.
  std::vector<uint8_t> Image() const;
  void SetImage(std::span<const uint8_t> image);
  // The motor database of the connected device (zeros without one), and putting one into it.
  MotorDatabase DeviceMotorDatabase() const;
  void SetDeviceMotorDatabase(const MotorDatabase& database);
  // The drive reads the device into its copy in the window, as at power-up.
  void RefreshDriveCopy();

 private:
  uint32_t Now() const { return clock_.TickMs(); }
  // Catches up with what the drive has done by itself since (the refresh of its copy): done
  // before anything reaches or changes the module's state.
  void Settle();
  void LeaveDiagnostics();
  void EngineFunction(uint8_t code, uint8_t value);
  void Instruction(uint8_t instruction);
  void EndPageProgram();
  uint8_t EngineStatus() const;
  bool FlashConnected() const { return options_.generation == QrvGeneration::kSecond; }

  platform::Clock& clock_;
  QrvFeedbackOptions options_;
  MicrowireEeprom eeprom_;
  SerialFlash flash_;
  MemoryWindow* window_ = nullptr;

  bool requested_ = false;
  bool held_ = false;  // in effect although no longer asked for (holdsDiagnostics)
  uint32_t requestedAtMs_ = 0;
  std::optional<uint32_t> leftAtMs_;  // the copy is being refreshed

  // The flash engine.
  uint32_t engineAddress_ = 0;
  uint8_t engineOutput_ = 0xFF;
  std::optional<uint8_t> firstDataByte_;
  std::optional<uint32_t> programAddress_;
  std::vector<uint8_t> programData_;
  std::optional<uint32_t> readAddress_;
  uint32_t readReadyAtMs_ = 0;
};

// m7q-sim's feedback-device options: "--qrv-generation 0|1|2"; "--qrv-image FILE": the whole
// memory, 512 bytes (the 256 words, low byte first) for generation 1 or the 17152-byte image for
// generation 2; "--qrv-mdb FILE": 384 bytes of motor database put into it after that;
// "--qrv-fixed-rate": register 25's bit 3 on.
struct QrvFiles {
  std::string image;
  std::string motorDatabase;
};

// Loads the files into the device and lets the drive read it into its copy. False with a reason
// in `error` when a file cannot be read or has the wrong length; nothing is changed then.
bool LoadQrvFiles(const QrvFiles& files, QrvFeedback& device, std::string& error);

}  // namespace sim
