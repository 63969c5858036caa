#include "platform/linux_tty.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform {
namespace {

bool GetTermios2(int fd, termios2& tio) { return ioctl(fd, TCGETS2, &tio) == 0; }
bool SetTermios2(int fd, const termios2& tio) { return ioctl(fd, TCSETS2, &tio) == 0; }

void MakeRaw(termios2& tio) {
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | IGNPAR | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // With VMIN 0 a non-blocking read of an empty tty returns 0, which would look like a hang-up;
  // with VMIN 1 it answers EAGAIN and 0 keeps meaning the line is gone.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
}

tcflag_t SizeFlag(uint8_t dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// UARTs tolerate a few per cent; a driver that rounds the rate further than this cannot run it.
bool CloseEnough(uint32_t actual, uint32_t wanted) {
  const uint64_t diff = actual > wanted ? actual - wanted : wanted - actual;
  return diff * 100 <= uint64_t{wanted} * 3;
}

}  // namespace

bool ConfigureTty(int fd, const LineSettings& settings) {
  if (settings.baud == 0) return false;
  termios2 tio{};
  if (!GetTermios2(fd, tio)) return false;
  MakeRaw(tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  tio.c_cflag |= SizeFlag(settings.dataBits);
  if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
  if (settings.parity != Parity::kNone) {
    tio.c_cflag |= PARENB;
    if (settings.parity == Parity::kOdd) tio.c_cflag |= PARODD;
    // Parity checking on; a byte in error is delivered (as NUL) and never examined.
    if (settings.checkParity) tio.c_iflag |= INPCK;
  }
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = settings.baud;
  tio.c_ospeed = settings.baud;
  if (!SetTermios2(fd, tio)) return false;
  termios2 applied{};
  return GetTermios2(fd, applied) && CloseEnough(applied.c_ospeed, settings.baud);
}

bool MakeTtyRaw(int fd) {
  termios2 tio{};
  if (!GetTermios2(fd, tio)) return false;
  MakeRaw(tio);
  return SetTermios2(fd, tio);
}

TtyLineState ReadTtyLineState(int fd) {
  termios2 tio{};
  if (!GetTermios2(fd, tio)) return {};
  return TtyLineState{tio.c_ospeed, (tio.c_cflag & PARODD) != 0};
}

}  // namespace platform
