// The status numbers of both libraries in one table: a name for every number the link library
// and the parameter library report, the text a drive engineer reads for it, the operation
// contexts, and how a status code is put together (context x 10000 + variable x 100 + error).
//
// The numbers are those the public headers define for the libraries' C clients (commtamrix.h:
// COMMTAMRIX_*, tamrix.h: TAMRIX_*); the names here refer to them. Several failures that arise in
// different places share a number: each has a name of its own, and they share the number's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "commtamrix_status.h"
#include "tamrix.h"

namespace drive_status {

inline constexpr int32_t kOk = TAMRIX_OK;

// ---- The link's statuses, which the parameter library passes through with the same numbers.

inline constexpr int32_t kNoResponse = COMMTAMRIX_ERR_NO_RESPONSE;  // no reply byte in time
inline constexpr int32_t kNoSuchPort = COMMTAMRIX_ERR_NO_SUCH_PORT;  // cannot open, or no settings
inline constexpr int32_t kOutputError = COMMTAMRIX_ERR_OUTPUT;  // the bytes could not be written
inline constexpr int32_t kWrongAddress = COMMTAMRIX_ERR_WRONG_ADDRESS;  // FPGA or EEPROM address
inline constexpr int32_t kWrongData = COMMTAMRIX_ERR_WRONG_DATA;  // a value above 255
// An EEPROM write or erase not ready in time.
inline constexpr int32_t kEepromNotReady = COMMTAMRIX_ERR_EEPROM_NOT_READY;
// A null output, an unknown name, an argument outside what the operation takes (both libraries).
inline constexpr int32_t kInvalidParameter = COMMTAMRIX_ERR_INVALID_PARAMETER;
// Readings that disagree, a write that does not read back, and what an exported call of either
// library returns when an unexpected failure (an exception) ended it.
inline constexpr int32_t kTransferError = COMMTAMRIX_ERR_TRANSFER;
// A function that uses the link, called from inside the frame hook: refused, nothing sent.
inline constexpr int32_t kInFrameHook = COMMTAMRIX_ERR_IN_FRAME_HOOK;
inline constexpr int32_t kTransportReadFailed = COMMTAMRIX_ERR_TRANSPORT_READ;  // network link
inline constexpr int32_t kTransportWriteFailed = COMMTAMRIX_ERR_TRANSPORT_WRITE;  // network link
inline constexpr int32_t kNoPortOpen = COMMTAMRIX_ERR_NO_PORT_OPEN;  // FlushPort
inline constexpr int32_t kNothingToFlush = COMMTAMRIX_ERR_NOTHING_TO_FLUSH;  // FlushPort
inline constexpr int32_t kDrainFailed = COMMTAMRIX_ERR_DRAIN_FAILED;  // FlushPort
inline constexpr int32_t kNoTransport = COMMTAMRIX_ERR_NO_TRANSPORT;  // no network library
// Disconnecting from a network node (KillRinglink), by the step that failed. The deletions share
// their numbers with kTransferError and kWrongLogicVersion.
inline constexpr int32_t kNodeValidateFailed = COMMTAMRIX_ERR_NODE_VALIDATE_FAILED;
inline constexpr int32_t kNodeDeleteFailed = COMMTAMRIX_ERR_NODE_DELETE_FAILED;
inline constexpr int32_t kControllerValidateFailed = COMMTAMRIX_ERR_CONTROLLER_VALIDATE_FAILED;
inline constexpr int32_t kControllerDeleteFailed = COMMTAMRIX_ERR_CONTROLLER_DELETE_FAILED;

// ---- The parameter library's own statuses.

// Availability ("ARF0", "ARF1") asked of a drive variant that is neither of the two known ones.
inline constexpr int32_t kNoSuchVariant = TAMRIX_ERR_NO_SUCH_VARIANT;
// Opening a link of a type other than serial (1) and network (2).
inline constexpr int32_t kInvalidLinkType = TAMRIX_ERR_INVALID_LINK_TYPE;
// Logic update: the drive did not accept (or acknowledge) a block, or never reported finished.
inline constexpr int32_t kBlockNotAccepted = TAMRIX_ERR_BLOCK_NOT_ACCEPTED;
// A byte of the drive's memory window beyond the window (register map).
inline constexpr int32_t kWindowAddress = TAMRIX_ERR_WINDOW_ADDRESS;
// Availability of "SelQRVParam" on old logic while no firmware version text has been read.
inline constexpr int32_t kNoFirmwareText = TAMRIX_ERR_NO_FIRMWARE_TEXT;
// An NV cell that holds another register than the variable's.
inline constexpr int32_t kAddressMismatch = TAMRIX_ERR_ADDRESS_MISMATCH;
// A model without scaling data or defaults, or a node's model that is not the drive's.
inline constexpr int32_t kWrongModel = TAMRIX_ERR_WRONG_MODEL;
// Logic too old for the operation.
inline constexpr int32_t kWrongLogicVersion = TAMRIX_ERR_WRONG_LOGIC_VERSION;
// Reading a parameter file: more variable lines than a file can have.
inline constexpr int32_t kTooManyLines = TAMRIX_ERR_TOO_MANY_LINES;
// Writing a serial number longer than its EEPROM cells hold.
inline constexpr int32_t kSerialNumberTooLong = TAMRIX_ERR_SERIAL_NUMBER_TOO_LONG;
// The QRV device still differs from what was written after the retries.
inline constexpr int32_t kVerifyFailed = TAMRIX_ERR_VERIFY_FAILED;
// Logic update: no status byte in time, or the drive never reported ready.
inline constexpr int32_t kNoIspStatus = TAMRIX_ERR_NO_ISP_STATUS;
// A value with no form of this kind (offline, online or in a file).
inline constexpr int32_t kWrongDataType = TAMRIX_ERR_WRONG_DATA_TYPE;
// Command units or an operating mode without a formula.
inline constexpr int32_t kWrongOpMode = TAMRIX_ERR_WRONG_OPMODE;
// A value, node or index outside its range.
inline constexpr int32_t kOutOfRange = TAMRIX_ERR_OUT_OF_RANGE;
// Logic update: the drive answered an erase with other than "finished".
inline constexpr int32_t kEraseAnswer = TAMRIX_ERR_ERASE_ANSWER;
// Parameter and logic files.
inline constexpr int32_t kCannotOpenFile = TAMRIX_ERR_CANNOT_OPEN_FILE;
inline constexpr int32_t kWrongFileFormat = TAMRIX_ERR_WRONG_FILE_FORMAT;
inline constexpr int32_t kWrongFileVersion = TAMRIX_ERR_WRONG_FILE_VERSION;
// The QRV feedback device: an MDB value outside 0-255, a wrong MDB or image checksum, the
// drive's copy of the MDB differing from the values.
inline constexpr int32_t kWrongQrvData = TAMRIX_ERR_WRONG_QRV_DATA;
inline constexpr int32_t kWrongQrvChecksum = TAMRIX_ERR_WRONG_QRV_CHECKSUM;
inline constexpr int32_t kQrvReadBackDiffers = TAMRIX_ERR_QRV_READ_BACK;
// Logic update: an ISC file's file CRC and data CRC (42 also: an I00 file's final status byte
// not read), and I00 data beyond the image.
inline constexpr int32_t kFileCrcDiffers = TAMRIX_ERR_FILE_CRC;
inline constexpr int32_t kDataCrcDiffers = TAMRIX_ERR_DATA_CRC;
inline constexpr int32_t kBeyondImage = TAMRIX_ERR_BEYOND_IMAGE;
// The QRV device not answering in time (or not writable on this drive), its diagnostics mode
// not entered or not left, its EEPROM not ready.
inline constexpr int32_t kQrvNotReady = TAMRIX_ERR_QRV_NOT_READY;
inline constexpr int32_t kDiagnosticsNotEntered = TAMRIX_ERR_QRV_DIAGNOSTICS_ENTER;
inline constexpr int32_t kDiagnosticsNotLeft = TAMRIX_ERR_QRV_DIAGNOSTICS_LEAVE;
inline constexpr int32_t kQrvEepromNotReady = TAMRIX_ERR_QRV_EEPROM_NOT_READY;
// A set write to NV that its caller's hook stopped between two variables.
inline constexpr int32_t kStoppedByCaller = TAMRIX_ERR_STOPPED;
// A failure inside the library (an entry without a layout, a conversion without a rule), and a
// unit text that cannot be had.
inline constexpr int32_t kSystemError = TAMRIX_ERR_SYSTEM;

// The parameter library's header names the link's numbers again for its own clients.
static_assert(COMMTAMRIX_OK == kOk);
static_assert(TAMRIX_ERR_NO_RESPONSE == kNoResponse && TAMRIX_ERR_NO_SUCH_PORT == kNoSuchPort &&
              TAMRIX_ERR_OUTPUT == kOutputError && TAMRIX_ERR_WRONG_ADDRESS == kWrongAddress &&
              TAMRIX_ERR_WRONG_DATA == kWrongData &&
              TAMRIX_ERR_EEPROM_NOT_READY == kEepromNotReady &&
              TAMRIX_ERR_INVALID_PARAMETER == kInvalidParameter &&
              TAMRIX_ERR_TRANSFER == kTransferError && TAMRIX_ERR_IN_FRAME_HOOK == kInFrameHook &&
              TAMRIX_ERR_TRANSPORT_READ == kTransportReadFailed &&
              TAMRIX_ERR_TRANSPORT_WRITE == kTransportWriteFailed &&
              TAMRIX_ERR_NO_TRANSPORT == kNoTransport &&
              TAMRIX_ERR_NODE_VALIDATE_FAILED == kNodeValidateFailed &&
              TAMRIX_ERR_NODE_DELETE_FAILED == kNodeDeleteFailed &&
              TAMRIX_ERR_CONTROLLER_VALIDATE_FAILED == kControllerValidateFailed &&
              TAMRIX_ERR_CONTROLLER_DELETE_FAILED == kControllerDeleteFailed);

// ---- Status codes: an error with the operation's context and the variable concerned.

enum class Context : int32_t {
  kLoadFromFpga = TAMRIX_CONTEXT_LOAD_FROM_FPGA,
  kSendToFpga = TAMRIX_CONTEXT_SEND_TO_FPGA,
  kLoadFromEeprom = TAMRIX_CONTEXT_LOAD_FROM_EEPROM,
  kSendToEeprom = TAMRIX_CONTEXT_SEND_TO_EEPROM,
  kReadFile = TAMRIX_CONTEXT_READ_FILE,
  kWriteFile = TAMRIX_CONTEXT_WRITE_FILE,
  kEraseEeprom = TAMRIX_CONTEXT_ERASE_EEPROM,
  kDriveModeOrModel = TAMRIX_CONTEXT_MODE_OR_MODEL,
  kLogicVersion = TAMRIX_CONTEXT_LOGIC_VERSION,
  kLoadDefaults = TAMRIX_CONTEXT_LOAD_DEFAULTS,
};

inline constexpr int32_t kContextUnit = TAMRIX_CONTEXT_UNIT;
inline constexpr int32_t kVariableUnit = TAMRIX_VARIABLE_UNIT;

// An inner error (below 10000, possibly with a variable number already packed in) with the
// operation's context added; a code that already has a context, and success, pass unchanged.
constexpr int32_t WithContext(Context context, int32_t inner) {
  if (inner == kOk || inner >= kContextUnit) return inner;
  return TAMRIX_STATUS(static_cast<int32_t>(context), 0, inner);
}

// An error number with the number of the variable it concerns (two decimal digits).
constexpr int32_t WithVariable(int32_t variable, int32_t error) {
  return TAMRIX_STATUS(0, variable, error);
}

// The parts of a code, as the message text reads them.
constexpr int32_t ContextOf(int32_t code) { return TAMRIX_STATUS_CONTEXT(code); }
constexpr int32_t VariableOf(int32_t code) { return TAMRIX_STATUS_VARIABLE(code); }
constexpr int32_t ErrorOf(int32_t code) { return TAMRIX_STATUS_ERROR(code); }

// ---- Texts.

// The text of every number without one of its own, and of a number no status has.
inline constexpr std::string_view kSystemErrorText = "System Error";

struct ErrorText {
  int32_t error;
  std::string_view text;
};

// One entry per error number, in ascending order; the names in the comments share the number.
inline constexpr ErrorText kErrorTexts[] = {
    {kNoResponse, "No Response from drive"},  // kNoSuchVariant
    {kNoSuchPort, "No such communication port"},
    {kOutputError, "Output error"},  // kInvalidLinkType
    {kWrongAddress, "Wrong FPGA or EEPROM address in drive"},  // kBlockNotAccepted
    {kWrongData, "Sending wrong data to FPGA"},  // kWindowAddress, kNoFirmwareText
    {kEepromNotReady, "Error reported from FPGA"},
    {kAddressMismatch, "Address in FPGA and EEPROM don't match"},
    {kInvalidParameter, "Invalid parameter"},
    {kWrongModel, "Wrong model"},
    {kTransferError, "Error during data transfer"},  // kNodeDeleteFailed
    {kWrongLogicVersion, "Wrong logic version"},  // kControllerDeleteFailed
    {kTooManyLines, kSystemErrorText},  // kSerialNumberTooLong
    {kVerifyFailed, kSystemErrorText},
    {kInFrameHook, "Link called from its frame hook"},
    {kTransportReadFailed, kSystemErrorText},
    {kTransportWriteFailed, kSystemErrorText},  // kNoIspStatus
    {kNoPortOpen, kSystemErrorText},
    {kNothingToFlush, kSystemErrorText},
    {kDrainFailed, kSystemErrorText},
    {kWrongDataType, "Wrong data type"},
    {kWrongOpMode, "Wrong OpMode"},
    {kOutOfRange, "Data is out of range"},
    {kEraseAnswer, kSystemErrorText},
    {kNodeValidateFailed, kSystemErrorText},
    {kControllerValidateFailed, kSystemErrorText},
    {kNoTransport, kSystemErrorText},
    {kCannotOpenFile, "Can't open file"},
    {kWrongFileFormat, "Wrong file format"},
    {kWrongFileVersion, "Wrong file version"},
    {kWrongQrvData, "Wrong QRV data"},
    {kWrongQrvChecksum, "Wrong Checksum of QRV data"},  // kFileCrcDiffers
    {kQrvReadBackDiffers, "Wrong when reading back checking QRV data"},  // kDataCrcDiffers
    {kBeyondImage, kSystemErrorText},
    {kQrvNotReady, "QRV is not ready"},
    {kDiagnosticsNotEntered, "Error when enable QRV diagnostics mode"},
    {kDiagnosticsNotLeft, "Error when disable QRV diagnostics mode"},
    {kQrvEepromNotReady, "Error when checking QRV EEPROM Ready"},
    {kStoppedByCaller, "Stopped between two variables at the caller's request"},
    {kSystemError, kSystemErrorText},
};

constexpr std::string_view TextOf(int32_t error) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.error == error) return entry.text;
  }
  return kSystemErrorText;
}

