#include "logic_update_hold.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "exit_codes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace tamrix_cli {
namespace {

// The note for an interruption that ends the tool at once; set before the handlers go in.
std::string gAtOnce;
// Requests come one at a time (held_signals.h), so a plain count does.
std::atomic<int> gInterruptions{0};
std::atomic<int> gLastSignal{0};

[[noreturn]] void EndInterrupted() {
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ToInt(ExitCode::kInterrupted)));
#else
  HeldSignals::Release();
  raise(gLastSignal.load());  // to the handler the tool had, or the signal's own end
#endif
  // A handler that returned: end as the shell reports an interruption.
  std::_Exit(ToInt(ExitCode::kInterrupted));
}

void CountRequest(int signal) {
  gLastSignal = signal;
  const int seen = ++gInterruptions;
  if (seen == 1) {
    HeldSignals::Say(LogicUpdateHold::kWarning);
  } else if (seen == 2) {
    HeldSignals::Say(LogicUpdateHold::kStopping);
  } else {
    HeldSignals::Say(gAtOnce.c_str());
#ifdef _WIN32
    EndInterrupted();
#else
    // Delivered, to the handler the tool had, as this one returns.
    HeldSignals::Release();
    raise(signal);
#endif
  }
}

HeldSignals::Policy StartHolding(std::string atOnce) {
  gAtOnce = std::move(atOnce);
  gInterruptions = 0;
  return CountRequest;
}

}  // namespace

LogicUpdateHold::LogicUpdateHold(std::string atOnce) : signals_(StartHolding(std::move(atOnce))) {}

bool LogicUpdateHold::StopRequested() const { return gInterruptions >= 2; }

void LogicUpdateHold::EndNow() { EndInterrupted(); }

}  // namespace tamrix_cli
