// One simulated M7Q-B on COM1 with the link and parameter libraries freshly loaded onto it, on a
// virtual clock that starts at zero. Building the same world twice and running the same calls
// gives the same exchanges at the same times, so a run with a fault can be laid beside a clean
// rehearsal of the same operation. Only one world may exist at a time: the libraries are
// process-wide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "platform/exchange_priority.h"
#include "sim/simulated_line.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"
#include "support/network_node.h"
#include "tamrix.h"
#include "tamrix/library.h"

namespace reliability {

// Registers that are the drive's work space rather than settings: the EEPROM access registers,
// the QRV port and flash engine, the window's address, the diagnostics and ISP controls. A failed
// operation may leave them as it stopped (the next operation sets them anew), and an operation
// that only reads may set them to reach what it reads.
inline bool IsWorkRegister(size_t address) {
  static const std::set<size_t> kWork = {17, 18, 19, 20, 22, 23, 24, 26, 27,
                                         42, 43, 44, 58, 77, 108, 111};
  return kWork.count(address) != 0;
}

class NoPriority final : public platform::ExchangePriority {
 public:
  void Raise() override {}
  void Restore() override {}
};

class SimWorld {
 public:
  explicit SimWorld(sim::StandardDriveOptions options = {}) : standard_(clock_, options) {
    ports_.Connect(1, line_);
    commtamrix::ReloadCommTamrix(commtamrix::Platform{&clock_, &ports_, &priority_});
    tamrix::ReloadLibrary(clock_);
  }
  ~SimWorld() {
    tamrix::ReloadLibrary(platform::TheSystemClock());
    commtamrix::ReloadCommTamrix(commtamrix::LinuxPlatform());
  }
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  // COM1 at 19200 baud, node 0 current with the drive's logic version.
  bool OpenSerial() { return UsePort(1, 19200, 1, 0, 0, nullptr) == 1 && SetNode_Tamrix(0) == 1; }
  // The drive as network node, node 0 current.
  bool OpenNetwork() {
    commtamrix::TheCommTamrix().UseNetworkTransport(&network_, commtamrix::RinglinkGeneration::kV4);
    return GetCommType() == 2 && SetNode_Tamrix(0) == 1;
  }

  sim::VirtualClock& clock() { return clock_; }
  sim::StandardDrive& standard() { return standard_; }
  sim::Drive& drive() { return standard_.drive(); }
  sim::SimulatedLine& line() { return line_; }
  tamrix::TamrixLibrary& library() { return tamrix::Library(); }
  uint64_t NowMs() const { return clock_.NowUs() / 1000; }

  // Every entry's cached value on every node: the offline copies.
  std::vector<int32_t> OfflineCopy() {
    std::vector<int32_t> values;
    const tamrix::RegisterMap& map = library().registers;
    for (size_t i = 0; i < map.size(); ++i) {
      for (const int32_t v : map.at(i).nodeValue) values.push_back(v);
    }
    return values;
  }

  // The drive's plain register file.
  std::array<uint8_t, sim::Drive::kRegisters> Registers() {
    std::array<uint8_t, sim::Drive::kRegisters> registers{};
    for (size_t a = 0; a < registers.size(); ++a) {
      registers[a] = drive().Register(static_cast<uint8_t>(a));
    }
    return registers;
  }

 private:
  sim::VirtualClock clock_;
  sim::StandardDrive standard_;
  sim::SimulatedLine line_{standard_.drive(), clock_};
  sim::SimulatedPortOpener ports_;
  NoPriority priority_;
  testing_support::NetworkNode network_{standard_.drive(), clock_};
};

}  // namespace reliability
