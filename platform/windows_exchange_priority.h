// The priority boost on Windows: for one exchange the process runs in the real-time priority
// class and the calling thread at time-critical priority, so that neither other programs nor the
// caller's other threads delay the reply. Without the privilege for the real-time class the
// system grants the high class instead. Afterwards both are put back to what they were before the
// boost, not to normal: a caller that runs at a priority of its own keeps it. Within one call of
// the caller the thread's own priority is read once (see ExchangePriority::BeginCall), and a raise
// that would change nothing is skipped with its restore.
//
// Threads that exchange at once each get their own priority back: what a thread had is kept per
// thread. The priority class is the process's, shared by its threads, so it is raised by the first
// thread to begin an exchange and put back by the last to end one; a thread that ends its exchange
// while another is still in one leaves the class raised for that one.
#pragma once

#include "platform/exchange_priority.h"

namespace platform {

class WindowsExchangePriority final : public ExchangePriority {
 public:
  void Raise() override;
  void Restore() override;
  void BeginCall() override;
  void EndCall() override;
};

}  // namespace platform
