// Generation 2 QRV memory: a serial (SPI) flash, reached through the flash engine in the drive's
// FPGA while the drive is in diagnostics mode. Each engine function is register 23 := its code,
// register 22 := its byte (0 where nothing is sent) and, for the reading functions, a read of
// register 24; the writes of 22 and 23 are each tried a second time when the first attempt fails.
//
// The device's data are the last 17152 bytes below flash address 0x40000, held here in an image
// buffer. Reading the image costs two register commands a byte, so the sequences stop at the
// first register command that fails even on its retry, and every wait on the flash's status is
// bounded: a device or link that stops answering ends the sequence with an error within seconds,
// instead of tens of thousands of time-outs later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tamrix.h"
#include "tamrix/feedback/device_link.h"

namespace tamrix::feedback {

inline constexpr size_t kImageSize = TAMRIX_QRV_IMAGE_SIZE;
inline constexpr uint32_t kImageAddress = 0x3BD00;
inline constexpr size_t kImageDatabaseOffset = 16768;
inline constexpr size_t kImageChecksumOffset = 17151;
inline constexpr size_t kImageRdsinOffset = 16642;
inline constexpr size_t kImageAuxOffset = 16692;
using ImageBuffer = std::array<uint8_t, kImageSize>;

// The image's checksum byte (17151) completes the sum of 16768-17150 to a low byte of 0xFF.
bool ImageChecksumCorrect(const ImageBuffer& image);
void ComputeImageChecksum(ImageBuffer& image);

class FlashEngine {
 public:
  // Engine function codes.
  static constexpr uint8_t kFetch = 112;
  static constexpr uint8_t kData = 113;
  static constexpr uint8_t kStatus = 114;
  static constexpr uint8_t kInstruction = 115;
  static constexpr uint8_t kReadAddressLow = 116;
  static constexpr uint8_t kSetAddressLow = 117;
  static constexpr uint8_t kReadAddressMiddle = 118;
  static constexpr uint8_t kSetAddressMiddle = 119;
  static constexpr uint8_t kReadAddressHigh = 120;
  static constexpr uint8_t kSetAddressHigh = 121;
  // Flash instructions.
  static constexpr uint8_t kRead = 0x03;
  static constexpr uint8_t kPageProgram = 0x02;
  static constexpr uint8_t kWriteEnable = 0x06;
  static constexpr uint8_t kWriteDisable = 0x04;
  static constexpr uint8_t kReadStatus = 0x05;
  static constexpr uint8_t kSectorErase = 0xD8;
  static constexpr uint8_t kEndCommand = 0xFF;
  // Status bits.
  static constexpr uint8_t kWriteInProgress = 0x01;
  static constexpr uint8_t kWriteEnableLatch = 0x02;
  static constexpr uint8_t kDataReady = 0x04;
  // What SetAddress reports when the engine does not read back the address it was given.
  static constexpr int32_t kAddressNotTaken = 2;
  // Bounds of the waits on the status.
  static constexpr uint32_t kDataReadyWaitMs = 1000;
  static constexpr uint32_t kEraseWaitMs = 5000;
  static constexpr uint32_t kProgramWaitMs = 1000;

  explicit FlashEngine(DeviceLink& link) : link_(link) {}

  // The functions: 1 or the failing command's status.
  int32_t Send(uint8_t code, uint8_t byte);
  int32_t SendAndRead(uint8_t code, uint8_t& value);
  // The next byte of a read in progress: register 22 := 0, then register 24.
  int32_t NextByte(uint8_t& value);
  int32_t Instruction(uint8_t instruction) { return Send(kInstruction, instruction); }
  int32_t Data(uint8_t byte) { return Send(kData, byte); }
  int32_t ReadStatus(uint8_t& status) { return SendAndRead(kStatus, status); }

  // Sets the engine's address and reads it back: 1, kAddressNotTaken when a byte read back
  // differs, or a command's status. An address above 0x1000000 is not sent (1).
  int32_t SetAddress(uint32_t address);

  // The sequences: 1, 49 when the flash did not get ready within its bound, 10 when the engine
  // did not take an address, or a command's status.
  int32_t ReadImage(ImageBuffer& image);
  int32_t Erase();
  // Programs every page of the image that is not all 0xFF (an erased page already holds it).
  int32_t Program(const ImageBuffer& image);

 private:
  // Reads the status until `done` holds or `boundMs` have passed.
  template <typename Done>
  int32_t WaitForStatus(Done done, uint32_t boundMs, bool reissue);
  int32_t SetAddressIn(uint32_t address);

  DeviceLink& link_;
};

}  // namespace tamrix::feedback
