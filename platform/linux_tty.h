// Line configuration of a Linux tty through the kernel's termios2 interface, which takes any baud
// rate as a number. Kept apart from <termios.h>, whose struct of the same name conflicts.
#pragma once

#include <cstdint>

#include "platform/serial_port.h"

namespace platform {

// Raw mode with the given framing and speed, no flow control of either kind, receiver on, modem
// status ignored. False if the tty refuses the settings or does not take the speed.
bool ConfigureTty(int fd, const LineSettings& settings);

// Plain raw mode, speed untouched (used on the far side of a pseudo-terminal).
bool MakeTtyRaw(int fd);

struct TtyLineState {
  uint32_t baud = 0;
  bool parityOdd = false;
};

// What the tty is set to now; baud 0 if it cannot be read.
TtyLineState ReadTtyLineState(int fd);

}  // namespace platform
