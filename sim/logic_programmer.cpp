#include "sim/logic_programmer.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/logic_programming.h"

namespace sim {
namespace {

namespace isp = platform::logic_programming;

// The command byte's bits.
constexpr uint8_t kEnableBit = 0x01;
constexpr uint8_t kProgramBit = 0x02;
constexpr uint8_t kVerifyBit = 0x04;
constexpr uint8_t kEraseBit = 0x08;
constexpr uint8_t kConfigureBit = 0x10;
constexpr uint8_t kOperationBits = kProgramBit | kVerifyBit | kEraseBit | kConfigureBit;

constexpr uint8_t kErased = 0xFF;

// Whether tick `now` has reached tick `due` (both wrap at 32 bits).
bool Reached(uint32_t now, uint32_t due) { return now - due < 0x80000000u; }

}  // namespace

bool ApplyProgrammerFault(std::string_view option, LogicProgrammerOptions& options) {
  if (option == "no-finish") {
    options.finishAnswer.clear();
    return true;
  }
  if (option == "silent") {
    options.silent = true;
    return true;
  }
  constexpr std::string_view kReject = "reject-block:";
  if (option.substr(0, kReject.size()) != kReject) return false;
  const std::string_view number = option.substr(kReject.size());
  size_t block = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), block);
  if (ec != std::errc() || number.empty() || end != number.data() + number.size()) return false;
  options.rejectedBlocks.insert(block);
  return true;
}

LogicProgrammer::LogicProgrammer(LogicProgrammerOptions options)
    : options_(std::move(options)), prom_(kPromBytes, kErased), spiFlash_(kSpiFlashBytes, kErased) {}

const std::vector<uint8_t>& LogicProgrammer::Contents(Memory memory) const {
  return memory == Memory::kSpiFlash ? spiFlash_ : prom_;
}

void LogicProgrammer::Load(Memory memory, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t>& target = memory == Memory::kSpiFlash ? spiFlash_ : prom_;
  std::fill(target.begin(), target.end(), kErased);
  std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
}

void LogicProgrammer::PowerUp(Drive& drive) {
  // A power cycle ends any ISP session; the memories keep what they hold.
  if (state_ != State::kIdle && !viaNetwork_) drive.SetListeningBaud(frameBaud_);
  state_ = State::kIdle;
  unlockStage_ = 0;
  readyAtMs_.reset();
  block_.clear();
}

bool LogicProgrammer::Write(Drive& drive, uint8_t address, uint8_t value) {
  if (address != isp::kIspRegister) return false;
  if (value == isp::kFirstUnlockByte) {
    unlockStage_ = 1;  // the first unlock byte always starts the sequence afresh
  } else if (unlockStage_ == 1 && value == isp::kSecondUnlockByte) {
    unlockStage_ = 2;
  } else if (unlockStage_ == 2) {
    unlockStage_ = 0;
    Command(drive, value);
  } else {
    unlockStage_ = 0;
  }
  return true;
}

void LogicProgrammer::Command(Drive& drive, uint8_t command) {
  commands_.push_back(command);
  if ((command & kEnableBit) == 0 || state_ != State::kIdle) return;
  switch (command & kOperationBits) {
    case kProgramBit: Enter(drive, Operation::kProgram); break;
    case kVerifyBit: Enter(drive, Operation::kVerify); break;
    case kEraseBit: Enter(drive, Operation::kErase); break;
    case kConfigureBit:
      ++configurations_;
      if (!drive.HandlingNetworkFrame()) drive.SetListeningBaud(kIspBaud);
      break;
    default: break;  // no operation, or more than one: the logic ignores it
  }
}

