// Window messages of the caller's user interface: the logic update posts its progress to a
// window, and the sampling loop lets the calling thread's waiting messages through, one after each
// sample, so that a user interface stays responsive while a drive is sampled. Linux has no window
// messages: there both do nothing, and a client registers the parameter library's progress sink
// and sample hook instead.
#pragma once

#include <cstdint>

namespace platform {

// Posts `message` with its two parameters to the window whose handle has the low 32 bits
// `window`. Window 0 names no window, and nothing is posted.
void PostWindowMessage(uint32_t window, uint32_t message, int32_t first, int32_t second);

// Removes one message waiting for the calling thread, if there is one, and translates and
// dispatches it.
void DispatchOneWaitingMessage();

}  // namespace platform
