#include "sim/qrv_memories.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

constexpr uint8_t kOpExtended = 0;
constexpr uint8_t kOpWrite = 1;
constexpr uint8_t kOpRead = 2;
constexpr uint8_t kOpErase = 3;
// The extended instructions, by the top two address bits.
constexpr uint8_t kExtWriteDisable = 0;
constexpr uint8_t kExtWriteAll = 1;
constexpr uint8_t kExtEraseAll = 2;
constexpr uint8_t kExtWriteEnable = 3;

constexpr int kHeaderBits = 10;  // after the start bit: two opcode bits, eight address bits
constexpr int kDataBits = 16;

constexpr uint16_t kErasedWord = 0xFFFF;
constexpr uint8_t kErasedByte = 0xFF;

bool Elapsed(uint32_t nowMs, uint32_t sinceMs, uint32_t forMs) { return nowMs - sinceMs >= forMs; }

}  // namespace

// ---- Microwire EEPROM -------------------------------------------------------------------------

MicrowireEeprom::MicrowireEeprom(uint32_t programMs) : programMs_(programMs) {
  words_.fill(kErasedWord);
}

void MicrowireEeprom::Reset() {
  select_ = false;
  clock_ = false;
  phase_ = Phase::kWaitStart;
  pending_ = Pending::kNone;
  writeEnabled_ = false;
  busy_ = false;
}

bool MicrowireEeprom::Busy(uint32_t nowMs) const {
  return busy_ && !Elapsed(nowMs, busySinceMs_, programMs_);
}

void MicrowireEeprom::SetLines(bool select, bool clock, bool dataIn, uint32_t nowMs) {
  if (!select) {
    if (select_ && phase_ == Phase::kComplete) StartProgramming(nowMs);
    select_ = false;
    clock_ = clock;
    phase_ = Phase::kWaitStart;
    pending_ = Pending::kNone;
    return;
  }
  if (!select_) {
    select_ = true;
    phase_ = Phase::kWaitStart;
    pending_ = Pending::kNone;
  }
  const bool rising = clock && !clock_;
  clock_ = clock;
  if (rising) RisingEdge(dataIn, nowMs);
}

void MicrowireEeprom::RisingEdge(bool dataIn, uint32_t nowMs) {
  // While it programs, the chip ignores the lines.
  if (Busy(nowMs)) return;
  switch (phase_) {
    case Phase::kWaitStart:
      if (dataIn) {
        phase_ = Phase::kHeader;
        shift_ = 0;
        bits_ = 0;
      }
      break;
    case Phase::kHeader:
      shift_ = (shift_ << 1) | (dataIn ? 1u : 0u);
      if (++bits_ == kHeaderBits) Decode();
      break;
    case Phase::kReading:
      if (++outBit_ == kDataBits) {
        // Clocked on past bit 0: the next word follows.
        outBit_ = 0;
        ++address_;
      }
      break;
    case Phase::kData:
      data_ = static_cast<uint16_t>((data_ << 1) | (dataIn ? 1u : 0u));
      if (++bits_ == kDataBits) phase_ = Phase::kComplete;
      break;
    case Phase::kComplete:
      break;
  }
}

void MicrowireEeprom::Decode() {
  const auto opcode = static_cast<uint8_t>(shift_ >> 8);
  address_ = static_cast<uint8_t>(shift_ & 0xFF);
  bits_ = 0;
  data_ = 0;
  switch (opcode) {
    case kOpRead:
      phase_ = Phase::kReading;
      outBit_ = -1;
      break;
    case kOpWrite:
      phase_ = Phase::kData;
      pending_ = Pending::kWrite;
      break;
    case kOpErase:
      phase_ = Phase::kComplete;
      pending_ = Pending::kErase;
      break;
    case kOpExtended:
    default:
      switch (address_ >> 6) {
        case kExtWriteEnable:
          writeEnabled_ = true;
          phase_ = Phase::kComplete;
          break;
        case kExtWriteDisable:
          writeEnabled_ = false;
          phase_ = Phase::kComplete;
          break;
        case kExtEraseAll:
          phase_ = Phase::kComplete;
          pending_ = Pending::kEraseAll;
          break;
        case kExtWriteAll:
          phase_ = Phase::kData;
          pending_ = Pending::kWriteAll;
          break;
      }
      break;
  }
}

