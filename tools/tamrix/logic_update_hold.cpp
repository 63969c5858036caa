#include "logic_update_hold.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "exit_codes.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tamrix_cli {
namespace {

// The note for an interruption that ends the tool at once; set before the handlers go in.
std::string gAtOnce;

#ifdef _WIN32
std::atomic<int> gInterruptions{0};

[[noreturn]] void EndWithInterruptedStatus() {
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ToInt(ExitCode::kInterrupted)));
  std::_Exit(ToInt(ExitCode::kInterrupted));
}

// On a thread of the console's own, ahead of the handler that ends the tool (interrupt.cpp).
BOOL WINAPI OnHeldControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const int seen = ++gInterruptions;
  if (seen == 1) {
    std::fputs(LogicUpdateHold::kWarning, stderr);
  } else if (seen == 2) {
    std::fputs(LogicUpdateHold::kStopping, stderr);
  } else {
    std::fputs(gAtOnce.c_str(), stderr);
    EndWithInterruptedStatus();
  }
  std::fflush(stderr);
  return TRUE;
}
#else
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];

struct sigaction gBefore[kHeldCount];
bool gInstalled[kHeldCount] = {};
volatile sig_atomic_t gInterruptions = 0;
volatile sig_atomic_t gLastSignal = 0;

void Say(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Puts back the handlers the tool had; async-signal-safe.
void RestoreHandlers() {
  for (int i = 0; i < kHeldCount; ++i) {
    if (gInstalled[i]) sigaction(kHeldSignals[i], &gBefore[i], nullptr);
    gInstalled[i] = false;
  }
}

// The three signals are blocked while it runs, so the count moves one at a time.
void OnHeldSignal(int number) {
  const int savedErrno = errno;
  gLastSignal = number;
  gInterruptions = gInterruptions + 1;
  if (gInterruptions == 1) {
    Say(LogicUpdateHold::kWarning);
  } else if (gInterruptions == 2) {
    Say(LogicUpdateHold::kStopping);
  } else {
    Say(gAtOnce.c_str());
    RestoreHandlers();
    raise(number);  // delivered, to the handler the tool had, as this one returns
  }
  errno = savedErrno;
}
#endif

}  // namespace

LogicUpdateHold::LogicUpdateHold(std::string atOnce) {
  gAtOnce = std::move(atOnce);
  gInterruptions = 0;
#ifdef _WIN32
  SetConsoleCtrlHandler(OnHeldControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnHeldSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kHeldSignals) sigaddset(&action.sa_mask, number);
  for (int i = 0; i < kHeldCount; ++i) {
    if (sigaction(kHeldSignals[i], nullptr, &gBefore[i]) != 0) continue;
    if (gBefore[i].sa_handler == SIG_IGN) continue;  // nohup's SIGHUP, a background job's SIGINT
    gInstalled[i] = sigaction(kHeldSignals[i], &action, nullptr) == 0;
  }
#endif
}

LogicUpdateHold::~LogicUpdateHold() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnHeldControl, FALSE);
#else
  RestoreHandlers();
#endif
}

bool LogicUpdateHold::StopRequested() const { return gInterruptions >= 2; }

void LogicUpdateHold::EndNow() {
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef _WIN32
  EndWithInterruptedStatus();
#else
  RestoreHandlers();
  raise(gLastSignal);
  // A handler that returned: end as the shell reports an interruption.
  std::_Exit(ToInt(ExitCode::kInterrupted));
#endif
}

}  // namespace tamrix_cli
