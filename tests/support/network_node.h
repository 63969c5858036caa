// The simulated drive as a node on the network: every register read or written as one frame,
// handed to the drive's logic as the network interface hands it (counted, logged and faulted like
// a frame off the serial line). A frame takes a millisecond of virtual time, so that waits for the
// EEPROM run out.
#pragma once

#include "commtamrix/network_transport.h"
#include "sim/drive.h"
#include "sim/virtual_clock.h"

namespace testing_support {

class NetworkNode final : public commtamrix::NetworkTransport {
 public:
  NetworkNode(sim::Drive& drive, sim::VirtualClock& clock) : drive_(drive), clock_(clock) {}
  bool ReadFPGAByte(uint32_t address, uint8_t& value) override {
    clock_.SleepMs(1);
    const auto out = drive_.ReceiveFrame(static_cast<uint8_t>(address * 2), 0x55);
    if (out.empty()) return false;
    value = out.front().byte;
    return true;
  }
  bool WriteFPGAByte(uint32_t address, uint8_t value) override {
    clock_.SleepMs(1);
    return !drive_.ReceiveFrame(static_cast<uint8_t>(address * 2 + 1), value).empty();
  }
  bool ReadISPStatus(uint8_t& value) override {
    value = 0;
    return true;
  }
  bool WriteISPByte(uint8_t /*value*/) override { return true; }

 private:
  sim::Drive& drive_;
  sim::VirtualClock& clock_;
};

}  // namespace testing_support
