// The simulated drive the libraries run on in-process: a factory-fresh M7Q-B at COM1 of the
// in-process serial line, the same drive as a network node, on a virtual clock that starts at
// zero. The link library's code (and the parameter library's on top of it) is reloaded onto it as
// if it had just been loaded on that machine. Building the same world twice and running the same
// calls gives the same exchanges at the same times. Only one world may have the libraries at a
// time: they are process-wide.
//
// The unit tests, the reliability tests, the benchmarks and the fuzz targets all stand on it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "commtamrix/comm_tamrix.h"
#include "platform/clock.h"
#include "platform/exchange_priority.h"
#include "sim/drive.h"
#include "sim/simulated_line.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"
#include "support/network_node.h"
#include "tamrix/library.h"

namespace testing_support {

// The priority boost around an exchange, as a no-op: exchanges run at whatever priority the
// process has. It notes the raises, so that tests can tell which waits ran boosted.
class NoPriority final : public platform::ExchangePriority {
 public:
  void Raise() override {
    ++raises;
    raised = true;
  }
  void Restore() override { raised = false; }
  int raises = 0;
  bool raised = false;
};

// The virtual clock as the library sees it, adding up what the library sleeps and busy-waits and
// noting whether each precise wait ran under the boost.
class ObservedClock final : public platform::Clock {
 public:
  ObservedClock(sim::VirtualClock& clock, const NoPriority& priority)
      : clock_(clock), priority_(priority) {}
  uint32_t TickMs() override { return clock_.TickMs(); }
  void SleepMs(uint32_t ms) override {
    waitedMs += ms;
    clock_.SleepMs(ms);
  }
  void WaitMs(uint32_t ms) override {
    waitedMs += ms;
    boostedWaits += priority_.raised ? 1 : 0;
    clock_.WaitMs(ms);
  }
  uint64_t waitedMs = 0;
  int boostedWaits = 0;

 private:
  sim::VirtualClock& clock_;
  const NoPriority& priority_;
};

class SimWorld {
 public:
  static constexpr uint32_t kComPort = 1;

  // What the world loads onto the drive when it is made; the rest can be loaded later.
  enum class Load { kNothing, kLink, kLinkAndLibrary };

  explicit SimWorld(sim::StandardDriveOptions options = {}, Load load = Load::kLinkAndLibrary);
  // Puts back what it loaded (see Unload).
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  // The link library reloaded onto this drive's clock, port and priority.
  void LoadLink();
  // The parameter library reloaded on the link; again for every call, as a fresh load.
  void LoadLibrary();
  // The parameter library reloaded once more and the link back on the machine's own platform,
  // as far as this world loaded them.
  void Unload();

  // InitComPort on COM1: its status.
  int32_t OpenPort(int32_t baud = 19200);
  // COM1 at 19200 baud, node 0 current with the drive's logic version.
  bool OpenSerial();
  // The drive as network node, node 0 current.
  bool OpenNetwork();

  // The simulator's own records of the traffic (the drive's frame log, the bytes written on the
  // line) forgotten, so that a long run does not keep them all.
  void ForgetTraffic();

  sim::VirtualClock& clock() { return clock_; }
  ObservedClock& observedClock() { return observed_; }
  NoPriority& priority() { return priority_; }
  sim::StandardDrive& standard() { return standard_; }
  sim::Drive& drive() { return standard_.drive(); }
  sim::SimulatedLine& line() { return line_; }
  sim::SimulatedPortOpener& ports() { return ports_; }
  NetworkNode& network() { return network_; }
  tamrix::TamrixLibrary& library() { return tamrix::Library(); }
  uint64_t NowMs() const { return clock_.NowUs() / 1000; }

  // Every entry's cached value on every node: the parameter library's offline copies.
  std::vector<int32_t> OfflineCopy();
  // The drive's plain register file.
  std::array<uint8_t, sim::Drive::kRegisters> Registers();

 private:
  commtamrix::Platform Platform() { return {&observed_, &ports_, &priority_}; }

  sim::VirtualClock clock_;
  NoPriority priority_;
  ObservedClock observed_{clock_, priority_};
  sim::StandardDrive standard_;
  sim::SimulatedLine line_{standard_.drive(), clock_};
  sim::SimulatedPortOpener ports_;
  NetworkNode network_{standard_.drive(), clock_};
  bool linkLoaded_ = false;
  bool libraryLoaded_ = false;
};

}  // namespace testing_support
