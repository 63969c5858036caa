// The clock the feedback-device code paces the drive with: the one the link library waits on.
#pragma once

#include "platform/clock.h"

namespace tamrix::feedback {

// Where the link library's code is part of the same program (the tests, which put the link on a
// simulated drive and virtual time), the clock the link itself runs on. Where it is the separate
// shared library, which keeps its internals to itself and always runs on the machine's clock, the
// machine's clock.
platform::Clock& LinkClock();

}  // namespace tamrix::feedback
