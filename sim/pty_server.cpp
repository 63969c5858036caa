#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux_tty.h"
#include "sim/wire_time.h"

namespace sim {

PtyServer::~PtyServer() { CloseTerminal(); }

bool PtyServer::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    CloseTerminal();
    return false;
  }
  char name[128] = {};
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    CloseTerminal();
    return false;
  }
  path_ = name;
  slaveHold_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw at once: a cooked terminal would echo the drive's replies back to it as frames.
  if (slaveHold_ < 0 || !platform::MakeTtyRaw(slaveHold_)) {
    error = std::string("cannot open ") + name + ": " + std::strerror(errno);
    CloseTerminal();
    return false;
  }
  const int flags = fcntl(master_, F_GETFL);
  (void)fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  return true;
}

void PtyServer::CloseTerminal() {
  if (slaveHold_ >= 0) close(slaveHold_);
  if (master_ >= 0) close(master_);
  slaveHold_ = -1;
  master_ = -1;
}

void PtyServer::ReceiveFromClient() {
  uint8_t buffer[256];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN: all read; EIO: no client has the terminal open just now
    const uint64_t readUs = drive_.WireTimed() ? drive_.Clock().TickUs() : 0;
    // The client may re-time the line between frames; look at what it has set now.
    SampleLine();
    for (ssize_t i = 0; i < n; ++i) {
      uint32_t heardBaud = lineBaud_;
      drive_.SetClientLine(lineBaud_, lineOddParity_);
      if (changedSinceRead_ && !drive_.LineMatches()) {
        heardBaud = previousBaud_;
        drive_.SetClientLine(previousBaud_, previousOddParity_);
        if (!drive_.LineMatches()) {
          heardBaud = lineBaud_;
          drive_.SetClientLine(lineBaud_, lineOddParity_);
        }
      }
      const std::vector<Output> outputs = drive_.Receive(std::span<const uint8_t>(buffer + i, 1));
      if (drive_.WireTimed()) {
        ScheduleOnTheWire(outputs, heardBaud, readUs);
        continue;
      }
      // A reply's delay runs from when the drive has handled the byte, on the clock the drive
      // itself reads meanwhile: the logic programmer takes the image from the moment it reckons
      // its ready status goes out, and a status sent before that moment would have the client's
      // first image bytes taken for stray ones.
      const uint32_t handledAt = drive_.Clock().TickMs();
      for (const Output& out : outputs) {
        if (due_.size() < kMostUnsent) due_.push_back({out.byte, handledAt + out.delayMs});
      }
    }
    changedSinceRead_ = false;
  }
}

// A pseudo-terminal hands over the client's bytes the moment they are written; a real line would
// still be carrying them. Each byte reaches the drive a character after the line was free to
// carry it, and what the drive sends back starts a turnaround after that (or after the drive has
// handled the byte, should that take longer), follows any delay of its own, waits for the bytes
// before it to leave, and reaches the client a character later. All on the drive's clock.
void PtyServer::ScheduleOnTheWire(const std::vector<Output>& outputs, uint32_t heardBaud,
                                  uint64_t readUs) {
  inFreeUs_ = std::max(readUs, inFreeUs_) + CharacterUs(heardBaud);
  const uint64_t answerFromUs = std::max(inFreeUs_, drive_.Clock().TickUs());
  for (const Output& out : outputs) {
    const uint32_t baud = out.ownAccord ? drive_.ListeningBaud() : heardBaud;
    const uint64_t startUs =
        std::max(answerFromUs + kReplyTurnaroundUs + uint64_t{out.delayMs} * 1000, outFreeUs_);
    outFreeUs_ = startUs + CharacterUs(baud);
    if (due_.size() < kMostUnsent) due_.push_back({out.byte, 0, outFreeUs_});
  }
}

bool PtyServer::IsDue(const Due& due) const {
  if (drive_.WireTimed()) return drive_.Clock().TickUs() >= due.atUs;
  return static_cast<int32_t>(drive_.Clock().TickMs() - due.atMs) >= 0;
}

void PtyServer::SampleLine() {
  if (slaveHold_ < 0) return;
  const platform::TtyLineState line = platform::ReadTtyLineState(slaveHold_);
  if (seenLine_ && line.baud == lineBaud_ && line.parityOdd == lineOddParity_) return;
  if (seenLine_) {
    previousBaud_ = lineBaud_;
    previousOddParity_ = lineOddParity_;
    changedSinceRead_ = true;
  }
  seenLine_ = true;
  lineBaud_ = line.baud;
  lineOddParity_ = line.parityOdd;
}

void PtyServer::SendDueReplies() {
  while (!due_.empty() && IsDue(due_.front())) {
    const uint8_t byte = due_.front().byte;
    if (write(master_, &byte, 1) != 1 && errno == EAGAIN) return;
    due_.pop_front();
  }
}

int64_t PtyServer::UsUntilNextReply() const {
  if (drive_.WireTimed()) {
    return static_cast<int64_t>(due_.front().atUs - drive_.Clock().TickUs());
  }
  return int64_t{static_cast<int32_t>(due_.front().atMs - drive_.Clock().TickMs())} * 1000;
}

void PtyServer::Run(int stopFd) {
  // Often enough to see the line re-timed between two bytes the client sends a while apart.
  constexpr int64_t kLineSampleUs = 5000;
  // A UART sends on the bit: the kernel's default slack on a wake-up (50 us) would be half a
  // character at 115200 baud.
  if (drive_.WireTimed()) (void)prctl(PR_SET_TIMERSLACK, 1UL);
  while (master_ >= 0) {
    int64_t timeoutUs = kLineSampleUs;
    if (!due_.empty()) timeoutUs = std::clamp(UsUntilNextReply(), int64_t{0}, kLineSampleUs);
    SampleLine();
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const timespec timeout{0, static_cast<long>(timeoutUs * 1000)};
    const int ready = ppoll(fds, stopFd >= 0 ? 2 : 1, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (stopFd >= 0 && (fds[1].revents & POLLIN) != 0) break;
    if ((fds[0].revents & POLLIN) != 0) ReceiveFromClient();
    if (drive_.HungUp()) {
      CloseTerminal();
      break;
    }
    SendDueReplies();
  }
}

}  // namespace sim
