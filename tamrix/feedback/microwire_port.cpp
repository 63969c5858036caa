#include "tamrix/feedback/microwire_port.h"

#include "status/drive_status.h"

namespace tamrix::feedback {
namespace {

constexpr int kHeaderBits = 11;
constexpr int kWordBits = 16;

}  // namespace

int32_t MicrowirePort::Open() {
  const int32_t result = link_.Write(kSelectRegister, kBitLevelAccess);
  if (result != status::kOk) return result;
  shadow_ = kPortInUse;
  return link_.WriteRetried(kPortRegister, shadow_);
}

int32_t MicrowirePort::Release() {
  shadow_ = 0;
  return link_.WriteRetried(kPortRegister, shadow_);
}

void MicrowirePort::Put() {
  if (Failed()) return;
  const int32_t result = link_.WriteRetried(kPortRegister, shadow_);
  if (result != status::kOk) failure_ = result;
}

void MicrowirePort::Line(uint8_t line, bool on) {
  if (Failed()) return;
  shadow_ = static_cast<uint8_t>(on ? shadow_ | line : shadow_ & ~line);
  Put();
}

void MicrowirePort::ClockPulse() {
  Line(kClockLine, true);
  Line(kClockLine, false);
}

void MicrowirePort::Header(uint16_t header) {
  for (int bit = kHeaderBits - 1; bit >= 0; --bit) {
    Line(kDataLine, ((header >> bit) & 1) != 0);
    ClockPulse();
  }
}

int32_t MicrowirePort::Deselect() {
  // The clock is low here unless the transfer broke off in a pulse; the next one must start low.
  shadow_ = static_cast<uint8_t>(shadow_ & ~(kSelectLine | kClockLine));
  const int32_t result = link_.WriteRetried(kPortRegister, shadow_);
  if (!Failed()) failure_ = result;
  return failure_;
}

int32_t MicrowirePort::Instruction(uint8_t code) {
  Begin();
  Select();
  Header(static_cast<uint16_t>(kInstructionHeader + code));
  return Deselect();
}

int32_t MicrowirePort::ReadWord(uint8_t address, uint32_t& word) {
  Begin();
  Select();
  Header(static_cast<uint16_t>(kReadHeader + address));
  uint32_t result = 0;
  for (int i = 0; i < kWordBits && !Failed(); ++i) {
    result <<= 1;
    ClockPulse();
    if (Failed()) break;
    uint32_t input = 0;
    const int32_t read = link_.ReadRetried(kInputRegister, input);
    if (read != status::kOk) {
      failure_ = read;
      break;
    }
    if ((input & kDataFromDevice) != 0) result |= 1;
  }
  ClockPulse();
  const int32_t outcome = Deselect();
  word = outcome == status::kOk ? result : kNoWord;
  return outcome;
}

int32_t MicrowirePort::WriteWord(uint8_t address, uint16_t word) {
  Begin();
  Select();
  Header(static_cast<uint16_t>(kWriteHeader + address));
  for (int bit = kWordBits - 1; bit >= 0; --bit) {
    Line(kDataLine, ((word >> bit) & 1) != 0);
    ClockPulse();
  }
  // Dropping chip select after the last data bit starts the programming.
  const int32_t written = Deselect();
  if (written != status::kOk) return written;
  Begin();
  Select();
  link_.BusyWait(kProgramWaitMs);
  return Deselect();
}

}  // namespace tamrix::feedback
