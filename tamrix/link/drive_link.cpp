#include "tamrix/link/drive_link.h"

#include <array>

#include "commtamrix.h"

namespace tamrix {
namespace {

// Room for the version texts the link library writes (at most 16 and 8 bytes).
constexpr size_t kVersionTextSize = 64;

}  // namespace

int32_t DriveLink::ReadRegister(uint32_t address, uint32_t& value) {
  uint32_t reserved = 0;
  return GetVarFromFPGA(address, &value, &reserved);
}

int32_t DriveLink::WriteRegister(uint32_t address, uint32_t value) {
  return PutVarToFPGA(address, value);
}

int32_t DriveLink::ReadCell(uint32_t cell, uint32_t& fpgaAddress, uint32_t& data) {
  return GetVarFromEEPROM(cell, &fpgaAddress, &data);
}

int32_t DriveLink::WriteCell(uint32_t cell, uint32_t fpgaAddress, uint32_t data) {
  return PutVarToEEPROM(cell, fpgaAddress, data);
}

int32_t DriveLink::EraseCell(uint32_t cell) { return NVEraseUnit(cell); }

int32_t DriveLink::SendProgrammingByte(uint8_t value, uint8_t& reply) {
  return SendISPByte(value, &reply);
}

int32_t DriveLink::AwaitProgrammingStatus(uint8_t& status, uint32_t timeoutMs) {
  return GetISPStatus(&status, timeoutMs);
}

int32_t DriveLink::ChangeRate(int32_t baud) { return ChangeBaudRate(baud); }

int32_t DriveLink::Flush() { return FlushPort(); }

int32_t DriveLink::Type() { return GetCommType(); }

int32_t DriveLink::OpenSerial(uint32_t port, int32_t baud) { return InitComPort(port, baud); }

int32_t DriveLink::OpenNetwork(const NetworkAddress& address) {
  const bool viaServer = address.useIpAddress;
  return InitRinglink(address.nodeNumber, address.controller, viaServer ? 1 : 0,
                      viaServer ? address.ipAddress : nullptr, viaServer ? address.ipPort : 0,
                      address.ringlinkVersion, address.errorCode, address.errorMessage);
}

int32_t DriveLink::CloseNetwork() { return KillRinglink(); }

int32_t DriveLink::SetReplyPause(int32_t ms) { return ChangeGetSleepTime(ms); }

int32_t DriveLink::MaxNetworkAxes(int32_t* axes) { return GetMaxNumRinglinkAxes(axes); }

std::string DriveLink::LinkVersion() {
  std::array<char, kVersionTextSize> text{};
  CommTamrixVersion(text.data());
  return text.data();
}

std::string DriveLink::NetworkLibraryVersion() {
  std::array<char, kVersionTextSize> text{};
  CommXQLVersion(text.data());
  return text.data();
}

}  // namespace tamrix
