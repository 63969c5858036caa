// The serial link to the drive's set-up connector: the open COM port, its line settings and
// time-outs, and the byte primitives every register exchange is built from.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "commtamrix.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace commtamrix {

inline constexpr uint32_t kHighestComPort = 32;

// The bytes one export moved on the serial link, for the caller's frame hook, which is told of
// them after the export has let go of the link.
struct FrameTrace {
  struct Batch {
    bool sent;
    std::vector<uint8_t> bytes;
    uint32_t milliseconds;
  };
  CommTamrixFrameHook hook = nullptr;
  void* context = nullptr;
  std::vector<Batch> batches;

  // Tells the hook of every batch in turn, on the calling thread.
  void Deliver() const;
};

class SerialLink {
 public:
  SerialLink(platform::Clock& clock, platform::SerialPortOpener& opener);
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  // Closes any open port, then opens `port` at `baud` (19200 or 115200; any other rate, like port
  // 0, only closes). Status 1 or 2.
  int32_t Open(uint32_t port, int32_t baud);
  // Re-times the open port; a refused rate closes it. Status 1 or 2.
  int32_t ChangeBaudRate(int32_t baud);
  // Status 1, 17, 18 or 20.
  int32_t Flush();
  void Close() {
    port_.reset();
    frameAwaitsReply_ = false;
    outputHasLeft_ = false;
  }

  bool IsOpen() const { return port_ != nullptr; }
  uint32_t PortNumber() const { return portNumber_; }
  // errno of the last failed open, 0 after a successful one.
  int LastOpenError() const { return lastOpenError_; }

  int32_t ChangeGetSleepTime(int32_t ms);
  int32_t GetSleepTime() const { return getSleepTimeMs_; }

  // The byte received within `timeoutMs`, or -1. The first 10 ms are polled back to back; after
  // that each empty attempt is followed by the get sleep time.
  int ReadPortByte(uint32_t timeoutMs);
  // One write request of one byte or of a two-byte frame. Refused (false) while output is still
  // pending; nothing is queued behind it and nothing is retried. A frame first discards the bytes
  // already received: none of them can be its reply. The drive answers a frame only once it has
  // received both bytes, so after a reply the output is known to be empty and the next write need
  // not ask the port.
  bool WritePortByte(uint8_t value);
  bool WritePortPair(uint8_t first, uint8_t second);

  // The caller's frame trace: told of every batch of bytes written to or read from the port. A
  // null hook turns it off, as it is when the link is made. The batches are kept while the
  // exchange runs and handed over with TakeTrace, so that the hook runs once the link is free.
  void SetFrameHook(CommTamrixFrameHook hook, void* context) {
    frameHook_ = hook;
    frameHookContext_ = context;
  }
  FrameTrace TakeTrace();

 private:
  // Off, this costs the one test of the hook pointer.
  void Trace(bool sent, std::span<const uint8_t> bytes) {
    if (frameHook_ != nullptr) KeepForHook(sent, bytes);
  }
  void KeepForHook(bool sent, std::span<const uint8_t> bytes);

  bool WriteWhenIdle(std::span<const uint8_t> bytes, bool answered);
  void DiscardWaitingInput();

  platform::Clock& clock_;
  platform::SerialPortOpener& opener_;
  std::unique_ptr<platform::SerialPort> port_;
  uint32_t portNumber_ = 0;
  int32_t getSleepTimeMs_ = 1;
  int lastOpenError_ = 0;
  // A frame has been written and its reply not yet read; a reply has been read since the last
  // write.
  bool frameAwaitsReply_ = false;
  bool outputHasLeft_ = false;
  CommTamrixFrameHook frameHook_ = nullptr;
  void* frameHookContext_ = nullptr;
  std::vector<FrameTrace::Batch> traced_;
};

}  // namespace commtamrix
