// The stop requests the tool holds while it does something that must not be cut short: Ctrl-C,
// SIGTERM and SIGHUP on Linux, Ctrl-C and Ctrl-Break on Windows. While a HeldSignals lives, each
// request goes to its policy instead of ending the tool; the handling from before comes back when
// it goes. A stop signal the tool was started with ignored (nohup's SIGHUP, a background job's
// SIGINT) stays ignored. Not nested.
//
// The two policies: a write of NV or EEPROM (interrupt.h) stops at the next point where no value
// is half written; a logic update (logic_update_hold.h) warns, then stops after a block, then
// ends at once.
#pragma once

namespace tamrix_cli {

class HeldSignals {
 public:
  // Runs in a signal handler with the three signals blocked (Linux) or on the console's own
  // thread (Windows), so it may only touch lock-free state and call Say(). signal: the signal's
  // number on Linux, the console event on Windows.
  using Policy = void (*)(int signal);

  explicit HeldSignals(Policy onRequest);
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // Puts back the handling from before, ahead of the destructor; safe in a signal handler and
  // when called again.
  static void Release();

  // Writes a warning to standard error; safe in a signal handler.
  static void Say(const char* text);
};

}  // namespace tamrix_cli
