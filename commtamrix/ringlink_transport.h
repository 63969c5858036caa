// A drive as a node on the Ringlink motion network, reached through the maker's network library,
// which is loaded at run time. Two generations of that library exist; each has its transport
// class, and one object of each, once the link first uses that generation, lives as long as the
// link library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commtamrix/network_transport.h"
#include "commtamrix/ringlink.h"
#include "platform/dynamic_library.h"
#include "xql.h"

namespace commtamrix {

// Paths to the network library are built in buffers of this size; a longer one is not tried.
// The answer a drive gives to the identification command, low word first.
inline constexpr uint32_t kDriveIdentity = 0x00030030;

// Which step of the last failed disconnect failed.
enum class DisconnectStep : int32_t {
  kNodeValidation = 0,
  kNodeDeletion = 1,
  kControllerValidation = 2,
  kControllerDeletion = 3,
};

class CBaseUnitRinglink : public NetworkTransport {
 public:
  ~CBaseUnitRinglink() override = default;
  CBaseUnitRinglink(const CBaseUnitRinglink&) = delete;
  CBaseUnitRinglink& operator=(const CBaseUnitRinglink&) = delete;

  virtual int32_t GetMinNode() const = 0;
  virtual int32_t GetMaxNodes() const = 0;
  virtual const char* GetName() const = 0;
  // Every function of the generation was found in a loaded library.
  virtual bool IsBound() const = 0;
  virtual bool Disconnect() = 0;
  virtual bool Connect(bool viaServer) = 0;

  // The register-level operations, as node commands.
  bool ReadFPGAByte(uint32_t address, uint8_t& value) override;
  bool WriteFPGAByte(uint32_t address, uint8_t value) override;
  bool ReadISPStatus(uint8_t& value) override;
  bool WriteISPByte(uint8_t value) override;

  void OpenViaController(int32_t controller, int32_t nodeNumber);
  void OpenViaServer(const char* ipAddress, int32_t ipPort, int32_t nodeNumber);

  bool IsConnected() const { return connected_; }
  DisconnectStep FailedStep() const { return failedStep_; }
  int32_t LastError() const { return lastError_; }
  uint32_t Identity() const { return identity_; }

 protected:
  CBaseUnitRinglink() = default;

  // The node command the register operations and the identification send.
  using NodeCommand = std::array<int32_t, XQL_NODE_COMMAND_WORDS>;
  virtual int32_t SendNodeCommand(const NodeCommand& command) = 0;
  // Whether register operations may go to the library now.
  virtual bool MayRunRegisterCommands() const { return true; }

  // Loads the first of `paths` that loads.
  void LoadLibrary(const std::vector<std::string>& paths);
  template <typename Function>
  Function Bind(const std::string& name) const {
    return library_ ? reinterpret_cast<Function>(library_->Symbol(name.c_str())) : nullptr;
  }
  // A stdcall function of the library, by its name and the bytes its arguments take.
  template <typename Function>
  Function BindStdcall(const char* name, int argumentBytes) const {
    return Bind<Function>(platform::StdcallExportName(name, argumentBytes));
  }

  void SetUpAddress(bool viaServer);
  // Identification: the node must answer kDriveIdentity. The library's result of a failed read.
  int32_t Identify();
  bool RunCommand(const NodeCommand& command);
  // Node validation and deletion, then controller validation and deletion; the first failing step
  // is remembered.
  using HandleCall = int32_t(XQL_CALL*)(void*);
  bool DisconnectWith(HandleCall nodeValidate, HandleCall nodeDelete, HandleCall controlValidate,
                      HandleCall controlDelete);
  bool Failed(DisconnectStep step) {
    failedStep_ = step;
    return false;
  }

  DisconnectStep failedStep_ = DisconnectStep::kNodeValidation;
  char ipAddress_[16] = {};
  int32_t ipPort_ = 0;
  int32_t lastError_ = 0;
  std::unique_ptr<platform::DynamicLibrary> library_;
  int32_t mode_ = 0;  // 1 local controller, 2 through a server
  bool connected_ = false;
  int32_t controller_ = 0;
  int32_t nodeNumber_ = 0;
  uint32_t identity_ = 0;
  void* control_ = nullptr;
  int32_t controlType_ = 0;
  XqlControlAddress controlAddress_{};
  NodeCommand nodeCommand_{};
  uint32_t nodeResponse_ = 0;
  void* node_ = nullptr;

 private:
  void Establish();
};

class CBaseUnitRinglinkV3 final : public CBaseUnitRinglink {
 public:
  // Loads <VRN_INSTALL_DIR>.\QTC\LIB\WINNT\MSVC\RELEASE\xqlvc60.dll on Windows, and the same path
  // with forward slashes to xqlvc60.so on Linux.
  explicit CBaseUnitRinglinkV3(const std::string& installDir);
  int32_t GetMinNode() const override { return 0; }
  int32_t GetMaxNodes() const override { return 32; }
  const char* GetName() const override { return "V3"; }
  bool IsBound() const override;
  bool Disconnect() override;
  bool Connect(bool viaServer) override;

 protected:
  int32_t SendNodeCommand(const NodeCommand& command) override;

 private:
  XqlControlCreateFn controlCreate_ = nullptr;
  XqlControlValidateFn controlValidate_ = nullptr;
  XqlControlInitMethodFn controlInitMethod_ = nullptr;
  VrnRlNodeCreateFn nodeCreate_ = nullptr;
  VrnRlNodeValidateFn nodeValidate_ = nullptr;
  VrnRlNodeCommandFn runNodeCommand_ = nullptr;
  VrnRlNodeDeleteFn nodeDelete_ = nullptr;
  XqlControlDeleteFn controlDelete_ = nullptr;
  XqlMessageFn message_ = nullptr;
};

class CBaseUnitRinglinkV4 final : public CBaseUnitRinglink {
 public:
  // Loads <VRN_ZPK_DIR>\Win32\xqlvc100.dll, else xqlvc80.dll there (on Linux
  // <VRN_ZPK_DIR>/Win32/xqlvc100.so, else xqlvc80.so).
  explicit CBaseUnitRinglinkV4(const std::string& zpkDir);
  int32_t GetMinNode() const override { return 0; }
  int32_t GetMaxNodes() const override { return 64; }
  const char* GetName() const override { return "V4"; }
  bool IsBound() const override;
  bool Disconnect() override;
  bool Connect(bool viaServer) override;

 protected:
  int32_t SendNodeCommand(const NodeCommand& command) override;
  bool MayRunRegisterCommands() const override { return IsBound() && connected_; }

 private:
  bool FailConnect(int32_t result, void*& network);

  XqlControlCreateVerifyFn controlCreateVerify_ = nullptr;
  XqlRinglinkCreateFn ringlinkCreate_ = nullptr;
  XqlRlNodeCreateFn nodeCreate_ = nullptr;
  XqlRlNodeCommandFn runNodeCommand_ = nullptr;
  XqlRlNodeValidateFn nodeValidate_ = nullptr;
  XqlRlNodeDeleteFn nodeDelete_ = nullptr;
  XqlControlValidateFn controlValidate_ = nullptr;
  XqlControlDeleteFn controlDelete_ = nullptr;
  XqlRinglinkDeleteFn ringlinkDelete_ = nullptr;
  XqlMessageFn message_ = nullptr;
};

}  // namespace commtamrix
