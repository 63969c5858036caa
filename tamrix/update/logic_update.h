// Replacing or checking the drive's programmable logic from an ISC or I00 file, and the erase and
// reconfigure commands of the same in-system programming (ISP) mode.
//
// A file handler reads and checks the whole file before it talks to the drive: a file that fails
// any check sends nothing. It then puts the drive into ISP mode through register 77 (the two
// unlock bytes, then the command byte 3 program or 5 verify), on the serial link switches to
// 115200 baud, waits for the drive's ready status, streams the image byte by byte on the raw
// logic-programming channel in blocks (512 of 512 bytes from an ISC file, 2048 of 256 bytes from
// an I00 file, with SPI_EN switched on around it), following the drive's status bytes: 1 ready
// and block accepted, 2 finished, 4 still busy. Every path that has put the drive into ISP mode
// leaves it with the closing zero byte, and on the serial link returns to 19200 baud.
//
// Where this goes beyond the bare protocol, to keep a broken image or a failing link from
// leaving a drive half-programmed:
//  - the register writes that enter ISP mode (and SPI_EN on for an I00 file) are checked; one
//    that fails ends the update with its status. If it was the command byte, the drive may have
//    taken it with only its acknowledgement lost, so the closing zero byte is sent at the ISP
//    rate all the same. A failed switch to 115200 ends it too;
//  - on the serial link the acknowledgement of a block is awaited afresh for each block: one that
//    does not come counts as a block not accepted, rather than the previous block's answer
//    passing for it;
//  - a drive that keeps answering busy is given as long as ten counted statuses could take (160
//    s) and then treated as one whose ready or finished status never came;
//  - an I00 file is checked against the drive's "LogicVer" only when that can be read; otherwise
//    the read's status ends the update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "status/drive_status.h"

#include "tamrix/update/progress.h"

namespace tamrix {

class DriveLink;
class OnlineAccess;

namespace logic_update {

// Statuses of the logic update (texts of their own only for 31, 32, 33, 41 and 42).
inline constexpr int32_t kNotAccepted = drive_status::kBlockNotAccepted;  // or finished never came
inline constexpr int32_t kNoStatus = drive_status::kNoIspStatus;  // no status byte, or never ready
inline constexpr int32_t kEraseAnswer = drive_status::kEraseAnswer;  // an erase answered not with 2
inline constexpr int32_t kCannotOpenFile = drive_status::kCannotOpenFile;
inline constexpr int32_t kWrongFileFormat = drive_status::kWrongFileFormat;
inline constexpr int32_t kWrongFileVersion = drive_status::kWrongFileVersion;
inline constexpr int32_t kFileCrcDiffers = drive_status::kFileCrcDiffers;
// Also: an I00 final wait's status read failed.
inline constexpr int32_t kDataCrcDiffers = drive_status::kDataCrcDiffers;
inline constexpr int32_t kBeyondImage = drive_status::kBeyondImage;

}  // namespace logic_update

class LogicUpdate {
 public:
  LogicUpdate(DriveLink& link, OnlineAccess& online);

  void SetProgressSink(logic_update::ProgressSink sink, void* context) {
    sink_ = sink;
    sinkContext_ = context;
  }
  // operation 0 programs, any other value verifies; the low 32 bits of `window` are the window
  // handle passed to the progress sink.
  int32_t HandleIscFile(const char* filename, int32_t operation, int64_t window);
  int32_t HandleI00File(const char* filename, int32_t operation, int64_t window);
  int32_t EraseFlash();
  int32_t ConfigFlash();

 private:
  enum class Kind { kIsc, kI00 };
  enum class WaitEnd { kWanted, kGaveUp, kReadFailed };

  int32_t Program(const std::vector<uint8_t>& image, size_t blockSize, bool verify, Kind kind,
                  bool serial, logic_update::Progress& progress);
  // Statuses until `wanted`, or ten others than busy, or the longest such a wait may last.
  WaitEnd AwaitStatus(uint8_t wanted, uint8_t& answer);
  // The closing zero byte, and back to 19200 baud on the serial link; the zero byte's status.
  int32_t Close(bool serial);
  // Close, and return `code`.
  int32_t Abort(int32_t code, bool serial);
  // After a command byte whose write failed: the closing byte at the ISP rate; returns `code`.
  int32_t AbortUnconfirmedCommand(int32_t code, bool serial);
  int32_t UnlockForFlashCommand(bool& spiFlash);
  int32_t ReadLogicVersion(int32_t& version);

  DriveLink& link_;
  OnlineAccess& online_;
  logic_update::ProgressSink sink_ = nullptr;
  void* sinkContext_ = nullptr;
};

}  // namespace tamrix
