#include "drive_session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tamrix.h>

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

}  // namespace

std::string StatusMessage(int32_t status) {
  char text[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(status, text);
  return text;
}

void Check(int32_t status, const std::string& what) {
  if (status != TAMRIX_OK) throw CommandError{status, what + ": " + StatusMessage(status)};
}

DriveSession::DriveSession(const ConnectionOptions& options) : options_(options) {
  if (options.networkNode) {
    const int32_t node = *options.networkNode;
    int32_t result = 0;
    if (options.server) {
      const size_t colon = options.server->rfind(':');
      if (colon == std::string::npos) {
        throw CommandError{TAMRIX_ERR_INVALID_PARAMETER, "--server needs HOST:PORT"};
      }
      const std::string host = options.server->substr(0, colon);
      const int32_t ipPort = std::atoi(options.server->c_str() + colon + 1);
      result = UsePort2(0, 0, 2, node, 0, true, host.c_str(), ipPort);
      description_ = "node " + std::to_string(node) + " via " + *options.server;
    } else {
      result = UsePort(0, 0, 2, node, options.controller.value_or(1), nullptr);
      description_ = "node " + std::to_string(node) + " via controller " +
                     std::to_string(options.controller.value_or(1));
    }
    if (result == 29) {
      throw CommandError{TAMRIX_ERR_NO_TRANSPORT,
                         "no network library: set VRN_ZPK_DIR or VRN_INSTALL_DIR"};
    }
    Check(result, "opening the network link");
  } else if (options.port) {
    OpenSerial(*options.port);
    description_ = "COM" + std::to_string(*options.port);
  } else if (options.device) {
    OpenDevice(*options.device);
    description_ = *options.device;
  } else {
    StartSimulator();
    OpenDevice(simulatorDevice_);
    description_ = "simulated drive on " + simulatorDevice_;
  }
  Check(SetNode_Tamrix(0), "selecting the drive");
  // The drive's own model and units select every online conversion.
  int32_t model = 0;
  int32_t units = 0;
  Check(GetModelOnline_Tamrix(&model), "reading the drive's model");
  Check(GetModeOnline_Tamrix(&units), "reading the drive's operating mode");
  // The firmware version decides which variables the drive's parameter files carry; drives of
  // logic below 3 have no version text, which is not an error.
  char firmware[TAMRIX_STRING_SIZE] = {};
  (void)GetStringOnline_Tamrix("VerLW", nullptr, firmware);
}

DriveSession::~DriveSession() {
  ClosePort();
  StopSimulator();
}

void DriveSession::OpenSerial(uint32_t port) {
  errno = 0;
  const int32_t result = UsePort(static_cast<int32_t>(port), options_.baud, 1, 0, 0, nullptr);
  if (result == TAMRIX_ERR_NO_SUCH_PORT) {
    throw CommandError{result, "cannot open the serial port: " + StatusMessage(result) +
                              OpenFailureHint(errno)};
  }
  Check(result, "opening the serial port");
  if (options_.baud != 19200 && options_.baud != 115200) {
    throw CommandError{TAMRIX_ERR_NO_SUCH_PORT,
                       "the drive's set-up port runs at 19200 or 115200 baud"};
  }
}

}  // namespace tamrix_cli
