// The drive's serial EEPROM (256 16-bit words, Microwire instruction set) behind its access
// registers: 17/18 data to write, 19 word address or extended instruction, 20 operation (writing
// it starts the operation), 26/27 the word read, bit 2 of 58 ready. At power-up, once every module
// has reset, the FPGA replays the programmed cells in order 0..231 as register writes, exactly as
// if a frame had written them, so modules behind indirect registers (the filter coefficients
// behind 42/108) are loaded too. A cell's high byte is register * 2 + 1 (the write command), its
// low byte the value; an erased cell (0xFFFF) or one with an even high byte is skipped. Cells
// 232..255 hold the serial number (sim/serial_number.h), not register data, and are never
// replayed, although their words look like writes of register 127.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/drive_module.h"

namespace sim {

class Eeprom final : public DriveModule {
 public:
  static constexpr size_t kWords = 256;
  static constexpr uint16_t kErased = 0xFFFF;
  // Cells 0 .. kReplayedCells - 1 are replayed at power-up; the rest is the serial-number block.
  static constexpr size_t kReplayedCells = 232;
  using Image = std::array<uint16_t, kWords>;

  static Image ErasedImage();
  // A word as the parameter library stores a register value.
  static constexpr uint16_t Cell(uint8_t fpgaRegister, uint8_t value) {
    return static_cast<uint16_t>(((fpgaRegister * 2 + 1) << 8) | value);
  }

  // busyMs: how long a write or erase keeps the EEPROM busy.
  explicit Eeprom(Image image = ErasedImage(), uint32_t busyMs = 4);

  void PowerUp(Drive& drive) override;
  void Boot(Drive& drive) override;
  std::optional<uint8_t> Read(Drive& drive, uint8_t address) override;
  bool Write(Drive& drive, uint8_t address, uint8_t value) override;

  uint16_t Word(uint8_t address) const { return words_[address]; }
  void SetWord(uint8_t address, uint16_t word) { words_[address] = word; }
  const Image& Words() const { return words_; }

  // Keeps the words in a file, as the chip keeps them without power: loaded now if the file
  // exists (512 bytes, little-endian words), written again now and after every write or erase.
  // Each write replaces the file whole (a stop at any moment leaves the old image or the new one)
  // through a temporary beside it, "<path>.new-<8 hex digits>", that is removed again when the
  // write fails. False with a reason when an existing file cannot be read as an image or the
  // file cannot be written.
  bool PersistTo(const std::string& path, std::string& error);
  bool WriteEnabled() const { return writeEnabled_; }

 private:
  void Start(Drive& drive, uint8_t operation);
  void BeginBusy(Drive& drive);
  bool Save(std::string& error) const;
  bool Ready(Drive& drive) const;

  Image words_;
  std::string persistPath_;
  uint32_t busyMs_;
  uint8_t dataLow_ = 0;
  uint8_t dataHigh_ = 0;
  uint8_t addressOrInstruction_ = 0;
  uint16_t readWord_ = kErased;
  bool writeEnabled_ = false;
  bool busy_ = false;
  uint32_t busySinceMs_ = 0;
  bool replaying_ = false;
};

}  // namespace sim
