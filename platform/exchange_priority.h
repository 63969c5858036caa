// The priority boost around one exchange with the drive, so that a reply byte is picked up as soon
// as it arrives.
#pragma once

namespace platform {

class ExchangePriority {
 public:
  virtual ~ExchangePriority() = default;
  virtual void Raise() = 0;
  // Back to the priorities the caller had before the raise, whatever they were.
  virtual void Restore() = 0;

  // One call of the library's caller on this thread, around all of its exchanges. The caller's
  // thread is inside the library until the call returns and cannot change its own priority
  // meanwhile, so the priority the first exchange finds is the one every later exchange of the
  // call puts back: it is read once per call instead of once per exchange. Calls nest (a library
  // that calls another, a caller's function that calls back); the outermost one counts.
  virtual void BeginCall() {}
  virtual void EndCall() {}
};

// Linux: the calling thread goes to the highest time-sharing priority (nice -20) where the system
// permits it, and afterwards back to the nice value it had before; a thread already at -20 is left
// alone. A real-time policy is deliberately not used: a thread that spins under it can starve the
// machine. Without the privilege the boost is skipped after the first refusal, and so is an
// exchange's boost when the thread's nice value cannot be read (it could not be put back); an
// exchange never fails because of it. What it remembers is kept per thread, so that threads
// boosting at once each get their own nice value back.
class LinuxExchangePriority final : public ExchangePriority {
 public:
  void Raise() override;
  void Restore() override;
  void BeginCall() override;
  void EndCall() override;
};

LinuxExchangePriority& TheLinuxExchangePriority();

// The machine's boost: the one above on Linux, WindowsExchangePriority on Windows.
ExchangePriority& TheExchangePriority();

// RAII form of a pair of the operations above.
template <void (ExchangePriority::*Begin)(), void (ExchangePriority::*End)()>
class PriorityScope {
 public:
  explicit PriorityScope(ExchangePriority& priority) : priority_(priority) { (priority_.*Begin)(); }
  ~PriorityScope() { (priority_.*End)(); }
  PriorityScope(const PriorityScope&) = delete;
  PriorityScope& operator=(const PriorityScope&) = delete;

 private:
  ExchangePriority& priority_;
};

// One exchange, and one call of the library's caller.
using BoostedExchange = PriorityScope<&ExchangePriority::Raise, &ExchangePriority::Restore>;
using PriorityCall = PriorityScope<&ExchangePriority::BeginCall, &ExchangePriority::EndCall>;

}  // namespace platform
