#include "support/sim_world.h"

#include <utility>

#include "commtamrix.h"
#include "tamrix.h"

namespace testing_support {

SimWorld::SimWorld(sim::StandardDriveOptions options, Load load)
    : standard_(clock_, std::move(options)) {
  ports_.Connect(kComPort, line_);
  if (load != Load::kNothing) LoadLink();
  if (load == Load::kLinkAndLibrary) LoadLibrary();
}

SimWorld::~SimWorld() { Unload(); }

void SimWorld::LoadLink() {
  commtamrix::ReloadCommTamrix(Platform());
  linkLoaded_ = true;
}

void SimWorld::LoadLibrary() {
  tamrix::ReloadLibrary(observed_);
  libraryLoaded_ = true;
}

void SimWorld::Unload() {
  if (libraryLoaded_) tamrix::ReloadLibrary(platform::TheSystemClock());
  if (linkLoaded_) commtamrix::ReloadCommTamrix(commtamrix::SystemPlatform());
  libraryLoaded_ = false;
  linkLoaded_ = false;
}

int32_t SimWorld::OpenPort(int32_t baud) { return InitComPort(kComPort, baud); }

bool SimWorld::OpenSerial() {
  return UsePort(kComPort, 19200, 1, 0, 0, nullptr) == 1 && SetNode_Tamrix(0) == 1;
}

bool SimWorld::OpenNetwork() {
  commtamrix::TheCommTamrix().UseNetworkTransport(&network_, commtamrix::RinglinkGeneration::kV4);
  return GetCommType() == 2 && SetNode_Tamrix(0) == 1;
}

void SimWorld::ForgetTraffic() {
  drive().ClearFrameLog();
  line_.ClearWritten();
}

std::vector<int32_t> SimWorld::OfflineCopy() {
  std::vector<int32_t> values;
  const tamrix::RegisterMap& map = library().registers;
  for (size_t i = 0; i < map.size(); ++i) {
    for (const int32_t v : map.at(i).nodeValue) values.push_back(v);
  }
  return values;
}

std::array<uint8_t, sim::Drive::kRegisters> SimWorld::Registers() {
  std::array<uint8_t, sim::Drive::kRegisters> registers{};
  for (size_t a = 0; a < registers.size(); ++a) {
    registers[a] = drive().Register(static_cast<uint8_t>(a));
  }
  return registers;
}

}  // namespace testing_support
