// The parameter library's one way to the drive: the link library's register and EEPROM commands,
// the logic-programming channel, the line's rate and input queue, the link's type and versions,
// and the clock the link runs on. Every call goes straight to the link library; the only state
// is the clock, which the library is given when it is loaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "status/link_type.h"

namespace tamrix {

using link_type::LinkType;

// Where the drive on a network link is to be found, and where its answers go.
struct NetworkAddress {
  int32_t nodeNumber = 0;
  int32_t controller = 0;
  bool useIpAddress = false;
  const char* ipAddress = nullptr;
  int32_t ipPort = 0;
  int32_t* ringlinkVersion = nullptr;
  int32_t* errorCode = nullptr;
  char* errorMessage = nullptr;
};

class DriveLink {
 public:
  explicit DriveLink(platform::Clock& clock) : clock_(&clock) {}
  DriveLink(const DriveLink&) = delete;
  DriveLink& operator=(const DriveLink&) = delete;

  // One FPGA register: a read gives the byte, a write sends it.
  int32_t ReadRegister(uint32_t address, uint32_t& value);
  int32_t WriteRegister(uint32_t address, uint32_t value);
  // One EEPROM cell: the FPGA register it belongs to and its data byte.
  int32_t ReadCell(uint32_t cell, uint32_t& fpgaAddress, uint32_t& data);
  int32_t WriteCell(uint32_t cell, uint32_t fpgaAddress, uint32_t data);
  int32_t EraseCell(uint32_t cell);

  // The logic-programming channel: a bare byte and its answer, and a status byte awaited.
  int32_t SendProgrammingByte(uint8_t value, uint8_t& reply);
  int32_t AwaitProgrammingStatus(uint8_t& status, uint32_t timeoutMs);

  // The serial line's rate and input queue.
  int32_t ChangeRate(int32_t baud);
  int32_t Flush();

  // The link the drive is on (none before one is opened), a serial port or a network node.
  int32_t Type();
  bool IsSerial() { return Type() == static_cast<int32_t>(LinkType::kSerial); }
  bool IsNetwork() { return Type() == static_cast<int32_t>(LinkType::kNetwork); }
  int32_t OpenSerial(uint32_t port, int32_t baud);
  int32_t OpenNetwork(const NetworkAddress& address);
  int32_t CloseNetwork();
  // The pause between polls for a reply byte.
  int32_t SetReplyPause(int32_t ms);
  int32_t MaxNetworkAxes(int32_t* axes);
  // The link library's product version text and the network library generation's.
  std::string LinkVersion();
  std::string NetworkLibraryVersion();

  platform::Clock& Clock() { return *clock_; }

 private:
  platform::Clock* clock_;
};

}  // namespace tamrix