void LogicProgrammer::Enter(Drive& drive, Operation operation) {
  operation_ = operation;
  viaNetwork_ = drive.HandlingNetworkFrame();
  memory_ = (drive.Register(kSpiRegister) & kSpiEnable) != 0 ? Memory::kSpiFlash : Memory::kProm;
  if (!viaNetwork_) {
    frameBaud_ = drive.ListeningBaud();
    drive.SetListeningBaud(kIspBaud);
  }
  position_ = 0;
  block_.clear();
  failed_ = false;
  readyAtMs_.reset();
  if (operation == Operation::kVerify) verifyMatched_.reset();
  std::vector<uint8_t>& target = Target();
  const uint32_t now = drive.Clock().TickMs();
  if (operation == Operation::kErase) {
    std::fill(target.begin(), target.begin() + static_cast<ptrdiff_t>(ImageSize()), kErased);
    Answer(drive, options_.eraseAnswer, options_.eraseMs);
    state_ = State::kDone;
    return;
  }
  if (operation == Operation::kProgram) {
    std::fill(target.begin(), target.begin() + static_cast<ptrdiff_t>(ImageSize()), kErased);
  }
  state_ = State::kPreparing;
  const auto ready =
      std::find(options_.readyAnswer.begin(), options_.readyAnswer.end(), kReady);
  if (ready != options_.readyAnswer.end() && !options_.silent) {
    const std::vector<uint8_t> upToReady(options_.readyAnswer.begin(), ready + 1);
    readyAtMs_ = now + Answer(drive, upToReady, 0);
    // Whatever the answer holds after the ready status follows it (a misbehaving drive).
    Answer(drive, std::vector<uint8_t>(ready + 1, options_.readyAnswer.end()),
           *readyAtMs_ - now);
  } else {
    Answer(drive, options_.readyAnswer, 0);
  }
}

void LogicProgrammer::Leave(Drive& drive) {
  if (!viaNetwork_) drive.SetListeningBaud(frameBaud_);
  if (operation_ == Operation::kVerify && !verifyMatched_.has_value()) verifyMatched_ = false;
  state_ = State::kIdle;
  ++closings_;
}

uint32_t LogicProgrammer::Answer(Drive& drive, const std::vector<uint8_t>& statuses,
                                 uint32_t afterMs) {
  if (viaNetwork_) afterMs = 0;  // the node queues them at once
  uint32_t delay = afterMs;
  for (const uint8_t status : statuses) {
    if (!viaNetwork_) delay += options_.statusIntervalMs;
    SendStatus(drive, status, delay);
  }
  return delay;
}

void LogicProgrammer::SendStatus(Drive& drive, uint8_t status, uint32_t delayMs) {
  if (options_.silent) return;
  drive.Send(status, viaNetwork_ ? 0 : delayMs);
}

bool LogicProgrammer::TakeRawByte(Drive& drive, uint8_t byte) {
  switch (state_) {
    case State::kIdle: return false;
    case State::kPreparing:
      if (readyAtMs_ && Reached(drive.Clock().TickMs(), *readyAtMs_)) {
        state_ = State::kReceiving;
        break;  // the first byte of the image
      }
      if (byte == 0) Leave(drive);
      return true;
    case State::kStopped:
    case State::kDone:
      if (byte == 0) Leave(drive);
      return true;
    case State::kReceiving: break;
  }
  block_.push_back(byte);
  ++position_;
  if (block_.size() == BlockSize()) EndOfBlock(drive);
  return true;
}

void LogicProgrammer::EndOfBlock(Drive& drive) {
  const size_t size = BlockSize();
  const size_t index = position_ / size - 1;
  const auto where = Target().begin() + static_cast<ptrdiff_t>(index * size);
  bool accepted = options_.rejectedBlocks.count(index) == 0;
  if (operation_ == Operation::kVerify) {
    accepted = accepted && std::equal(block_.begin(), block_.end(), where);
  } else if (accepted) {
    std::copy(block_.begin(), block_.end(), where);
  }
  block_.clear();
  if (!accepted) failed_ = true;
  if (!viaNetwork_) {
    SendStatus(drive, accepted ? kReady : kNotAccepted, options_.blockMs);
    if (!accepted) {
      if (operation_ == Operation::kVerify) verifyMatched_ = false;
      state_ = State::kStopped;
      return;
    }
  }
  if (position_ < ImageSize()) return;
  state_ = State::kDone;
  if (operation_ == Operation::kVerify) verifyMatched_ = !failed_;
  if (failed_) {
    SendStatus(drive, kNotAccepted, options_.blockMs);
  } else {
    Answer(drive, options_.finishAnswer, options_.blockMs);
  }
}

}  // namespace sim