// What follows the error's text in a message: the operation, then the variable as its name (from
// the code's variable number), as a file line ("No.n"), or not at all.
enum class VariablePart { kName, kOrdinal, kNone };

struct ContextText {
  Context context;
  std::string_view suffix;
  VariablePart variable;
};

// One entry per context, at the context's number less one.
inline constexpr ContextText kContextTexts[] = {
    {Context::kLoadFromFpga, " when loading from FPGA", VariablePart::kName},
    {Context::kSendToFpga, " when sending to FPGA", VariablePart::kName},
    {Context::kLoadFromEeprom, " when loading from EEPROM", VariablePart::kName},
    {Context::kSendToEeprom, " when sending to EEPROM", VariablePart::kName},
    {Context::kReadFile, " when reading file", VariablePart::kOrdinal},
    {Context::kWriteFile, " when writing file", VariablePart::kName},
    {Context::kEraseEeprom, " when erasing EEPROM", VariablePart::kNone},
    {Context::kDriveModeOrModel, " when geting drive mode or model", VariablePart::kNone},
    {Context::kLogicVersion, " when checking drive logic version", VariablePart::kNone},
    {Context::kLoadDefaults, " when loading default value", VariablePart::kNone},
};

// The text of a code's context number; null for a number that is no context.
constexpr const ContextText* ContextTextOf(int32_t context) {
  if (context < 1 || context > static_cast<int32_t>(std::size(kContextTexts))) return nullptr;
  return &kContextTexts[context - 1];
}

