#include "held_signals.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tamrix_cli {
namespace {

std::atomic<HeldSignals::Policy> gPolicy{nullptr};

#ifdef _WIN32
std::atomic<bool> gInstalled{false};

// Runs ahead of the handler that ends the tool (interrupt.cpp): the console calls the handler
// added last first, and a TRUE answer ends the search.
BOOL WINAPI OnHeldControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const HeldSignals::Policy policy = gPolicy.load();
  if (policy == nullptr) return FALSE;
  policy(static_cast<int>(event));
  return TRUE;
}
#else
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];

struct sigaction gBefore[kHeldCount];
volatile sig_atomic_t gInstalled[kHeldCount] = {};

void OnHeldSignal(int number) {
  const int savedErrno = errno;
  const HeldSignals::Policy policy = gPolicy.load();
  if (policy != nullptr) policy(number);
  errno = savedErrno;
}
#endif

}  // namespace

HeldSignals::HeldSignals(Policy onRequest) {
  gPolicy = onRequest;
#ifdef _WIN32
  gInstalled = SetConsoleCtrlHandler(OnHeldControl, TRUE) != 0;
#else
  struct sigaction held {};
  held.sa_handler = OnHeldSignal;
  // A read of the port that a request breaks goes on where it was.
  held.sa_flags = SA_RESTART;
  // The three block each other, so a policy sees one request at a time.
  sigemptyset(&held.sa_mask);
  for (const int number : kHeldSignals) sigaddset(&held.sa_mask, number);
  for (int i = 0; i < kHeldCount; ++i) {
    gInstalled[i] = 0;
    if (sigaction(kHeldSignals[i], nullptr, &gBefore[i]) != 0) continue;
    if (gBefore[i].sa_handler == SIG_IGN) continue;
    gInstalled[i] = sigaction(kHeldSignals[i], &held, nullptr) == 0;
  }
#endif
}

HeldSignals::~HeldSignals() {
  Release();
  gPolicy = nullptr;
}

void HeldSignals::Release() {
#ifdef _WIN32
  if (gInstalled.exchange(false)) SetConsoleCtrlHandler(OnHeldControl, FALSE);
#else
  for (int i = 0; i < kHeldCount; ++i) {
    if (gInstalled[i]) sigaction(kHeldSignals[i], &gBefore[i], nullptr);
    gInstalled[i] = 0;
  }
#endif
}

void HeldSignals::Say(const char* text) {
#ifdef _WIN32
  std::fputs(text, stderr);
  std::fflush(stderr);
#else
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
#endif
}

}  // namespace tamrix_cli
