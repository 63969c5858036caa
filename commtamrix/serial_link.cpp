#include "commtamrix/serial_link.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "commtamrix/status.h"

namespace commtamrix {
namespace {

constexpr uint32_t kPolledWithoutPauseMs = 10;

// The drive's set-up connector: 8 data bits, odd parity, 1 stop bit, no flow control. Only the
// XON/XOFF values, which have no effect, differ between opening and re-timing.
platform::LineSettings OpeningLine(uint32_t baud) {
  platform::LineSettings line;
  line.baud = baud;
  return line;
}

platform::LineSettings RetimingLine(uint32_t baud) {
  platform::LineSettings line = OpeningLine(baud);
  line.xonLimit = 10;
  line.xoffLimit = 10;
  line.xonChar = 0x11;
  line.xoffChar = 0x13;
  return line;
}

bool IsAcceptedOpeningRate(int32_t baud) { return baud == 19200 || baud == 115200; }

}  // namespace

SerialLink::SerialLink(platform::Clock& clock, platform::SerialPortOpener& opener)
    : clock_(clock), opener_(opener) {}

int32_t SerialLink::Open(uint32_t port, int32_t baud) {
  if (!IsAcceptedOpeningRate(baud)) port = 0;
  portNumber_ = port;
  Close();
  if (port == 0) return status::kOk;
  if (port > kHighestComPort) {
    portNumber_ = 0;
    return status::kNoSuchPort;
  }
  int error = 0;
  port_ = opener_.Open(port, error);
  if (!port_) {
    lastOpenError_ = error != 0 ? error : ENOENT;
    return status::kNoSuchPort;
  }
  lastOpenError_ = 0;
  if (!port_->ApplyLineSettings(OpeningLine(static_cast<uint32_t>(baud)))) {
    Close();
    return status::kNoSuchPort;
  }
  (void)port_->ApplyTimeouts(platform::PortTimeouts{});
  return status::kOk;
}

int32_t SerialLink::ChangeBaudRate(int32_t baud) {
  if (!port_) return status::kNoSuchPort;
  if (baud <= 0 || !port_->ApplyLineSettings(RetimingLine(static_cast<uint32_t>(baud)))) {
    Close();
    return status::kNoSuchPort;
  }
  return status::kOk;
}

int32_t SerialLink::Flush() {
  if (!port_) return status::kNoPortOpen;
  if (!port_->Drain()) return status::kDrainFailed;
  const size_t waiting = port_->InputQueueLength().value_or(0);
  if (waiting == 0) return status::kNothingToFlush;
  std::vector<uint8_t> discard(waiting);
  const auto got = port_->Read(discard);
  if (got && *got > 0) Trace(false, std::span<const uint8_t>(discard).first(*got));
  return status::kOk;
}

int32_t SerialLink::ChangeGetSleepTime(int32_t ms) {
  getSleepTimeMs_ = ms > 0 ? ms : 1;
  return ms;
}

int SerialLink::ReadPortByte(uint32_t timeoutMs) {
  if (!port_) return -1;
  const uint32_t start = clock_.TickMs();
  uint32_t elapsed = 0;
  while (elapsed < timeoutMs) {
    uint8_t byte = 0;
    const auto got = port_->Read(std::span<uint8_t>(&byte, 1));
    if (got == 1u) {
      Trace(false, std::span<const uint8_t>(&byte, 1));
      outputHasLeft_ = frameAwaitsReply_;
      frameAwaitsReply_ = false;
      return byte;
    }
    // A device that has gone away will never answer: waiting out the time-out would only spin.
    if (!got) return -1;
    // A pause longer than the whole wait (ChangeGetSleepTime takes any number) would keep the
    // caller far past the time-out of a drive that does not answer.
    if (elapsed >= kPolledWithoutPauseMs) {
      clock_.SleepMs(std::min(static_cast<uint32_t>(getSleepTimeMs_), timeoutMs));
    }
    elapsed = clock_.TickMs() - start;
  }
  return -1;
}

bool SerialLink::WritePortByte(uint8_t value) {
  const uint8_t bytes[] = {value};
  return WriteWhenIdle(bytes, false);
}

bool SerialLink::WritePortPair(uint8_t first, uint8_t second) {
  // The drive answers each frame with one byte and sends nothing unasked while it takes frames,
  // so whatever is waiting now is a reply that came after its wait, or noise. Left there it would
  // be taken for this frame's reply, and every later reply for the one before it.
  DiscardWaitingInput();
  const uint8_t bytes[] = {first, second};
  return WriteWhenIdle(bytes, true);
}

void SerialLink::DiscardWaitingInput() {
  if (!port_) return;
  const size_t waiting = port_->InputQueueLength().value_or(0);
  if (waiting == 0) return;
  std::vector<uint8_t> discard(waiting);
  const auto got = port_->Read(discard);
  if (got && *got > 0) Trace(false, std::span<const uint8_t>(discard).first(*got));
}

bool SerialLink::WriteWhenIdle(std::span<const uint8_t> bytes, bool answered) {
  if (!port_) return false;
  if (!outputHasLeft_ && port_->OutputQueueLength() != size_t{0}) return false;
  outputHasLeft_ = false;
  frameAwaitsReply_ = false;
  // A frame's reply shows that it has left: its write does not wait for that as well.
  if (!(answered ? port_->WriteAnswered(bytes) : port_->Write(bytes))) return false;
  frameAwaitsReply_ = answered;
  Trace(true, bytes);
  return true;
}

void SerialLink::KeepForHook(bool sent, std::span<const uint8_t> bytes) {
  traced_.push_back({sent, std::vector<uint8_t>(bytes.begin(), bytes.end()), clock_.TickMs()});
}

FrameTrace SerialLink::TakeTrace() {
  FrameTrace trace{frameHook_, frameHookContext_, std::move(traced_)};
  traced_.clear();
  if (trace.hook == nullptr) trace.batches.clear();
  return trace;
}

void FrameTrace::Deliver() const {
  for (const Batch& batch : batches) {
    hook(context, batch.sent ? 1 : 0, batch.bytes.data(), static_cast<int32_t>(batch.bytes.size()),
         batch.milliseconds);
  }
}

}  // namespace commtamrix
