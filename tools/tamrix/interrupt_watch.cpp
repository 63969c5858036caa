#include "interrupt_watch.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "exit_codes.h"

namespace tamrix_cli {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void NoteInterrupt(int) { gInterrupted = 1; }

}  // namespace

InterruptWatch::InterruptWatch() {
  gInterrupted = 0;
  previous_ = std::signal(SIGINT, NoteInterrupt);
  if (previous_ == SIG_IGN) std::signal(SIGINT, SIG_IGN);
}

bool InterruptWatch::Interrupted() { return gInterrupted != 0; }

void InterruptWatch::Restore() {
  if (restored_) return;
  std::signal(SIGINT, previous_ == SIG_ERR || previous_ == nullptr ? SIG_DFL : previous_);
  restored_ = true;
}

void EndByInterrupt(InterruptWatch* watch) {
  std::fflush(stdout);
  if (watch != nullptr) watch->Restore();
  std::raise(SIGINT);
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(ToInt(ExitCode::kInterrupted));
}

}  // namespace tamrix_cli
