#include "commtamrix/ringlink_transport.h"

#include <cstring>

namespace commtamrix {
namespace {

constexpr int32_t kIdentifyCommand = 8;
constexpr int32_t kIdentifySubCommand = 3;
constexpr int32_t kIdentityLowAddress = 0xC0400;
constexpr int32_t kIdentityHighAddress = 0xC0404;
constexpr int32_t kFpgaChannel = 0;
constexpr int32_t kIspChannel = 2;
constexpr int32_t kRead = 0;
constexpr int32_t kWrite = 1;

bool InitAccepted(int32_t result) { return result == 0 || result == XQL_ALREADY_INITIALISED; }

}  // namespace

// ---- Common ---------------------------------------------------------------------------------

void CBaseUnitRinglink::LoadLibrary(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    library_ = platform::DynamicLibrary::Open(path);
    if (library_) return;
  }
}

void CBaseUnitRinglink::OpenViaController(int32_t controller, int32_t nodeNumber) {
  controller_ = controller;
  nodeNumber_ = nodeNumber;
  mode_ = 1;
  if (IsBound()) Establish();
}

void CBaseUnitRinglink::OpenViaServer(const char* ipAddress, int32_t ipPort, int32_t nodeNumber) {
  nodeNumber_ = nodeNumber;
  mode_ = 2;
  ipPort_ = ipPort;
  std::memset(ipAddress_, 0, sizeof ipAddress_);
  if (ipAddress != nullptr) std::strncpy(ipAddress_, ipAddress, sizeof ipAddress_ - 1);
  if (IsBound()) Establish();
}

void CBaseUnitRinglink::Establish() {
  if (connected_) {
    connected_ = false;
    if (!Disconnect()) return;
  }
  if (mode_ == 1) {
    if (nodeNumber_ < GetMinNode() || nodeNumber_ > GetMaxNodes()) return;
    (void)Connect(false);
  } else if (mode_ == 2) {
    (void)Connect(true);
  }
}

void CBaseUnitRinglink::SetUpAddress(bool viaServer) {
  controlAddress_ = XqlControlAddress{};
  controlAddress_.number = controller_;
  if (viaServer) {
    controlType_ = XQL_CONTROL_SERVER;
    controlAddress_.text = ipAddress_;
    controlAddress_.port = ipPort_;
  } else {
    controlType_ = XQL_CONTROL_LOCAL;
  }
}

int32_t CBaseUnitRinglink::Identify() {
  nodeResponse_ = 0;
  nodeCommand_ = {kIdentifyCommand, 0, kIdentifySubCommand, kRead, kIdentityLowAddress, 0};
  if (const int32_t r = SendNodeCommand(nodeCommand_); r != 0) return r;
  identity_ = nodeResponse_;
  nodeResponse_ = 0;
  nodeCommand_[4] = kIdentityHighAddress;
  if (const int32_t r = SendNodeCommand(nodeCommand_); r != 0) return r;
  identity_ |= nodeResponse_ << 16;
  return 0;
}

bool CBaseUnitRinglink::RunCommand(const NodeCommand& command) {
  if (!MayRunRegisterCommands()) return false;
  nodeCommand_ = command;
  const int32_t r = SendNodeCommand(nodeCommand_);
  if (r != 0) {
    lastError_ = r;
    return false;
  }
  return true;
}

bool CBaseUnitRinglink::ReadFPGAByte(uint32_t address, uint8_t& value) {
  if (!RunCommand({0, kFpgaChannel, 0, kRead, static_cast<int32_t>(address), 0})) return false;
  value = static_cast<uint8_t>(nodeResponse_ & 0xFF);
  return true;
}

bool CBaseUnitRinglink::WriteFPGAByte(uint32_t address, uint8_t value) {
  return RunCommand({0, kFpgaChannel, 0, kWrite, static_cast<int32_t>(address), value});
}

bool CBaseUnitRinglink::ReadISPStatus(uint8_t& value) {
  if (!RunCommand({0, kIspChannel, 0, kRead, 0, 0})) return false;
  value = static_cast<uint8_t>(nodeResponse_ & 0xFF);
  return true;
}

bool CBaseUnitRinglink::WriteISPByte(uint8_t value) {
  return RunCommand({0, kIspChannel, 0, kWrite, 0, value});
}

bool CBaseUnitRinglink::DisconnectWith(HandleCall nodeValidate, HandleCall nodeDelete,
                                       HandleCall controlValidate, HandleCall controlDelete) {
  if (node_ != nullptr) {
    if (nodeValidate(node_) != 0) return Failed(DisconnectStep::kNodeValidation);
    const int32_t r = nodeDelete(node_);
    node_ = nullptr;
    if (r != 0) return Failed(DisconnectStep::kNodeDeletion);
  }
  if (controlValidate(control_) != 0) return Failed(DisconnectStep::kControllerValidation);
  const int32_t r = controlDelete(control_);
  control_ = nullptr;
  if (r != 0) return Failed(DisconnectStep::kControllerDeletion);
  connected_ = false;
  return true;
}

// ---- Generation 3 ---------------------------------------------------------------------------

