#include "commtamrix/comm_tamrix.h"

#include <memory>
#include <string>

#include "status/drive_status.h"
#include "platform/environment.h"

namespace commtamrix {
namespace {

constexpr uint32_t kUnloadGraceMs = 100;

std::unique_ptr<CommTamrix>& Instance() {
  static std::unique_ptr<CommTamrix> instance = std::make_unique<CommTamrix>(SystemPlatform());
  return instance;
}

// The link state exists from the moment the library is loaded.
[[maybe_unused]] const bool kCreatedAtLoad = (Instance(), true);

std::string EnvironmentValue(const char* name) {
  return platform::EnvironmentValue(name).value_or(std::string());
}

}  // namespace

Platform SystemPlatform() {
  return Platform{&platform::TheSystemClock(), &platform::TheSerialPortOpener(),
                  &platform::TheExchangePriority()};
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

CBaseUnitRinglink& CommTamrix::Generation(RinglinkGeneration generation) {
  if (generation == RinglinkGeneration::kV3) {
    if (!v3_) v3_ = std::make_unique<CBaseUnitRinglinkV3>(EnvironmentValue("VRN_INSTALL_DIR"));
    return *v3_;
  }
  if (!v4_) v4_ = std::make_unique<CBaseUnitRinglinkV4>(EnvironmentValue("VRN_ZPK_DIR"));
  return *v4_;
}

int32_t CommTamrix::InitRinglink(int32_t nodeNumber, int32_t controller, bool useIp,
                                 const char* ipAddress, int32_t ipPort,
                                 int32_t* ringlinkVersion) {
  link_.transport = nullptr;
  currentGeneration_ = RinglinkGeneration::kNone;
  const RinglinkGeneration chosen = ChooseGenerationFromEnvironment(ringlinkVersion);
  if (chosen == RinglinkGeneration::kNone) return status::kNoTransport;
  if (ringlinkVersion != nullptr) *ringlinkVersion = chosen == RinglinkGeneration::kV3 ? 3 : 4;
  CBaseUnitRinglink& transport = Generation(chosen);
  if (!transport.IsBound()) return status::kNoTransport;
  link_.transport = &transport;
  currentGeneration_ = chosen;
  // Whether the node answered shows at its first command (15 or 16), not here.
  try {
    if (useIp) {
      transport.OpenViaServer(ipAddress, ipPort, nodeNumber);
    } else {
      transport.OpenViaController(controller, nodeNumber);
    }
  } catch (...) {
  }
  link_.type = LinkType::kNetwork;
  return status::kOk;
}

int32_t CommTamrix::KillRinglink() {
  if (currentGeneration_ == RinglinkGeneration::kNone || link_.transport == nullptr) {
    return status::kOk;
  }
  CBaseUnitRinglink& transport = Generation(currentGeneration_);
  if (transport.Disconnect()) return status::kOk;
  switch (transport.FailedStep()) {
    case DisconnectStep::kNodeValidation: return status::kNodeValidateFailed;
    case DisconnectStep::kNodeDeletion: return status::kNodeDeleteFailed;
    case DisconnectStep::kControllerValidation: return status::kControllerValidateFailed;
    case DisconnectStep::kControllerDeletion: return status::kControllerDeleteFailed;
  }
  return status::kTransferError;
}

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
