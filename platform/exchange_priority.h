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
};

// Linux: the calling thread goes to the highest time-sharing priority (nice -20) where the system
// permits it, and afterwards back to the nice value it had before. A real-time policy is
// deliberately not used: a thread that spins under it can starve the machine. Without the
// privilege the boost is skipped after the first refusal, and so is an exchange's boost when the
// thread's nice value cannot be read (it could not be put back); an exchange never fails because
// of it. What it remembers is kept per thread, so that threads boosting at once each get their own
// nice value back.
class LinuxExchangePriority final : public ExchangePriority {
 public:
  void Raise() override;
  void Restore() override;
};

LinuxExchangePriority& TheLinuxExchangePriority();

// The machine's boost: the one above on Linux, WindowsExchangePriority on Windows.
ExchangePriority& TheExchangePriority();

// RAII form for one exchange.
class BoostedExchange {
 public:
  explicit BoostedExchange(ExchangePriority& priority) : priority_(priority) { priority_.Raise(); }
  ~BoostedExchange() { priority_.Restore(); }
  BoostedExchange(const BoostedExchange&) = delete;
  BoostedExchange& operator=(const BoostedExchange&) = delete;

 private:
  ExchangePriority& priority_;
};

}  // namespace platform
