// Generation 1 QRV memory: a Microwire serial EEPROM of 256 words of 16 bits, driven line by line
// through the drive's registers in diagnostics mode. Register 23 = 3 selects bit-level access;
// register 22 then drives the lines (bit 0 chip select, bit 1 clock, bit 2 data to the device,
// bit 3 set while the port is in use) and bit 4 of register 24 is the data line from the device.
// Register 22 cannot be read back, so its value lives in a shadow that every write starts from;
// each write of 22 is tried a second time when the first attempt fails.
//
// An instruction is an 11-bit header (start bit, opcode, address) sent bit 10 first, one clock
// pulse per bit, with chip select up. A transfer that loses a write of 22 even on its second
// attempt is broken off: its remaining lines are not sent (the device would take a garbled
// instruction, or a write into a word it was not meant for), chip select is dropped, which makes
// the device forget a half-sent instruction, and the transfer reports that status.
#pragma once

#include <cstdint>

#include "tamrix.h"
#include "tamrix/feedback/device_link.h"

namespace tamrix::feedback {

class MicrowirePort {
 public:
  // What a word read gives when the word could not be read: no 16-bit word has this value.
  static constexpr uint32_t kNoWord = TAMRIX_QRV_WORD_UNREAD;
  // How long a word write leaves the device to program before anything else is sent.
  static constexpr uint32_t kProgramWaitMs = 100;

  MicrowirePort(DeviceLink& link, uint8_t& shadow) : link_(link), shadow_(shadow) {}

  // Selects bit-level access (a single command, whose failure is returned) and switches the port
  // on (register 22 := 8).
  int32_t Open();
  // Switches the port off (register 22 := 0).
  int32_t Release();

  int32_t WriteEnable() { return Instruction(kWriteEnable); }
  int32_t WriteDisable() { return Instruction(kWriteDisable); }

  // Word `address` into `word`: 1, or the status of the command that failed, `word` then being
  // kNoWord.
  int32_t ReadWord(uint8_t address, uint32_t& word);
  // Writes `word` at `address`, then gives the device its programming time: 1 or the status of
  // the command that failed.
  int32_t WriteWord(uint8_t address, uint16_t word);

 private:
  static constexpr uint32_t kPortRegister = 22;
  static constexpr uint32_t kSelectRegister = 23;
  static constexpr uint32_t kInputRegister = 24;
  static constexpr uint32_t kBitLevelAccess = 3;
  static constexpr uint8_t kSelectLine = 0x01;
  static constexpr uint8_t kClockLine = 0x02;
  static constexpr uint8_t kDataLine = 0x04;
  static constexpr uint8_t kPortInUse = 0x08;
  static constexpr uint32_t kDataFromDevice = 0x10;
  static constexpr uint16_t kInstructionHeader = 0x400;
  static constexpr uint16_t kWriteHeader = 0x500;
  static constexpr uint16_t kReadHeader = 0x600;
  static constexpr uint8_t kWriteEnable = 0xC0;
  static constexpr uint8_t kWriteDisable = 0x00;

  int32_t Instruction(uint8_t code);
  // The pieces of one transfer; each does nothing once the transfer has failed.
  void Begin() { failure_ = 1; }
  bool Failed() const { return failure_ != 1; }
  void Put();
  void Line(uint8_t line, bool on);
  void Select() { Line(kSelectLine, true); }
  void ClockPulse();
  void Header(uint16_t header);
  // Drops chip select, also after a failure; returns the transfer's status.
  int32_t Deselect();

  DeviceLink& link_;
  uint8_t& shadow_;
  int32_t failure_ = 1;
};

}  // namespace tamrix::feedback
