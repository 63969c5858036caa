// The link library's process-wide state: the platform it runs on, the link state, the serial link
// and the register commands over it. The exported functions are thin calls into one instance.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "commtamrix/network_transport.h"
#include "commtamrix/register_commands.h"
#include "commtamrix/ringlink_transport.h"
#include "commtamrix/ringlink.h"
#include "commtamrix/serial_link.h"
#include "platform/clock.h"
#include "platform/exchange_priority.h"
#include "platform/serial_port.h"

namespace commtamrix {

struct Platform {
  platform::Clock* clock;
  platform::SerialPortOpener* ports;
  platform::ExchangePriority* priority;
};

// The machine's own clock, serial ports and priority boost.
Platform SystemPlatform();

class CommTamrix {
 public:
  explicit CommTamrix(const Platform& platform);
  // Unloading: once the last bytes have had 100 ms to leave, the port is closed.
  ~CommTamrix();
  CommTamrix(const CommTamrix&) = delete;
  CommTamrix& operator=(const CommTamrix&) = delete;

  int32_t InitComPort(uint32_t port, int32_t baud);
  int32_t ChangeBaudRate(int32_t baud) { return serial_.ChangeBaudRate(baud); }
  int32_t FlushPort() { return serial_.Flush(); }
  uint32_t ComPort() const { return serial_.PortNumber(); }
  int LastOpenError() const { return serial_.LastOpenError(); }
  LinkType CommType() const { return link_.type; }
  int32_t ChangeGetSleepTime(int32_t ms) { return serial_.ChangeGetSleepTime(ms); }

  RegisterCommands& Registers() { return registers_; }
  // The clock the link waits on; code that paces its work with the drive waits on it too.
  platform::Clock& Clock() { return *platform_.clock; }
  SerialLink& Serial() { return serial_; }
  // The boost around each exchange; an export spans one call of it.
  platform::ExchangePriority& Priority() { return *platform_.priority; }

  int32_t InitRinglink(int32_t nodeNumber, int32_t controller, bool useIp, const char* ipAddress,
                       int32_t ipPort, int32_t* ringlinkVersion);
  int32_t KillRinglink();
  int32_t GetMaxNumRinglinkAxes() const;
  std::string_view XQLVersion() const;

  // Makes `transport` the current network link, as a successful connection to a node does.
  void UseNetworkTransport(NetworkTransport* transport, RinglinkGeneration generation);

  // The transport of `generation`. The first use makes it, and loads its network library from the
  // directory the environment names then; a program that never uses the network never loads one.
  CBaseUnitRinglink& Generation(RinglinkGeneration generation);

 private:
  Platform platform_;
  LinkState link_;
  RinglinkGeneration currentGeneration_ = RinglinkGeneration::kNone;
  // One transport object per generation of the network library, V3 first, made at its first use.
  std::unique_ptr<CBaseUnitRinglinkV3> v3_;
  std::unique_ptr<CBaseUnitRinglinkV4> v4_;
  SerialLink serial_;
  RegisterCommands registers_;
};

// The instance the exported functions use, created when the library is loaded.
CommTamrix& TheCommTamrix();

// Replaces that instance with a fresh one on `platform`, as if the library had been unloaded and
// loaded again. Tests use it to put the link on the simulated drive and a virtual clock.
void ReloadCommTamrix(const Platform& platform);

}  // namespace commtamrix
