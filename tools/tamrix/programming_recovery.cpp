#include "programming_recovery.h"

#include <string>

#include <commtamrix.h>

#include "errors.h"

namespace tamrix_cli {
namespace {

constexpr int32_t kSerialLink = 1;
constexpr int32_t kIspBaud = 115200;
constexpr int32_t kFrameBaud = 19200;

// Status bytes on the programming channel.
constexpr uint8_t kAccepted = 1;  // ready for data; block accepted
constexpr uint8_t kBusy = 4;

// Blocks are 512 bytes (configuration PROM) or 256 (SPI flash): a stretch of 512 filler bytes
// ends one block of the first kind or two of the second, wherever in a block the drive stopped.
constexpr size_t kLargestBlock = 512;
constexpr size_t kSmallestBlock = 256;
// The drive's longest image is 2048 blocks; the filler may run one stretch past its end.
constexpr int kMostStretches = 2048 + 2;
// As long as the update itself gives a block's acknowledgement, and the finished status.
constexpr uint32_t kBlockAnswerMs = 6000;
constexpr uint32_t kStatusWaitMs = 16000;
constexpr int kMostBusyStatuses = 10;
// The second block of a 512-byte stretch ends 256 bytes (22 ms at 115200 baud) after the first.
constexpr uint32_t kSecondBlockMs = 1000;

// Register 111, bit 7 SPI_EN: an I00 update switches the SPI flash onto the programming channel
// and off again at its end. A session stopped on its way left it on, and with it on an ISC
// update would program the SPI flash instead of the configuration PROM.
constexpr uint32_t kSpiRegister = 111;

// The erased value, which a drive waiting only for its closing byte ignores: filler that runs
// past the end of the image leaves the drive where it was, listening at 115200 baud.
constexpr uint8_t kFiller = 0xFF;

void Send(uint8_t value, size_t bytes) {
  uint8_t reply = 0;
  for (size_t i = 0; i < bytes; ++i) {
    if (const int32_t r = SendISPByte(value, &reply); r != 1) {
      (void)ChangeBaudRate(kFrameBaud);
      throw StatusError(r, "ending the drive's programming mode");
    }
  }
}

bool AwaitStatus(uint8_t& status, uint32_t timeoutMs) {
  return GetISPStatus(&status, timeoutMs) == 1;
}

void BackToFrames() {
  (void)ChangeBaudRate(kFrameBaud);
  (void)FlushPort();
}

// The closing byte, at the rate of a drive in programming mode, then back to frames.
void Close() {
  Send(0, 1);
  BackToFrames();
}

}  // namespace

ProgrammingSession ProbeProgrammingMode() {
  ProgrammingSession session;
  if (GetCommType() != kSerialLink) return session;
  if (const int32_t r = ChangeBaudRate(kIspBaud); r != 1) {
    throw StatusError(r, "switching the port to 115200 baud");
  }
  // Statuses the drive sent after the last update stopped listening.
  (void)FlushPort();
  Send(kFiller, kLargestBlock);
  uint8_t status = 0;
  if (!AwaitStatus(status, kBlockAnswerMs)) {
    // No image being taken. A drive stopped before its ready status, or after the whole image,
    // still waits for the closing byte; any other hears noise at this rate.
    Close();
    return session;
  }
  session.found = true;
  session.blockBytes = kLargestBlock;
  session.lastStatus = status;
  uint8_t second = 0;
  if (status == kAccepted && AwaitStatus(second, kSecondBlockMs)) {
    if (second == kAccepted) session.blockBytes = kSmallestBlock;
    session.lastStatus = second;
  }
  return session;
}

void EndProgrammingSession(const ProgrammingSession& session,
                           const std::function<void()>& afterBlock) {
  uint8_t status = session.lastStatus;
  for (int stretch = 0; status == kAccepted && stretch < kMostStretches; ++stretch) {
    afterBlock();
    Send(kFiller, session.blockBytes);
    if (!AwaitStatus(status, kBlockAnswerMs)) {
      BackToFrames();
      throw LinkError("ending the drive's programming mode",
                      "the drive stopped acknowledging blocks");
    }
  }
  // Past the last block the drive finishes (busy, then finished, 2); after a block it did not
  // take (3) it waits for the closing byte at once.
  for (int busy = 0; status == kBusy && busy < kMostBusyStatuses; ++busy) {
    if (!AwaitStatus(status, kStatusWaitMs)) break;
  }
  if (status == kAccepted || status == kBusy) {
    BackToFrames();
    throw LinkError("ending the drive's programming mode", "the drive did not end the image");
  }
  Close();
  (void)PutVarToFPGA(kSpiRegister, 0);
}

}  // namespace tamrix_cli
