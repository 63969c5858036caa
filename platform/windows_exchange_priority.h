// The priority boost on Windows: for one exchange the process runs in the real-time priority
// class and the calling thread at time-critical priority, so that neither other programs nor the
// caller's other threads delay the reply. Without the privilege for the real-time class the
// system grants the high class instead. Afterwards both are put back to what they were before the
// boost, not to normal: a caller that runs at a priority of its own keeps it.
#pragma once

#include "platform/exchange_priority.h"

namespace platform {

class WindowsExchangePriority final : public ExchangePriority {
 public:
  void Raise() override;
  void Restore() override;

 private:
  bool raised_ = false;
  unsigned long classBefore_ = 0;
  int threadBefore_ = 0;
};

}  // namespace platform
