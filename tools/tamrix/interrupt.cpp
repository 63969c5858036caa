#include "interrupt.h"

#include <atomic>
#include <cstdint>

#include "held_signals.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

#include "exit_codes.h"
#else
#include <time.h>
#endif

namespace tamrix_cli {
namespace {

// A second request within this time of the first one stops sooner.
constexpr int64_t kSecondRequestMs = 2000;

constexpr char kFirstWarning[] =
    "\ntamrix: stopping after the variable being written, so that none is left half written; "
    "press Ctrl-C again within 2 s to stop at the next word that ends a value\n";
constexpr char kSecondWarning[] = "\ntamrix: stopping at the next word that ends a value\n";
constexpr char kWholeWarning[] =
    "\ntamrix: this write cannot stop part-way: stopping as soon as it is finished\n";

// Lock-free, for a signal handler and for the console's own thread alike.
std::atomic<bool> gWholeOnly{false};
std::atomic<int> gRequest{static_cast<int>(StopRequest::kNone)};
std::atomic<int64_t> gFirstRequestMs{0};

int64_t NowMs() {
#ifdef _WIN32
  return static_cast<int64_t>(GetTickCount64());
#else
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}


// One stop request while the interruptions are held: the first asks for the next boundary with a
// warning; another within 2 s of it for the next word; a later one counts as a first again.
void NoteRequest(int /*signal*/) {
  const int64_t now = NowMs();
  const auto request = static_cast<StopRequest>(gRequest.load());
  if (gWholeOnly) {
    if (request == StopRequest::kNone) HeldSignals::Say(kWholeWarning);
    gRequest = static_cast<int>(StopRequest::kAtVariable);
    return;
  }
  if (request == StopRequest::kAtVariable && now - gFirstRequestMs.load() <= kSecondRequestMs) {
    gRequest = static_cast<int>(StopRequest::kAtWord);
    HeldSignals::Say(kSecondWarning);
    return;
  }
  if (request == StopRequest::kAtWord) return;
  gRequest = static_cast<int>(StopRequest::kAtVariable);
  gFirstRequestMs = now;
  HeldSignals::Say(kFirstWarning);
}

// Clears what an earlier hold noted, before the handlers go in.
HeldSignals::Policy StartHolding(bool stopsBetweenValues) {
  gRequest = static_cast<int>(StopRequest::kNone);
  gWholeOnly = !stopsBetweenValues;
  return NoteRequest;
}

#ifdef _WIN32
// Runs on a thread of its own that the console starts. The process ends there and then: the main
// thread may be inside a library call waiting on the port, and the system closes the port's
// handle as the process goes. The library's own shutdown, which would wait for that call, does
// not run. During a held write the handler of HeldSignals answers first.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::fputs("\ntamrix: interrupted\n", stderr);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ToInt(ExitCode::kInterrupted)));
  return TRUE;
}
#endif

}  // namespace

#ifdef _WIN32
void EndOnInterruption() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
void EndOnInterruption() {}
#endif

HeldInterruptions::HeldInterruptions(bool stopsBetweenValues)
    : signals_(StartHolding(stopsBetweenValues)) {}

StopRequest HeldInterruptions::Requested() { return static_cast<StopRequest>(gRequest.load()); }

}  // namespace tamrix_cli
