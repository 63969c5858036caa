// Ctrl-C while a command runs. On Linux the tool ends by the signal, as a program without a
// handler does (the simulated drive it started is stopped on the way: simulator_process.h). On
// Windows the console's Ctrl-C and Ctrl-Break end it with the exit status 130 that the tool
// documents for an interruption, instead of the system's own code.
//
// While the tool writes the drive's NV or EEPROM the stop requests are held instead
// (HeldInterruptions): Ctrl-C, SIGTERM and SIGHUP (on Windows Ctrl-C and Ctrl-Break) only note
// that the user wants to stop, with a warning, and the write stops at the next point where no
// value is half written (held_write.h). SIGKILL cannot be held.
#pragma once

#include "held_signals.h"

namespace tamrix_cli {

// Installs what ends the tool on an interruption; called once, at the start.
void EndOnInterruption();

// How far the user has asked to stop since the interruptions were held.
enum class StopRequest {
  kNone,
  kAtVariable,  // stop at the next boundary between two variables (or word groups)
  kAtWord,      // a second request within 2 s of the first: at the next word that ends a value
};

// While one lives, the stop requests are noted instead of ending the tool (held_signals.h).
// stopsBetweenValues: the write can stop between two values (and at a word on a second request);
// otherwise it is always finished, and the warning says so.
class HeldInterruptions {
 public:
  explicit HeldInterruptions(bool stopsBetweenValues);

  static StopRequest Requested();

 private:
  HeldSignals signals_;
};

}  // namespace tamrix_cli