CBaseUnitRinglinkV3::CBaseUnitRinglinkV3(const std::string& installDir) {
  LoadLibrary(LibraryPaths(RinglinkGeneration::kV3, installDir));
  controlCreate_ = BindStdcall<XqlControlCreateFn>("xqlControlCreate", 8);
  controlValidate_ = BindStdcall<XqlControlValidateFn>("xqlControlValidate", 4);
  controlInitMethod_ = BindStdcall<XqlControlInitMethodFn>("xqlControlInitMethod", 8);
  nodeCreate_ = BindStdcall<VrnRlNodeCreateFn>("vrnRlNodeCreate", 8);
  nodeValidate_ = BindStdcall<VrnRlNodeValidateFn>("vrnRlNodeValidate", 4);
  runNodeCommand_ = BindStdcall<VrnRlNodeCommandFn>("vrnRlNodeCommand", 12);
  nodeDelete_ = BindStdcall<VrnRlNodeDeleteFn>("vrnRlNodeDelete", 4);
  controlDelete_ = BindStdcall<XqlControlDeleteFn>("xqlControlDelete", 4);
  message_ = BindStdcall<XqlMessageFn>("xqlMessage", 8);
}

bool CBaseUnitRinglinkV3::IsBound() const {
  return controlCreate_ && controlValidate_ && controlInitMethod_ && nodeCreate_ &&
         nodeValidate_ && runNodeCommand_ && nodeDelete_ && controlDelete_ && message_;
}

int32_t CBaseUnitRinglinkV3::SendNodeCommand(const NodeCommand& command) {
  if (runNodeCommand_ == nullptr) return -1;
  nodeCommand_ = command;
  return runNodeCommand_(node_, nodeCommand_.data(), &nodeResponse_);
}

bool CBaseUnitRinglinkV3::Connect(bool viaServer) {
  SetUpAddress(viaServer);
  const auto fail = [this](int32_t r) {
    lastError_ = r;
    (void)Disconnect();
    return false;
  };
  control_ = controlCreate_(controlType_, &controlAddress_);
  if (const int32_t r = controlValidate_(control_); r != 0) return fail(r);
  if (const int32_t r = controlInitMethod_(control_, "03.03"); !InitAccepted(r)) return fail(r);
  node_ = nodeCreate_(control_, nodeNumber_);
  if (const int32_t r = nodeValidate_(node_); r != 0) return fail(r);
  if (const int32_t r = Identify(); r != 0) return fail(r);
  if (identity_ == kDriveIdentity) {
    connected_ = true;
    return true;
  }
  (void)Disconnect();
  return false;
}

bool CBaseUnitRinglinkV3::Disconnect() {
  if (!IsBound()) return false;
  return DisconnectWith(nodeValidate_, nodeDelete_, controlValidate_, controlDelete_);
}

// ---- Generation 4 ---------------------------------------------------------------------------

CBaseUnitRinglinkV4::CBaseUnitRinglinkV4(const std::string& zpkDir) {
  LoadLibrary(LibraryPaths(RinglinkGeneration::kV4, zpkDir));
  // The one function of the C convention, exported under its plain name.
  controlCreateVerify_ = Bind<XqlControlCreateVerifyFn>("xqlControlCreateVerify");
  ringlinkCreate_ = BindStdcall<XqlRinglinkCreateFn>("xqlRinglinkCreate", 12);
  nodeCreate_ = BindStdcall<XqlRlNodeCreateFn>("xqlRlNodeCreate", 12);
  runNodeCommand_ = BindStdcall<XqlRlNodeCommandFn>("xqlRlNodeCommand", 12);
  nodeValidate_ = BindStdcall<XqlRlNodeValidateFn>("xqlRlNodeValidate", 4);
  nodeDelete_ = BindStdcall<XqlRlNodeDeleteFn>("xqlRlNodeDelete", 4);
  controlValidate_ = BindStdcall<XqlControlValidateFn>("xqlControlValidate", 4);
  controlDelete_ = BindStdcall<XqlControlDeleteFn>("xqlControlDelete", 4);
  ringlinkDelete_ = BindStdcall<XqlRinglinkDeleteFn>("xqlRinglinkDelete", 4);
  message_ = BindStdcall<XqlMessageFn>("xqlMessage", 8);
}

bool CBaseUnitRinglinkV4::IsBound() const {
  return controlCreateVerify_ && ringlinkCreate_ && nodeCreate_ && runNodeCommand_ &&
         nodeValidate_ && nodeDelete_ && controlValidate_ && controlDelete_ && ringlinkDelete_ &&
         message_;
}

int32_t CBaseUnitRinglinkV4::SendNodeCommand(const NodeCommand& command) {
  nodeCommand_ = command;
  return runNodeCommand_(node_, nodeCommand_.data(), &nodeResponse_);
}

bool CBaseUnitRinglinkV4::FailConnect(int32_t result, void*& network) {
  lastError_ = result;
  if (network != nullptr) (void)ringlinkDelete_(network);
  network = nullptr;
  (void)Disconnect();
  return false;
}

bool CBaseUnitRinglinkV4::Connect(bool viaServer) {
  if (!IsBound()) return false;
  SetUpAddress(viaServer);
  void* network = nullptr;
  if (const int32_t r =
          controlCreateVerify_(&control_, controlType_, &controlAddress_, 1, 0, "04.00", 16);
      !InitAccepted(r)) {
    return FailConnect(r, network);
  }
  if (const int32_t r = ringlinkCreate_(&network, control_, 0); r != 0) {
    return FailConnect(r, network);
  }
  if (const int32_t r = nodeCreate_(&node_, network, nodeNumber_); r != 0) {
    return FailConnect(r, network);
  }
  if (const int32_t r = Identify(); r != 0) return FailConnect(r, network);
  if (identity_ == kDriveIdentity) {
    connected_ = true;  // the network handle served to create the node and is not kept
    return true;
  }
  (void)ringlinkDelete_(network);
  (void)Disconnect();
  return false;
}

bool CBaseUnitRinglinkV4::Disconnect() {
  if (!IsBound()) return false;
  return DisconnectWith(nodeValidate_, nodeDelete_, controlValidate_, controlDelete_);
}

}  // namespace commtamrix
