// The drive's register commands: single FPGA registers, EEPROM words through the EEPROM access
// registers, and the raw logic-programming byte channel, over the serial or the network link.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "commtamrix/network_transport.h"
#include "commtamrix/serial_link.h"
#include "platform/clock.h"
#include "platform/exchange_priority.h"

namespace commtamrix {

// EEPROM access registers of the FPGA.
namespace eeprom_reg {
inline constexpr uint32_t kDataLow = 17;
inline constexpr uint32_t kDataHigh = 18;
inline constexpr uint32_t kAddress = 19;   // word address, or the extended instruction
inline constexpr uint32_t kOperation = 20; // writing it starts the operation
inline constexpr uint32_t kReadLow = 26;
inline constexpr uint32_t kReadHigh = 27;
inline constexpr uint32_t kStatus = 58;
inline constexpr uint8_t kReadyBit = 0x04;

// Operations written to register 20 (the Microwire instruction set with 8 address bits).
inline constexpr uint8_t kOpExtended = 0;
inline constexpr uint8_t kOpWrite = 1;
inline constexpr uint8_t kOpRead = 2;
inline constexpr uint8_t kOpErase = 3;
// Extended instructions, written to register 19 with operation 0.
inline constexpr uint8_t kExtWriteEnable = 0xC0;
inline constexpr uint8_t kExtEraseAll = 0x80;
}  // namespace eeprom_reg

inline constexpr uint32_t kHighestRegister = 127;
inline constexpr uint32_t kHighestEepromWord = 255;
inline constexpr uint8_t kReadFiller = 0x55;
inline constexpr uint32_t kReplyTimeoutMs = 300;
inline constexpr uint32_t kEepromReadWaitMs = 6;
inline constexpr uint32_t kEepromReadyTimeoutMs = 128;

// Byte 1 of a frame: the register address shifted left, bit 0 set for a write. Computed in 8 bits.
constexpr uint8_t ReadCommand(uint32_t address) { return static_cast<uint8_t>(address << 1); }
constexpr uint8_t WriteCommand(uint32_t address) { return static_cast<uint8_t>((address << 1) | 1); }

class RegisterCommands {
 public:
  RegisterCommands(LinkState& link, SerialLink& serial, platform::Clock& clock,
                   platform::ExchangePriority& priority);

  int32_t GetVarFromFPGA(uint32_t address, uint32_t& value);
  int32_t PutVarToFPGA(uint32_t address, uint32_t value);
  int32_t GetVarFromEEPROM(uint32_t eepromAddress, uint32_t& fpgaAddress, uint32_t& data);
  int32_t PutVarToEEPROM(uint32_t eepromAddress, uint32_t fpgaAddress, uint32_t data);
  int32_t NVErase();
  int32_t NVEraseUnit(uint32_t eepromAddress);
  int32_t SendISPByte(uint8_t value);
  int32_t GetISPStatus(uint8_t& out, uint32_t timeoutMs);

 private:
  struct Reply {
    int32_t status;
    uint8_t byte;
  };

  // One frame out and its one-byte reply under the priority boost.
  Reply SerialExchange(uint8_t first, uint8_t second);
  // The writes of an EEPROM operation in order; the first failure ends it.
  int32_t PutSequence(std::initializer_list<std::pair<uint32_t, uint32_t>> writes);
  // Reads the status register back to back until the EEPROM reports ready.
  int32_t WaitEepromReady();
  bool OnNetwork() const { return link_.type == LinkType::kNetwork; }

  LinkState& link_;
  SerialLink& serial_;
  platform::Clock& clock_;
  platform::ExchangePriority& priority_;
};

}  // namespace commtamrix