void MicrowireEeprom::StartProgramming(uint32_t nowMs) {
  if (pending_ == Pending::kNone || !writeEnabled_ || Busy(nowMs)) return;
  switch (writeProtected_ ? Pending::kNone : pending_) {
    case Pending::kWrite: words_[address_] = data_; break;
    case Pending::kErase: words_[address_] = kErasedWord; break;
    case Pending::kEraseAll: words_.fill(kErasedWord); break;
    case Pending::kWriteAll: words_.fill(data_); break;
    case Pending::kNone: break;
  }
  ++programmings_;
  busy_ = true;
  busySinceMs_ = nowMs;
}

bool MicrowireEeprom::DataOut(uint32_t nowMs) const {
  if (!select_) return false;
  if (phase_ == Phase::kReading) {
    if (outBit_ < 0) return false;
    return ((words_[address_] >> (kDataBits - 1 - outBit_)) & 1) != 0;
  }
  // Selected outside a read, the chip tells whether it is ready.
  return !Busy(nowMs);
}

// ---- Serial flash ------------------------------------------------------------------------------

SerialFlash::SerialFlash(uint32_t pageProgramMs, uint32_t sectorEraseMs)
    : memory_(kSize, kErasedByte), pageProgramMs_(pageProgramMs), sectorEraseMs_(sectorEraseMs) {}

bool SerialFlash::Busy(uint32_t nowMs) const {
  return busy_ && !Elapsed(nowMs, busySinceMs_, busyForMs_);
}

uint8_t SerialFlash::Status(uint32_t nowMs) const {
  // The write enable latch stays set while a program or erase runs and drops with its end.
  if (Busy(nowMs)) return kWriteInProgress | kWriteEnableLatch;
  return writeEnableLatch_ ? kWriteEnableLatch : 0;
}

void SerialFlash::BeginBusy(uint32_t ms, uint32_t nowMs) {
  writeEnableLatch_ = false;
  busy_ = true;
  busySinceMs_ = nowMs;
  busyForMs_ = ms;
}

void SerialFlash::WriteEnable(uint32_t nowMs) {
  if (!Busy(nowMs)) writeEnableLatch_ = true;
}

void SerialFlash::WriteDisable(uint32_t nowMs) {
  if (!Busy(nowMs)) writeEnableLatch_ = false;
}

void SerialFlash::EraseSector(uint32_t address, uint32_t nowMs) {
  if (Busy(nowMs) || !writeEnableLatch_) return;
  if (!writeProtected_) {
    const uint32_t start = (address % kSize) / kSectorSize * kSectorSize;
    std::fill_n(memory_.begin() + start, kSectorSize, kErasedByte);
  }
  ++sectorErases_;
  BeginBusy(sectorEraseMs_, nowMs);
}

void SerialFlash::ProgramPage(uint32_t address, std::span<const uint8_t> bytes, uint32_t nowMs) {
  if (Busy(nowMs) || !writeEnableLatch_) return;
  if (!writeProtected_) {
    const uint32_t page = (address % kSize) / kPageSize * kPageSize;
    uint32_t offset = address % kPageSize;
    for (const uint8_t byte : bytes) {
      memory_[page + offset] &= byte;  // programming only clears bits
      offset = (offset + 1) % kPageSize;
    }
  }
  ++pagePrograms_;
  BeginBusy(pageProgramMs_, nowMs);
}

std::span<const uint8_t> SerialFlash::Bytes(uint32_t address, size_t count) const {
  if (address > kSize || count > kSize - address) {
    throw std::out_of_range("flash range past its end");
  }
  return std::span<const uint8_t>(memory_).subspan(address, count);
}

void SerialFlash::SetBytes(uint32_t address, std::span<const uint8_t> bytes) {
  if (address > kSize || bytes.size() > kSize - address) {
    throw std::out_of_range("flash range past its end");
  }
  std::copy(bytes.begin(), bytes.end(), memory_.begin() + address);
}

void SerialFlash::SetTimes(uint32_t pageProgramMs, uint32_t sectorEraseMs) {
  pageProgramMs_ = pageProgramMs;
  sectorEraseMs_ = sectorEraseMs;
}

}  // namespace sim
