#include "tamrix/update/logic_update.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/logic_programming.h"
#include "tamrix/access/online_access.h"
#include "status/drive_status.h"
#include "tamrix/link/drive_link.h"
#include "tamrix/update/i00_file.h"
#include "tamrix/update/isc_file.h"
#include "tamrix/text/line_reader.h"

namespace tamrix {
namespace {

namespace isp = platform::logic_programming;
using logic_update::Progress;

// Command bytes of register 77: enable and one operation.
constexpr uint32_t kProgramCommand = 0x03;
constexpr uint32_t kVerifyCommand = 0x05;
constexpr uint32_t kEraseCommand = 0x09;
constexpr uint32_t kConfigureCommand = 0x11;

// Register 111, bit 7 SPI_EN: the drive's SPI flash on the programming channel (logic 4).
constexpr uint32_t kSpiRegister = 111;
constexpr uint32_t kSpiOn = 0x80;
constexpr uint32_t kSpiOff = 0x00;
constexpr int32_t kSpiFlashLogic = 4;

// Status bytes on the programming channel.
constexpr uint8_t kReady = 1;  // ready for data; block accepted
constexpr uint8_t kFinished = 2;
constexpr uint8_t kBusy = 4;  // not counted against the limits

constexpr int32_t kIspBaud = 115200;
constexpr int32_t kFrameBaud = 19200;

constexpr uint32_t kStatusWaitMs = 16000;
constexpr uint32_t kBlockAnswerMs = 6000;
constexpr uint32_t kEraseWaitMs = 20000;
constexpr uint32_t kConfigureMs = 500;
constexpr int kCountedStatuses = 10;
constexpr int kNetworkPolls = 10;
// A drive that only ever says busy is given as long as ten counted statuses could take.
constexpr uint32_t kLongestStatusWaitMs = kCountedStatuses * kStatusWaitMs;

constexpr size_t kIscBlock = 512;
constexpr size_t kI00Block = 256;

// The file for reading, or none when it cannot be opened or is not a regular file (a directory,
// or a FIFO or device that would keep the update waiting or reading).
platform::InputFile OpenForReading(const char* filename) {
  return filename == nullptr ? nullptr : platform::OpenInputFile(filename);
}

}  // namespace

LogicUpdate::LogicUpdate(DriveLink& link, OnlineAccess& online) : link_(link), online_(online) {}

int32_t LogicUpdate::ReadLogicVersion(int32_t& version) {
  double value = 0.0;
  const int32_t result = online_.ReadVariableOnline("LogicVer", value);
  if (result == status::kOk) version = static_cast<int32_t>(value);
  return result;
}

int32_t LogicUpdate::HandleIscFile(const char* filename, int32_t operation, int64_t window) {
  Progress progress(sink_, sinkContext_, window, logic_update::kIscSteps);
  logic_update::IscContents contents;
  {
    const platform::InputFile file = OpenForReading(filename);
    if (!file) return logic_update::kCannotOpenFile;
    progress.Post();
    logic_update::LineReader lines(file.get(), logic_update::kIscLineLimit);
    contents = logic_update::ReadIscFile(lines, [&] { progress.Post(); });
  }
  progress.Post();  // the file is closed
  if (contents.fault != logic_update::IscFault::kNone) return logic_update::kWrongFileFormat;
  if (contents.dataCrc != contents.storedDataCrc) return logic_update::kDataCrcDiffers;
  if (contents.fileCrc != contents.storedFileCrc) return logic_update::kFileCrcDiffers;
  const bool serial = link_.IsSerial();
  progress.Post();
  return Program(contents.image, kIscBlock, operation != 0, Kind::kIsc, serial, progress);
}

int32_t LogicUpdate::HandleI00File(const char* filename, int32_t operation, int64_t window) {
  Progress progress(sink_, sinkContext_, window, logic_update::kI00Steps);
  std::vector<uint8_t> image(logic_update::kI00ImageBytes, logic_update::kI00Erased);
  {
    const platform::InputFile file = OpenForReading(filename);
    if (!file) return logic_update::kCannotOpenFile;
    progress.Post();
    logic_update::LineReader lines(file.get(), logic_update::kI00LineLimit);
    const logic_update::I00Header header = logic_update::ReadI00Header(lines);
    if (header.fault != logic_update::I00Fault::kNone) return logic_update::kWrongFileFormat;
    int32_t driveVersion = 0;
    if (const int32_t r = ReadLogicVersion(driveVersion); r != status::kOk) return r;
    const int32_t fileVersion =
        header.version ? *header.version : logic_update::VersionFromFileName(filename);
    if (fileVersion != driveVersion) return logic_update::kWrongFileVersion;
    const logic_update::I00Data data = logic_update::ReadI00Records(lines, image);
    if (data.fault == logic_update::I00Fault::kBeyondImage) return logic_update::kBeyondImage;
    if (data.fault != logic_update::I00Fault::kNone) return logic_update::kWrongFileFormat;
  }
  progress.Post();  // the file is closed
  const bool serial = link_.IsSerial();
  if (const int32_t r = link_.WriteRegister(kSpiRegister, kSpiOn); r != status::kOk) return r;
  progress.Post();
  return Program(image, kI00Block, operation != 0, Kind::kI00, serial, progress);
}

int32_t LogicUpdate::Program(const std::vector<uint8_t>& image, size_t blockSize, bool verify,
                             Kind kind, bool serial, Progress& progress) {
  // Into ISP mode.
  if (const int32_t r = link_.WriteRegister(isp::kIspRegister, isp::kFirstUnlockByte); r != status::kOk) {
    return r;
  }
  progress.Post();
  if (const int32_t r = link_.WriteRegister(isp::kIspRegister, isp::kSecondUnlockByte);
      r != status::kOk) {
    return r;
  }
  if (const int32_t r =
          link_.WriteRegister(isp::kIspRegister, verify ? kVerifyCommand : kProgramCommand);
      r != status::kOk) {
    return AbortUnconfirmedCommand(r, serial);
  }
  progress.Post();
  if (serial) {
    if (const int32_t r = link_.ChangeRate(kIspBaud); r != status::kOk) return Abort(r, serial);
  }

  // Ready wait.
  uint8_t answer = 0;
  if (AwaitStatus(kReady, answer) == WaitEnd::kReadFailed) {
    return Abort(logic_update::kNoStatus, serial);
  }
  progress.Post();
  if (answer != kReady) return Abort(logic_update::kNoStatus, serial);
  progress.Post();

  // The image, block by block.
  const size_t blocks = image.size() / blockSize;
  for (size_t block = 0; block < blocks; ++block) {
    const uint8_t* bytes = image.data() + block * blockSize;
    for (size_t i = 0; i < blockSize; ++i) {
      if (const int32_t r = link_.SendProgrammingByte(bytes[i], answer); r != status::kOk) {
        return Abort(r, serial);
      }
      // On the network, a link that reported the drive's reply through the status byte would
      // leave 0 there for a byte the drive has not taken yet. Ours writes nothing through it, so
      // the status byte keeps the ready status and no poll is made.
      for (int polls = 0; !serial && answer == 0 && polls < kNetworkPolls; ++polls) {
        if (link_.AwaitProgrammingStatus(answer, kBlockAnswerMs) != status::kOk) break;
      }
    }
    if (serial) {
      // This block's own acknowledgement: none counts as not accepted.
      answer = 0;
      (void)link_.AwaitProgrammingStatus(answer, kBlockAnswerMs);
      if (answer != kReady && block + 1 < blocks) return Abort(logic_update::kNotAccepted, serial);
    }
    progress.Post();
  }

  // Final wait.
  progress.Post();
  if (answer != kFinished) {
    if (AwaitStatus(kFinished, answer) == WaitEnd::kReadFailed) {
      return Abort(kind == Kind::kIsc ? logic_update::kNoStatus : logic_update::kDataCrcDiffers,
                   serial);
    }
    if (answer != kFinished) return Abort(logic_update::kNotAccepted, serial);
  }
  progress.Post();
  (void)Close(serial);
  if (kind == Kind::kI00) (void)link_.WriteRegister(kSpiRegister, kSpiOff);
  progress.Post();
  return status::kOk;
}

LogicUpdate::WaitEnd LogicUpdate::AwaitStatus(uint8_t wanted, uint8_t& answer) {
  const uint32_t start = link_.Clock().TickMs();
  int counted = 0;
  while (counted < kCountedStatuses) {
    if (link_.AwaitProgrammingStatus(answer, kStatusWaitMs) != status::kOk) return WaitEnd::kReadFailed;
    if (answer == wanted) return WaitEnd::kWanted;
    if (answer != kBusy) {
      ++counted;
    } else if (link_.Clock().TickMs() - start >= kLongestStatusWaitMs) {
      break;
    }
  }
  return WaitEnd::kGaveUp;
}

int32_t LogicUpdate::Close(bool serial) {
  uint8_t reply = 0;
  const int32_t result = link_.SendProgrammingByte(0, reply);
  if (serial) (void)link_.ChangeRate(kFrameBaud);
  return result;
}

int32_t LogicUpdate::Abort(int32_t code, bool serial) {
  (void)Close(serial);
  return code;
}

int32_t LogicUpdate::AbortUnconfirmedCommand(int32_t code, bool serial) {
  // A drive that did take the command listens at the ISP rate for the closing byte; one that did
  // not hears noise at that rate, not the start of a frame.
  if (serial) (void)link_.ChangeRate(kIspBaud);
  return Abort(code, serial);
}

// The logic memory's commands go to register 77 after its two unlock bytes; logic 4 keeps its
// logic in the SPI flash, which SPI_EN switches on first.
int32_t LogicUpdate::UnlockForFlashCommand(bool& spiFlash) {
  int32_t version = 0;
  if (const int32_t r = ReadLogicVersion(version); r != status::kOk) return r;
  spiFlash = version == kSpiFlashLogic;
  if (spiFlash) (void)link_.WriteRegister(kSpiRegister, kSpiOn);
  if (const int32_t r = link_.WriteRegister(isp::kIspRegister, isp::kFirstUnlockByte); r != status::kOk) {
    return r;
  }
  return link_.WriteRegister(isp::kIspRegister, isp::kSecondUnlockByte);
}

int32_t LogicUpdate::EraseFlash() {
  const bool serial = link_.IsSerial();
  bool spiFlash = false;
  if (const int32_t r = UnlockForFlashCommand(spiFlash); r != status::kOk) return r;
  if (const int32_t r = link_.WriteRegister(isp::kIspRegister, kEraseCommand); r != status::kOk) {
    return AbortUnconfirmedCommand(r, serial);
  }
  if (serial) {
    // A failed switch closes the port. The closing byte is tried all the same; the switch's own
    // status (2, the port) is what tells the caller what went wrong.
    if (const int32_t r = link_.ChangeRate(kIspBaud); r != status::kOk) {
      uint8_t reply = 0;
      (void)link_.SendProgrammingByte(0, reply);
      return r;
    }
  }
  uint8_t answer = 0;
  if (link_.AwaitProgrammingStatus(answer, kEraseWaitMs) != status::kOk) {
    return Abort(logic_update::kNoStatus, serial);
  }
  if (answer != kFinished) return Abort(logic_update::kEraseAnswer, serial);
  int32_t result = Close(serial);
  if (spiFlash) result = link_.WriteRegister(kSpiRegister, kSpiOff);
  return result;
}

int32_t LogicUpdate::ConfigFlash() {
  const bool serial = link_.IsSerial();
  bool spiFlash = false;
  if (const int32_t r = UnlockForFlashCommand(spiFlash); r != status::kOk) return r;
  int32_t result = link_.WriteRegister(isp::kIspRegister, kConfigureCommand);
  if (result != status::kOk) return result;
  if (serial) {
    result = link_.ChangeRate(kIspBaud);  // as for an erase: its own status on failure
    if (result != status::kOk) {
      uint8_t reply = 0;
      (void)link_.SendProgrammingByte(0, reply);
      return result;
    }
  }
  // The logic reloads itself; the serial link stays at the ISP rate, where the drive now is.
  link_.Clock().SleepMs(kConfigureMs);
  if (spiFlash) result = link_.WriteRegister(kSpiRegister, kSpiOff);
  return result;
}

}  // namespace tamrix
