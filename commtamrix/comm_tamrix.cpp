#include "commtamrix/comm_tamrix.h"

#include <memory>

#include "commtamrix/status.h"
#include "platform/linux_serial_port.h"

namespace commtamrix {
namespace {

constexpr uint32_t kUnloadGraceMs = 100;

std::unique_ptr<CommTamrix>& Instance() {
  static std::unique_ptr<CommTamrix> instance = std::make_unique<CommTamrix>(LinuxPlatform());
  return instance;
}

// The link state exists from the moment the library is loaded.
[[maybe_unused]] const bool kCreatedAtLoad = (Instance(), true);

}  // namespace

Platform LinuxPlatform() {
  return Platform{&platform::TheSystemClock(), &platform::TheLinuxSerialPortOpener(),
                  &platform::TheLinuxExchangePriority()};
}

CommTamrix::CommTamrix(const Platform& platform)
    : platform_(platform),
      serial_(*platform.clock, *platform.ports),
      registers_(link_, serial_, *platform.clock, *platform.priority) {}

CommTamrix::~CommTamrix() {
  if (serial_.IsOpen()) platform_.clock->SleepMs(kUnloadGraceMs);
  (void)InitComPort(0, 19200);
}

int32_t CommTamrix::InitComPort(uint32_t port, int32_t baud) {
  link_.type = LinkType::kSerial;
  return serial_.Open(port, baud);
}

int32_t CommTamrix::InitRinglink(int32_t* ringlinkVersion) {
  link_.transport = nullptr;
  currentGeneration_ = RinglinkGeneration::kNone;
  const RinglinkGeneration chosen = ChooseGenerationFromEnvironment(ringlinkVersion);
  if (chosen == RinglinkGeneration::kNone) return status::kNoTransport;
  if (ringlinkVersion != nullptr) *ringlinkVersion = chosen == RinglinkGeneration::kV3 ? 3 : 4;
  // No generation of the network library is bound in this build, so there is nothing to connect.
  return status::kNoTransport;
}

int32_t CommTamrix::KillRinglink() { return status::kOk; }

int32_t CommTamrix::GetMaxNumRinglinkAxes() const {
  return InfoFor(ChooseGenerationFromEnvironment(nullptr)).maxNodes;
}

std::string_view CommTamrix::XQLVersion() const {
  return link_.transport == nullptr ? InfoFor(RinglinkGeneration::kNone).name
                                    : InfoFor(currentGeneration_).name;
}

void CommTamrix::UseNetworkTransport(NetworkTransport* transport, RinglinkGeneration generation) {
  link_.transport = transport;
  currentGeneration_ = generation;
  link_.type = LinkType::kNetwork;
}

CommTamrix& TheCommTamrix() { return *Instance(); }

void ReloadCommTamrix(const Platform& platform) {
  auto& instance = Instance();
  instance.reset();
  instance = std::make_unique<CommTamrix>(platform);
}

}  // namespace commtamrix
