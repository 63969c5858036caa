// Ctrl-C while the drive's logic is replaced. A drive stopped in the middle of its image stays in
// programming mode and answers nothing else until an image is complete, so for the time of the
// update an interruption does not end the tool at once:
//  - the first Ctrl-C, SIGTERM or SIGHUP (on Windows Ctrl-C or Ctrl-Break) only warns;
//  - the second asks the update to stop at its next step: the verb looks at StopRequested() from
//    the library's progress report, which comes after each block the drive has acknowledged, and
//    ends the tool there after saying what state the drive is in;
//  - a third ends the tool at once, with the note given to the constructor.
// The tool ends as an interruption ends it elsewhere (interrupt.h): on Linux by the signal,
// through the handlers it had before (the simulated drive it started is stopped on the way), on
// Windows with status 130.
#pragma once

#include <string>

#include "held_signals.h"

namespace tamrix_cli {

class LogicUpdateHold {
 public:
  // atOnce: what the tool says when a third interruption ends it without waiting for a step.
  // The handling from before comes back when it goes (held_signals.h).
  explicit LogicUpdateHold(std::string atOnce);

  // Whether a second interruption has come.
  bool StopRequested() const;
  // Ends the tool for the interruption that asked it to stop.
  [[noreturn]] void EndNow();

  static constexpr const char* kWarning =
      "\ntamrix: the logic update must not be interrupted; press Ctrl-C again to abort anyway\n";
  static constexpr const char* kStopping =
      "\ntamrix: stopping the logic update after the block in progress\n";

 private:
  HeldSignals signals_;
};

}  // namespace tamrix_cli
