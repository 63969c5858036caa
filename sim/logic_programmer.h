// The drive logic's in-system programming (ISP) mode, behind register 77 and the raw
// logic-programming byte channel.
//
// Register 77 takes a command byte right after the two unlock bytes (platform/logic_programming.h):
// bit 0 enables, and one of bit 1 program, bit 2 verify, bit 3 erase, bit 4 configure chooses the
// operation. Program, verify and erase put the drive into ISP mode: every byte that then reaches
// it outside a frame belongs to the programming channel. The memory worked on is the SPI flash
// (2048 pages of 256 bytes) while SPI_EN (bit 7 of register 111) is set, otherwise the
// configuration PROM (512 blocks of 512 bytes).
//
//  - Program and verify: the drive prepares (program erases the memory first) and tells so with
//    the ready answer, one status byte every statusIntervalMs: busy (4) while it works, then
//    ready (1). From the moment the ready byte goes out, the bytes it receives are the image, in
//    blocks of the memory's size. Program stores each block, verify compares it with what the
//    memory holds. On the serial line each block is acknowledged, blockMs after its last byte:
//    1 when it was accepted, 3 when not (the drive then waits for the closing byte and takes no
//    more data). Over a network interface nothing is acknowledged; a block that was not accepted
//    shows as the single status 3 in place of the finish answer. After the last block comes the
//    finish answer: busy statuses while the drive completes, then finished (2).
//  - Erase: erases the memory, then eraseMs later sends the erase answer (finished, 2).
//  - The closing zero byte leaves ISP mode, in every state but while the image is coming (a zero
//    there is image data): before the drive said ready, after a block it did not accept, after
//    the last block, after an erase.
//  - Configure: the logic reloads itself from the memory and comes back answering frames, without
//    ISP mode and without a closing byte; on the serial line it then listens at the ISP rate.
//
// On the serial line the drive follows the client to 115200 baud as it enters ISP mode and goes
// back to the rate it listened at before once it leaves. A command that arrives through a network
// interface changes no rate, and the answers then carry no delays (the node queues them at once).
//
// Failure injection: other answers (a silent drive, endless busy statuses, statuses it should not
// send), blocks that are not accepted, and a drive that never reports finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "sim/drive.h"
#include "sim/drive_module.h"

namespace sim {

struct LogicProgrammerOptions {
  std::vector<uint8_t> readyAnswer{4, 4, 1};   // after a program or verify command
  std::vector<uint8_t> finishAnswer{4, 4, 2};  // after the last block of the image
  std::vector<uint8_t> eraseAnswer{2};         // once an erase is done
  uint32_t statusIntervalMs = 20;              // before each byte of an answer
  uint32_t blockMs = 2;                        // programming one block, before its acknowledgement
  uint32_t eraseMs = 1500;                     // erasing the memory
  std::set<size_t> rejectedBlocks;             // blocks (counted from 0) not accepted
  bool silent = false;                         // no status byte at all on the programming channel
};

// m7q-sim's --isp-fault: "reject-block:N" (block N, counted from 0, is not accepted),
// "no-finish" (nothing at all after the last block), "silent" (no status byte ever). False when
// the text is none of these.
bool ApplyProgrammerFault(std::string_view option, LogicProgrammerOptions& options);

class LogicProgrammer final : public DriveModule {
 public:
  static constexpr uint8_t kSpiRegister = 111;
  static constexpr uint8_t kSpiEnable = 0x80;
  static constexpr uint32_t kIspBaud = 115200;

  // Status bytes on the programming channel.
  static constexpr uint8_t kReady = 1;  // ready for data; block accepted
  static constexpr uint8_t kFinished = 2;
  static constexpr uint8_t kNotAccepted = 3;
  static constexpr uint8_t kBusy = 4;

  enum class Memory { kProm, kSpiFlash };
  static constexpr size_t kPromBytes = 262144;
  static constexpr size_t kPromBlock = 512;
  static constexpr size_t kSpiFlashBytes = 524288;
  static constexpr size_t kSpiFlashPage = 256;

  enum class Operation { kNone, kProgram, kVerify, kErase };

  explicit LogicProgrammer(LogicProgrammerOptions options = {});

  void PowerUp(Drive& drive) override;
  bool Write(Drive& drive, uint8_t address, uint8_t value) override;
  bool TakeRawByte(Drive& drive, uint8_t byte) override;

  LogicProgrammerOptions& options() { return options_; }

  // The memories keep their contents through power-ups; both start erased (0xFF).
  const std::vector<uint8_t>& Contents(Memory memory) const;
  void Load(Memory memory, const std::vector<uint8_t>& bytes);

  bool InIspMode() const { return state_ != State::kIdle; }
  // The operation of the current or the last ISP session, and the memory it worked on.
  Operation LastOperation() const { return operation_; }
  Memory LastMemory() const { return memory_; }
  // Image bytes the current or last program/verify session received.
  size_t ImageBytesReceived() const { return position_; }
  // Whether the last verify went through every block with the memory matching; nullopt until a
  // verify session has ended.
  std::optional<bool> LastVerifyMatched() const { return verifyMatched_; }
  // Every command byte written after the unlock sequence, enabling or not.
  const std::vector<uint8_t>& Commands() const { return commands_; }
  // Closing bytes that ended an ISP session.
  uint32_t Closings() const { return closings_; }
  uint32_t Configurations() const { return configurations_; }

 private:
  enum class State {
    kIdle,       // frames as usual
    kPreparing,  // ISP mode, before the ready status has gone out (or never will)
    kReceiving,  // the image is coming
    kStopped,    // a block was not accepted on the serial line: only the closing byte counts
    kDone,       // image complete, or erase done: only the closing byte counts
  };

  void Command(Drive& drive, uint8_t command);
  void Enter(Drive& drive, Operation operation);
  void Leave(Drive& drive);
  void EndOfBlock(Drive& drive);
  // Sends `statuses` one every statusIntervalMs after `afterMs` (over a network interface all at
  // once); the delay of the last one.
  uint32_t Answer(Drive& drive, const std::vector<uint8_t>& statuses, uint32_t afterMs);
  void SendStatus(Drive& drive, uint8_t status, uint32_t delayMs);
  std::vector<uint8_t>& Target() { return memory_ == Memory::kSpiFlash ? spiFlash_ : prom_; }
  size_t BlockSize() const { return memory_ == Memory::kSpiFlash ? kSpiFlashPage : kPromBlock; }
  size_t ImageSize() const { return memory_ == Memory::kSpiFlash ? kSpiFlashBytes : kPromBytes; }

  LogicProgrammerOptions options_;
  std::vector<uint8_t> prom_;
  std::vector<uint8_t> spiFlash_;
  int unlockStage_ = 0;  // unlock bytes seen in order: 0, 1 or 2
  State state_ = State::kIdle;
  Operation operation_ = Operation::kNone;
  Memory memory_ = Memory::kProm;
  bool viaNetwork_ = false;
  uint32_t frameBaud_ = 19200;
  std::optional<uint32_t> readyAtMs_;  // when the ready status goes out; never if unset
  size_t position_ = 0;
  std::vector<uint8_t> block_;
  bool failed_ = false;  // a block was not accepted (network interface: told at the end)
  std::optional<bool> verifyMatched_;
  std::vector<uint8_t> commands_;
  uint32_t closings_ = 0;
  uint32_t configurations_ = 0;
};

}  // namespace sim
