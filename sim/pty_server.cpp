#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux_tty.h"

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
    // The client may re-time the line between frames; look at what it has set now.
    SampleLine();
    for (ssize_t i = 0; i < n; ++i) {
      drive_.SetClientLine(lineBaud_, lineOddParity_);
      if (changedSinceRead_ && !drive_.LineMatches()) {
        drive_.SetClientLine(previousBaud_, previousOddParity_);
        if (!drive_.LineMatches()) drive_.SetClientLine(lineBaud_, lineOddParity_);
      }
      const std::vector<Output> outputs = drive_.Receive(std::span<const uint8_t>(buffer + i, 1));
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
  const uint32_t now = drive_.Clock().TickMs();
  while (!due_.empty() && static_cast<int32_t>(now - due_.front().atMs) >= 0) {
    const uint8_t byte = due_.front().byte;
    if (write(master_, &byte, 1) != 1 && errno == EAGAIN) return;
    due_.pop_front();
  }
}

void PtyServer::Run(int stopFd) {
  // Often enough to see the line re-timed between two bytes the client sends a while apart.
  constexpr int kLineSampleMs = 5;
  while (master_ >= 0) {
    int timeoutMs = kLineSampleMs;
    if (!due_.empty()) {
      const auto left = static_cast<int32_t>(due_.front().atMs - drive_.Clock().TickMs());
      timeoutMs = std::clamp(left, int32_t{0}, int32_t{kLineSampleMs});
    }
    SampleLine();
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int ready = poll(fds, stopFd >= 0 ? 2 : 1, timeoutMs);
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
