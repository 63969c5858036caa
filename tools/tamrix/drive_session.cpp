#include "drive_session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <commtamrix.h>
#include <tamrix.h>

#include "connection.h"
#include "network_causes.h"
#include "simulator_process.h"

namespace tamrix_cli {
namespace {

std::string OpenFailureHint(int error) {
  switch (error) {
    case EACCES:
      return " (no permission: add your user to the device's group, usually \"dialout\", and log "
             "in again)";
    case EBUSY: return " (another program holds the port)";
    case ENOENT: return " (no such device)";
    case ENOTTY: return " (not a serial device)";
    default: return "";
  }
}

constexpr int32_t kDefaultBaud = 19200;

// The rate of the drive's set-up port that the options ask for; a UsageError for one the drive
// cannot run at.
int32_t LineRate(const ConnectionOptions& options) {
  const int32_t baud = options.baud.value_or(kDefaultBaud);
  if (baud != 19200 && baud != 115200) {
    throw UsageError("the drive's set-up port runs at 19200 or 115200 baud, not " +
                     std::to_string(baud));
  }
  return baud;
}

// -v/--trace: one line per batch of bytes on the serial link, "> " sent to the drive and "< "
// read from it, stamped with the link clock's milliseconds since the first.
void COMMTAMRIX_CALL TraceFrame(void* context, int32_t sent, const uint8_t* bytes, int32_t length,
                                uint32_t milliseconds) {
  auto& start = *static_cast<std::optional<uint32_t>*>(context);
  if (!start) start = milliseconds;
  const uint32_t elapsed = milliseconds - *start;
  std::string hex;
  for (int32_t i = 0; i < length; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
    hex += byte;
  }
  std::fprintf(stderr, "%6u.%03u %c%s\n", elapsed / 1000, elapsed % 1000, sent ? '>' : '<',
               hex.c_str());
}

std::optional<uint32_t> gTraceStart;

// The simulated drive's options besides its rate and its EEPROM file.
std::vector<std::string> SimulatorOptions(const ConnectionOptions& options) {
  std::vector<std::string> arguments;
  if (options.simWireTime) arguments.push_back("--wire-time");
  if (options.simMotor) arguments.push_back("--motor");
  return arguments;
}

// Whether the library holds a text read from the drive (HoldDriveText).
bool gDriveTextRead = false;

// The logic version text into `text`; 1 also on logic below 3, which has none.
int32_t ReadLogicText(std::string& text) {
  char firmware[TAMRIX_STRING_SIZE] = {};
  const int32_t result = GetStringOnline_Tamrix("VerLW", nullptr, firmware);
  if (result == TAMRIX_OK) text = firmware;
  if (result != TAMRIX_OK && result != TAMRIX_ERR_WRONG_LOGIC_VERSION) return result;
  gDriveTextRead = true;
  return TAMRIX_OK;
}

}  // namespace

void NoteDriveTextRead() { gDriveTextRead = true; }

void HoldDriveText() {
  if (gDriveTextRead) return;
  std::string text;
  Check(ReadLogicText(text), "reading the drive's logic version");
}

void TraceLinkBytes(int32_t sent, const uint8_t* bytes, int32_t length, uint32_t milliseconds) {
  TraceFrame(&gTraceStart, sent, bytes, length, milliseconds);
}

void ShowLinkTrace(bool on) {
  if (on) {
    SetFrameHook_CommTamrix(TraceFrame, &gTraceStart);
  } else {
    SetFrameHook_CommTamrix(nullptr, nullptr);
  }
}

DriveSession::OpenPort::~OpenPort() {
  if (open) ClosePort();
}

DriveSession::DriveSession(const ConnectionOptions& options, const SessionReads& reads)
    : DriveSession(options, {}, reads) {}

DriveSession::DriveSession(const ConnectionOptions& options, const std::function<bool()>& silent,
                           const SessionReads& reads)
    : options_(options) {
  const std::string chosenBy = ChooseDrive(options_);
  if (options_.trace) ShowLinkTrace(true);
  if (options_.networkNode) {
    OpenNetwork();
  } else if (options_.port) {
    OpenSerial(*options_.port);
    description_ = "COM" + std::to_string(*options_.port);
  } else if (options_.device) {
    OpenDevice(*options_.device);
    description_ = *options_.device;
  } else {
    // The simulated drive listens at the rate the link will use, as a real one set to it would.
    simulator_ = std::make_unique<SimulatorProcess>(options_.simEeprom, LineRate(options_),
                                                    SimulatorOptions(options_));
    std::fprintf(stderr, "tamrix: working with a simulated drive on %s%s\n",
                 simulator_->Device().c_str(),
                 options_.simEeprom ? "" : "; nothing written to it is kept");
    OpenDevice(simulator_->Device());
    description_ = "simulated drive on " + simulator_->Device();
  }
  if (!chosenBy.empty()) description_ += " (from " + chosenBy + ")";
  if (reads.selectNode) Check(SetNode_Tamrix(0), "selecting the drive");
  try {
    ReadDrive(reads, silent);
  } catch (CommandError& error) {
    if (options_.networkNode && error.status && IsLinkFailure(*error.status)) {
      error.text += " (" + NetworkFailureCause(options_) + ")";
    }
    throw;
  }
}

void DriveSession::ReadDrive(const SessionReads& reads, const std::function<bool()>& silent) {
  struct Read {
    const char* task;
    std::function<int32_t()> read;
  };
  std::vector<Read> asked;
  // The drive's own model and units select every online conversion.
  if (reads.model) {
    asked.push_back({"reading the drive's model", [this] { return GetModelOnline_Tamrix(&model_); }});
  }
  if (reads.units) {
    asked.push_back(
        {"reading the drive's operating mode", [this] { return GetModeOnline_Tamrix(&units_); }});
  }
  // The firmware version decides which variables the drive's parameter files carry; drives of
  // logic below 3 have no version text, which is not an error.
  if (reads.logicText) {
    asked.push_back({"reading the drive's logic version", [this] { return ReadLogicText(logic_); }});
  }
  for (size_t i = 0; i < asked.size(); ++i) {
    int32_t result = asked[i].read();
    if (i == 0 && result != TAMRIX_OK &&
        TAMRIX_STATUS_ERROR(result) == TAMRIX_ERR_NO_RESPONSE && silent &&
        !options_.networkNode && silent()) {
      // Selecting the drive read its logic version, which decides the register layout.
      if (reads.selectNode) Check(SetNode_Tamrix(0), "selecting the drive");
      result = asked[i].read();
    }
    // After the drive has answered, a text it does not give only leaves the text empty.
    if (i > 0 && reads.logicText && i + 1 == asked.size()) continue;
    Check(result, asked[i].task);
  }
}

DriveSession::~DriveSession() {
  if (options_.trace) ShowLinkTrace(false);
}

void DriveSession::OpenNetwork() {
  const int32_t node = *options_.networkNode;
  int32_t result = 0;
  if (options_.server) {
    const size_t colon = options_.server->rfind(':');
    if (colon == std::string::npos) throw UsageError("--server needs HOST:PORT");
    const std::string host = options_.server->substr(0, colon);
    const int32_t ipPort = std::atoi(options_.server->c_str() + colon + 1);
    result = UsePort2(0, 0, 2, node, 0, true, host.c_str(), ipPort);
    description_ = "node " + std::to_string(node) + " via " + *options_.server;
  } else {
    result = UsePort(0, 0, 2, node, options_.controller.value_or(1), nullptr);
    description_ = "node " + std::to_string(node) + " via controller " +
                   std::to_string(options_.controller.value_or(1));
  }
  port_.open = result == TAMRIX_OK;
  if (result == TAMRIX_ERR_NO_TRANSPORT) {
    throw LinkError("opening the network link", MissingNetworkLibrary(), result);
  }
  Check(result, "opening the network link");
}

void DriveSession::OpenSerial(uint32_t port) {
  const int32_t baud = LineRate(options_);
  errno = 0;
  const int32_t result = UsePort(static_cast<int32_t>(port), baud, 1, 0, 0, nullptr);
  port_.open = result == TAMRIX_OK;
  if (result == TAMRIX_ERR_NO_SUCH_PORT) {
    throw StatusError(result, "cannot open the serial port", OpenFailureHint(errno));
  }
  Check(result, "opening the serial port");
}

}  // namespace tamrix_cli
