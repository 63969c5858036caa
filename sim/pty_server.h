// Serves a simulated drive on a pseudo-terminal in real time, as a drive sits on a serial line.
// The client opens the slave side like any serial device. Facts of Linux pseudo-terminals this is
// built around: the line settings the client applies are visible on the slave (the driver forces
// 8 data bits and clears PARENB, but PARODD and the speed survive, so those are what is checked);
// modem-line ioctls answer ENOTTY; drain returns at once and the output queue always reads empty.
// So a client that sends its last byte and re-times the line at once (as it may, its drain having
// returned) has often re-timed it before the byte is read here: a byte the drive would not hear at
// the new rate is taken at the rate the line had before, since a pseudo-terminal carries bytes,
// not bit timings.
//
// A drive with DriveOptions::wireTime is answered as a real UART would answer: see
// ScheduleOnTheWire. Without it, replies go out as soon as the drive has handled the byte (plus
// any delay of the drive's own).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/drive.h"

namespace sim {

class PtyServer {
 public:
  explicit PtyServer(Drive& drive) : drive_(drive) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pseudo-terminal. False with a reason in `error` if that is not possible.
  bool Open(std::string& error);
  const std::string& DevicePath() const { return path_; }

  // Answers frames until `stopFd` becomes readable (if given) or the drive hangs up, in which case
  // the terminal is closed so that the client sees the line drop.
  void Run(int stopFd = -1);

  // Replies the client's terminal has not taken yet. A client that writes faster than it reads
  // would have them pile up without end; beyond kMostUnsent further replies are lost, as a serial
  // line's bytes are when the far end's buffer is full.
  static constexpr size_t kMostUnsent = 4096;
  size_t UnsentReplies() const { return due_.size(); }

  // Frames are reported here as they are handled (m7q-sim --verbose); may be null.
  void SetFrameObserver(Drive::FrameObserver observer, void* context) {
    drive_.SetFrameObserver(observer, context);
  }

 private:
  struct Due {
    uint8_t byte;
    uint32_t atMs;      // on the drive's millisecond tick
    uint64_t atUs = 0;  // on its microsecond clock, when the drive is paced as the wire
  };
  void CloseTerminal();
  void ReceiveFromClient();
  void ScheduleOnTheWire(const std::vector<Output>& outputs, uint32_t heardBaud, uint64_t readUs);
  bool IsDue(const Due& due) const;
  int64_t UsUntilNextReply() const;
  void SendDueReplies();

  Drive& drive_;
  int master_ = -1;
  int slaveHold_ = -1;  // keeps the terminal alive between client opens
  std::string path_;
  std::deque<Due> due_;
  // The client's line, sampled at every read and every few milliseconds between them, and the
  // settings it had before it last changed: bytes read after a change may have been sent before it.
  void SampleLine();
  bool seenLine_ = false;
  uint32_t lineBaud_ = 0;
  bool lineOddParity_ = false;
  uint32_t previousBaud_ = 0;
  bool previousOddParity_ = false;
  bool changedSinceRead_ = false;
  // When the drive is paced as the wire: when the line from the client last delivered a byte's
  // stop bit, and when the line to it is free again.
  uint64_t inFreeUs_ = 0;
  uint64_t outFreeUs_ = 0;
};

}  // namespace sim