// ---- The table's own checks: each number once, and every name with its number's entry.

namespace check {

constexpr bool Ascending() {
  for (size_t i = 1; i < std::size(kErrorTexts); ++i) {
    if (kErrorTexts[i - 1].error >= kErrorTexts[i].error) return false;
  }
  return true;
}

constexpr bool EachHasItsEntry(std::initializer_list<int32_t> errors) {
  for (const int32_t error : errors) {
    int entries = 0;
    for (const ErrorText& entry : kErrorTexts) entries += entry.error == error ? 1 : 0;
    if (entries != 1) return false;
  }
  return true;
}

// The contexts are numbered from 1 without a gap, the last being TAMRIX_CONTEXT_LOAD_DEFAULTS.
constexpr bool EachContextHasItsText() {
  for (size_t i = 0; i < std::size(kContextTexts); ++i) {
    if (static_cast<size_t>(kContextTexts[i].context) != i + 1) return false;
  }
  return std::size(kContextTexts) == TAMRIX_CONTEXT_LOAD_DEFAULTS;
}

}  // namespace check

static_assert(check::Ascending(), "two texts share a number, or the texts are out of order");
static_assert(check::EachHasItsEntry({
                  kNoResponse, kNoSuchPort, kOutputError, kWrongAddress, kWrongData,
                  kEepromNotReady, kInvalidParameter, kTransferError, kInFrameHook,
                  kTransportReadFailed, kTransportWriteFailed, kNoPortOpen, kNothingToFlush,
                  kDrainFailed, kNoTransport, kNodeValidateFailed, kNodeDeleteFailed,
                  kControllerValidateFailed, kControllerDeleteFailed, kNoSuchVariant,
                  kInvalidLinkType, kBlockNotAccepted, kWindowAddress, kNoFirmwareText,
                  kAddressMismatch, kWrongModel, kWrongLogicVersion, kTooManyLines,
                  kSerialNumberTooLong, kVerifyFailed, kNoIspStatus, kWrongDataType,
                  kWrongOpMode, kOutOfRange, kEraseAnswer, kCannotOpenFile, kWrongFileFormat,
                  kWrongFileVersion, kWrongQrvData, kWrongQrvChecksum, kQrvReadBackDiffers,
                  kFileCrcDiffers, kDataCrcDiffers, kBeyondImage, kQrvNotReady,
                  kDiagnosticsNotEntered, kDiagnosticsNotLeft, kQrvEepromNotReady,
                  kStoppedByCaller, kSystemError}),
              "a named error number without its entry in the texts");
static_assert(check::EachContextHasItsText(), "a context without its text");

}  // namespace drive_status

// The libraries' code names the one table status:: in its own namespace; the names and numbers
// are the table's, the same in both libraries.
namespace commtamrix {
namespace status = ::drive_status;
}
namespace tamrix {
namespace status = ::drive_status;
}
