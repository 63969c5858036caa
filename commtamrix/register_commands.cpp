#include "commtamrix/register_commands.h"

#include "status/drive_status.h"

namespace commtamrix {
namespace {

// A read that the network library aborts with an exception counts as a failed transport read.
template <typename Read>
bool GuardedRead(Read read) {
  try {
    return read();
  } catch (...) {
    return false;
  }
}

}  // namespace

RegisterCommands::RegisterCommands(LinkState& link, SerialLink& serial, platform::Clock& clock,
                                   platform::ExchangePriority& priority)
    : link_(link), serial_(serial), clock_(clock), priority_(priority) {}

RegisterCommands::Reply RegisterCommands::SerialExchange(uint8_t first, uint8_t second) {
  platform::BoostedExchange boost(priority_);
  if (!serial_.WritePortPair(first, second)) return {status::kOutputError, 0};
  const int reply = serial_.ReadPortByte(kReplyTimeoutMs);
  if (reply < 0) return {status::kNoResponse, 0};
  return {status::kOk, static_cast<uint8_t>(reply)};
}

int32_t RegisterCommands::GetVarFromFPGA(uint32_t address, uint32_t& value) {
  if (OnNetwork()) {
    if (link_.transport == nullptr) return status::kNoTransport;
    uint8_t byte = 0;
    if (!GuardedRead([&] { return link_.transport->ReadFPGAByte(address, byte); })) {
      return status::kTransportReadFailed;
    }
    value = byte;
    return status::kOk;
  }
  const Reply reply = SerialExchange(ReadCommand(address), kReadFiller);
  if (reply.status == status::kOk) value = reply.byte;
  return reply.status;
}

int32_t RegisterCommands::PutVarToFPGA(uint32_t address, uint32_t value) {
  if (address > kHighestRegister) return status::kWrongAddress;
  if (value > 0xFF) return status::kWrongData;
  const auto byte = static_cast<uint8_t>(value);
  if (OnNetwork()) {
    if (link_.transport == nullptr) return status::kNoTransport;
    return link_.transport->WriteFPGAByte(address, byte) ? status::kOk
                                                         : status::kTransportWriteFailed;
  }
  return SerialExchange(WriteCommand(address), byte).status;
}

int32_t RegisterCommands::PutSequence(
    std::initializer_list<std::pair<uint32_t, uint32_t>> writes) {
  for (const auto& [address, value] : writes) {
    const int32_t result = PutVarToFPGA(address, value);
    if (result != status::kOk) return result;
  }
  return status::kOk;
}

int32_t RegisterCommands::GetVarFromEEPROM(uint32_t eepromAddress, uint32_t& fpgaAddress,
                                           uint32_t& data) {
  using namespace eeprom_reg;
  if (eepromAddress > kHighestEepromWord) return status::kWrongAddress;
  if (const int32_t r = PutSequence({{kAddress, eepromAddress}, {kOperation, kOpRead}});
      r != status::kOk) {
    return r;
  }
  clock_.WaitMs(kEepromReadWaitMs);
  uint32_t low = 0;
  if (const int32_t r = GetVarFromFPGA(kReadLow, low); r != status::kOk) return r;
  data = low;
  uint32_t high = 0;
  if (const int32_t r = GetVarFromFPGA(kReadHigh, high); r != status::kOk) return r;
  fpgaAddress = high >> 1;
  return status::kOk;
}

int32_t RegisterCommands::PutVarToEEPROM(uint32_t eepromAddress, uint32_t fpgaAddress,
                                         uint32_t data) {
  using namespace eeprom_reg;
  if (eepromAddress > kHighestEepromWord || fpgaAddress > kHighestRegister) {
    return status::kWrongAddress;
  }
  if (data > 0xFF) return status::kWrongData;
  const int32_t r = PutSequence({{kAddress, kExtWriteEnable},
                                 {kOperation, kOpExtended},
                                 {kDataLow, data},
                                 {kDataHigh, WriteCommand(fpgaAddress)},
                                 {kAddress, eepromAddress},
                                 {kOperation, kOpWrite}});
  return r == status::kOk ? WaitEepromReady() : r;
}

int32_t RegisterCommands::NVErase() {
  using namespace eeprom_reg;
  const int32_t r = PutSequence({{kAddress, kExtEraseAll}, {kOperation, kOpExtended}});
  return r == status::kOk ? WaitEepromReady() : r;
}

int32_t RegisterCommands::NVEraseUnit(uint32_t eepromAddress) {
  using namespace eeprom_reg;
  if (eepromAddress > kHighestEepromWord) return status::kWrongAddress;
  const int32_t r = PutSequence({{kAddress, eepromAddress}, {kOperation, kOpErase}});
  return r == status::kOk ? WaitEepromReady() : r;
}

int32_t RegisterCommands::WaitEepromReady() {
  using namespace eeprom_reg;
  const uint32_t start = clock_.TickMs();
  uint32_t value = 0;
  while (clock_.TickMs() - start < kEepromReadyTimeoutMs) {
    if (const int32_t r = GetVarFromFPGA(kStatus, value); r != status::kOk) return r;
    if ((value & kReadyBit) != 0) return status::kOk;
  }
  if (const int32_t r = GetVarFromFPGA(kStatus, value); r != status::kOk) return r;
  return (value & kReadyBit) != 0 ? status::kOk : status::kEepromNotReady;
}

int32_t RegisterCommands::SendISPByte(uint8_t value) {
  if (OnNetwork()) {
    if (link_.transport == nullptr) return status::kNoTransport;
    return link_.transport->WriteISPByte(value) ? status::kOk : status::kTransportWriteFailed;
  }
  platform::BoostedExchange boost(priority_);
  return serial_.WritePortByte(value) ? status::kOk : status::kOutputError;
}

int32_t RegisterCommands::GetISPStatus(uint8_t& out, uint32_t timeoutMs) {
  if (OnNetwork()) {
    if (link_.transport == nullptr) return status::kNoTransport;
    uint8_t byte = 0;
    if (!GuardedRead([&] { return link_.transport->ReadISPStatus(byte); })) {
      return status::kTransportReadFailed;
    }
    out = byte;
    return status::kOk;
  }
  int received = -1;
  {
    platform::BoostedExchange boost(priority_);
    received = serial_.ReadPortByte(timeoutMs);
  }
  if (received < 0) return status::kNoResponse;
  out = static_cast<uint8_t>(received);
  return status::kOk;
}

}  // namespace commtamrix
