// Ctrl-C as the user's way to end a run that samples the drive (monitor, step): noted, so that
// the run stops at its next sample with what it has recorded, instead of ending the tool at once.
#pragma once

namespace tamrix_cli {

// While one lives, SIGINT is noted. A SIGINT that the tool was started with ignored stays
// ignored. Made after the drive session, whose own handler (which stops a simulator the tool
// started) it stands in front of and puts back.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch() { Restore(); }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  static bool Interrupted();

  void Restore();

 private:
  using Handler = void (*)(int);
  Handler previous_ = nullptr;
  bool restored_ = false;
};

// Ends the tool by SIGINT as it would have ended without the watch: through the handler that was
// there before (it stops the simulated drive) or the default action.
[[noreturn]] void EndByInterrupt(InterruptWatch* watch);

}  // namespace tamrix_cli
