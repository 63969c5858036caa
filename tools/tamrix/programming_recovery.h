// A drive left in programming mode by a logic update that did not finish: the tool stopped (or
// was killed) while the image was on its way. Such a drive listens at 115200 baud and takes every
// byte that reaches it for the image, so it answers no register frame at either rate; it leaves
// programming mode only with the closing byte that follows a complete image (or a block it did
// not accept). What the link can see of it is the logic-programming channel: the drive
// acknowledges each block it has taken.
//
// The probe sends one stretch of filler bytes (0xFF, the erased value) at 115200 baud and waits
// for such an acknowledgement; without one it sends the closing byte, which ends a session that
// waits only for it (stopped before the drive was ready, or after the whole image). Ending a
// session that takes image data sends filler block by block until the drive says the image is
// complete (or not accepted), then the closing byte. The filler goes into the logic memory the
// session was programming, which held only part of an image already; the verb programs it afresh
// afterwards. Filler that runs past the image's end is ignored by the drive, which then waits for
// the closing byte. Serial link only: over the network the node's own channel is not reached so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tamrix_cli {

struct ProgrammingSession {
  bool found = false;      // the drive acknowledged filler: it is still in programming mode
  size_t blockBytes = 0;   // the size of its blocks (256 or 512), as the acknowledgements showed
  uint8_t lastStatus = 0;  // the last status byte it sent
};

// Looks for a drive in programming mode on the open serial port. Found: the port is left at
// 115200 baud for EndProgrammingSession; otherwise the closing byte has gone and the port is back
// at 19200. A LinkError when the port
// cannot be re-timed or written.
ProgrammingSession ProbeProgrammingMode();

// Ends a session the probe found, and returns the port to 19200 baud; `afterBlock` is called after
// each block the drive has acknowledged, the place to stop at. A LinkError when the drive stops
// answering on the programming channel before the session ends.
void EndProgrammingSession(const ProgrammingSession& session,
                           const std::function<void()>& afterBlock);

}  // namespace tamrix_cli
