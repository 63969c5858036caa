// The non-volatile memories of the two generations of QRV feedback device, as chips on their own
// lines; sim/qrv_feedback.h connects them to the drive's registers.
//
// Generation 1 keeps its data in a Microwire serial EEPROM of 256 words of 16 bits (the 93C56
// kind with 8 address bits), driven line by line: chip select, clock, data in, and a data-out line
// back. An instruction is a start bit (1), two opcode bits and eight address bits, each taken on a
// rising clock edge while chip select is high: 10 read, 01 write (16 data bits follow), 11 erase,
// and 00 with the address's top two bits choosing an extended instruction (11 write enable, 00
// write disable, 10 erase all, 01 write all, which takes 16 data bits too). A read answers a dummy
// 0 right after the last address bit, then bit 15 down to bit 0 of the word, one per rising edge,
// and carries on into the next word while clocked on. A write, erase or write all starts its
// programming when chip select drops after the whole instruction, only while writes are enabled;
// for the programming time the chip takes no instruction, and data out shows busy (0) or ready
// (1) whenever it is selected outside a read.
//
// Generation 2 keeps its data in a serial (SPI) flash of 256 KiB with the usual instruction set:
// four sectors of 64 KiB, pages of 256 bytes, a status register with bit 0 write in progress and
// bit 1 write enable latch. Programming can only clear bits (a byte becomes old AND new); only a
// sector erase sets them again. Program and erase need the write enable latch, which the chip
// drops by itself once they are done; while one runs the chip takes nothing else. Times are on the
// drive's millisecond tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

class MicrowireEeprom {
 public:
  static constexpr size_t kWords = 256;
  using Words = std::array<uint16_t, kWords>;

  explicit MicrowireEeprom(uint32_t programMs = 10);

  // The lines as the drive sets them at tick `nowMs`.
  void SetLines(bool select, bool clock, bool dataIn, uint32_t nowMs);
  // The data-out line at tick `nowMs`.
  bool DataOut(uint32_t nowMs) const;
  // Drops chip select and forgets any instruction half sent (the port is let go).
  void Release(uint32_t nowMs) { SetLines(false, false, false, nowMs); }
  // Power returns: no programming in progress, writes disabled, the memory kept.
  void Reset();

  uint16_t Word(uint8_t address) const { return words_[address]; }
  void SetWord(uint8_t address, uint16_t word) { words_[address] = word; }
  const Words& AllWords() const { return words_; }
  void SetAllWords(const Words& words) { words_ = words; }
  bool WriteEnabled() const { return writeEnabled_; }
  bool Busy(uint32_t nowMs) const;
  void SetProgramMs(uint32_t ms) { programMs_ = ms; }
  // A chip whose memory is write-protected: writes and erases run their time and change nothing.
  void SetWriteProtected(bool isProtected) { writeProtected_ = isProtected; }
  // How many word programmings (write, erase) the chip has carried out, for telling how many
  // words a client rewrote.
  size_t Programmings() const { return programmings_; }

 private:
  enum class Phase { kWaitStart, kHeader, kReading, kData, kComplete };
  enum class Pending { kNone, kWrite, kErase, kEraseAll, kWriteAll };

  void RisingEdge(bool dataIn, uint32_t nowMs);
  void Decode();
  void StartProgramming(uint32_t nowMs);

  Words words_{};
  uint32_t programMs_;
  bool select_ = false;
  bool clock_ = false;
  Phase phase_ = Phase::kWaitStart;
  Pending pending_ = Pending::kNone;
  uint32_t shift_ = 0;
  int bits_ = 0;
  uint8_t address_ = 0;
  uint16_t data_ = 0;
  int outBit_ = -1;  // -1: the dummy 0 before bit 15
  bool writeEnabled_ = false;
  bool writeProtected_ = false;
  bool busy_ = false;
  uint32_t busySinceMs_ = 0;
  size_t programmings_ = 0;
};

class SerialFlash {
 public:
  static constexpr uint32_t kSize = 0x40000;
  static constexpr uint32_t kSectorSize = 0x10000;
  static constexpr uint32_t kPageSize = 256;
  static constexpr uint8_t kWriteInProgress = 0x01;
  static constexpr uint8_t kWriteEnableLatch = 0x02;

  SerialFlash(uint32_t pageProgramMs = 2, uint32_t sectorEraseMs = 400);

  uint8_t Status(uint32_t nowMs) const;
  bool Busy(uint32_t nowMs) const;
  // Power returns: no program or erase in progress, the write enable latch clear.
  void Reset() {
    busy_ = false;
    writeEnableLatch_ = false;
  }

  // The instructions. Each is ignored while the chip is busy.
  void WriteEnable(uint32_t nowMs);
  void WriteDisable(uint32_t nowMs);
  // Erases the 64 KiB sector that holds `address`.
  void EraseSector(uint32_t address, uint32_t nowMs);
  // Programs `bytes` from `address`, wrapping within its page as the chip does.
  void ProgramPage(uint32_t address, std::span<const uint8_t> bytes, uint32_t nowMs);
  uint8_t Read(uint32_t address) const { return memory_[address % kSize]; }

  // Direct access, for setting up and inspecting the chip.
  std::span<const uint8_t> Bytes(uint32_t address, size_t count) const;
  void SetBytes(uint32_t address, std::span<const uint8_t> bytes);
  void SetTimes(uint32_t pageProgramMs, uint32_t sectorEraseMs);
  // A chip whose memory is write-protected: program and erase run their time and change nothing.
  void SetWriteProtected(bool isProtected) { writeProtected_ = isProtected; }
  size_t PagePrograms() const { return pagePrograms_; }
  size_t SectorErases() const { return sectorErases_; }

 private:
  void BeginBusy(uint32_t ms, uint32_t nowMs);

  std::vector<uint8_t> memory_;
  uint32_t pageProgramMs_;
  uint32_t sectorEraseMs_;
  bool writeEnableLatch_ = false;
  bool busy_ = false;
  uint32_t busySinceMs_ = 0;
  uint32_t busyForMs_ = 0;
  bool writeProtected_ = false;
  size_t pagePrograms_ = 0;
  size_t sectorErases_ = 0;
};

}  // namespace sim
