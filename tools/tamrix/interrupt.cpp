#include "interrupt.h"

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

#include "exit_codes.h"
#else
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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
std::atomic<bool> gHolding{false};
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

void Say(const char* text, size_t length) {
#ifdef _WIN32
  std::fwrite(text, 1, length, stderr);
  std::fflush(stderr);
#else
  const int savedErrno = errno;
  (void)!write(STDERR_FILENO, text, length);
  errno = savedErrno;
#endif
}

// One stop request while the interruptions are held: the first asks for the next boundary with a
// warning; another within 2 s of it for the next word; a later one counts as a first again.
void NoteRequest() {
  const int64_t now = NowMs();
  const auto request = static_cast<StopRequest>(gRequest.load());
  if (gWholeOnly) {
    if (request == StopRequest::kNone) Say(kWholeWarning, sizeof kWholeWarning - 1);
    gRequest = static_cast<int>(StopRequest::kAtVariable);
    return;
  }
  if (request == StopRequest::kAtVariable && now - gFirstRequestMs.load() <= kSecondRequestMs) {
    gRequest = static_cast<int>(StopRequest::kAtWord);
    Say(kSecondWarning, sizeof kSecondWarning - 1);
    return;
  }
  if (request == StopRequest::kAtWord) return;
  gRequest = static_cast<int>(StopRequest::kAtVariable);
  gFirstRequestMs = now;
  Say(kFirstWarning, sizeof kFirstWarning - 1);
}

#ifdef _WIN32
// Runs on a thread of its own that the console starts. Outside a held write the process ends
// there and then: the main thread may be inside a library call waiting on the port, and the
// system closes the port's handle as the process goes. The library's own shutdown, which would
// wait for that call, does not run. During a held write the request is only noted; the write
// stops at its next boundary on the main thread.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (gHolding) {
    NoteRequest();
    return TRUE;
  }
  std::fputs("\ntamrix: interrupted\n", stderr);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ToInt(ExitCode::kInterrupted)));
  return TRUE;
}
#else
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gBefore[3];
bool gReplaced[3] = {};

void OnHeldSignal(int /*number*/) { NoteRequest(); }
#endif

}  // namespace

#ifdef _WIN32
void EndOnInterruption() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

HeldInterruptions::HeldInterruptions(bool stopsBetweenValues) {
  gRequest = static_cast<int>(StopRequest::kNone);
  gWholeOnly = !stopsBetweenValues;
  gHolding = true;
}

HeldInterruptions::~HeldInterruptions() { gHolding = false; }
#else
void EndOnInterruption() {}

// A stop signal that the tool was started with ignored stays ignored.
HeldInterruptions::HeldInterruptions(bool stopsBetweenValues) {
  gRequest = static_cast<int>(StopRequest::kNone);
  gWholeOnly = !stopsBetweenValues;
  gHolding = true;
  for (size_t i = 0; i < std::size(kHeldSignals); ++i) {
    gReplaced[i] = false;
    if (sigaction(kHeldSignals[i], nullptr, &gBefore[i]) != 0 ||
        gBefore[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction held {};
    held.sa_handler = OnHeldSignal;
    held.sa_flags = SA_RESTART;
    sigemptyset(&held.sa_mask);
    gReplaced[i] = sigaction(kHeldSignals[i], &held, nullptr) == 0;
  }
}

HeldInterruptions::~HeldInterruptions() {
  for (size_t i = 0; i < std::size(kHeldSignals); ++i) {
    if (gReplaced[i]) sigaction(kHeldSignals[i], &gBefore[i], nullptr);
  }
  gHolding = false;
}
#endif

StopRequest HeldInterruptions::Requested() { return static_cast<StopRequest>(gRequest.load()); }

}  // namespace tamrix_cli
