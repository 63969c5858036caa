// Progress of a logic update as the messages a client's window is posted: message 0x040E with the
// step (counting up from 0, one per message) and the total number of steps. On Windows each goes
// to the window the client named; Linux has no window messages. On both, a client may register a
// sink that receives them too.
#pragma once

#include <cstdint>

#include "platform/window_messages.h"

namespace tamrix::logic_update {

inline constexpr uint32_t kProgressMessage = 0x040E;
inline constexpr int32_t kIscSteps = 542;
inline constexpr int32_t kI00Steps = 2058;

using ProgressSink = void (*)(uint32_t window, uint32_t message, int32_t step, int32_t total,
                              void* context);

class Progress {
 public:
  // `window` is the low 32 bits of the handle the client passed.
  Progress(ProgressSink sink, void* context, int64_t window, int32_t total)
      : sink_(sink),
        context_(context),
        window_(static_cast<uint32_t>(static_cast<uint64_t>(window) & 0xFFFFFFFFu)),
        total_(total) {}

  // Posts the next step.
  void Post() {
    const int32_t step = next_++;
    platform::PostWindowMessage(window_, kProgressMessage, step, total_);
    if (sink_ == nullptr) return;
    try {
      sink_(window_, kProgressMessage, step, total_, context_);
    } catch (...) {
      // A sink that throws must not break off an update half-way through the drive's ISP mode.
    }
  }
  int32_t Posted() const { return next_; }

 private:
  ProgressSink sink_;
  void* context_;
  uint32_t window_;
  int32_t total_;
  int32_t next_ = 0;
};

}  // namespace tamrix::logic_update
