#include "connection.h"

#include <cstdlib>
#include <optional>

#include "config_file.h"

namespace tamrix_cli {
namespace {

// A TAMRIX_PORT or `port` text: digits are a COM port number, anything else a device.
void SetPort(ConnectionOptions& options, const std::string& text) {
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
      text.size() <= 9) {
    options.port = static_cast<uint32_t>(std::stoul(text));
  } else {
    options.device = text;
  }
}

// A COM port number that can never open a port is a usage error wherever it comes from (`where`:
// the option, the variable or the file), rather than the link's failure to talk through it.
// The link library opens COM ports 1 to 32 and takes 0 to mean "close the port".
void CheckComPortNumber(const ConnectionOptions& options, const std::string& where) {
  if (options.port && *options.port == 0) {
    throw UsageError(where + ": there is no COM port 0 (COM port numbers run from 1 to 32)");
  }
}

bool NamesADrive(const ConnectionOptions& options) {
  return options.port || options.device || options.networkNode || options.sim ||
         options.simEeprom || options.simMotor;
}

// The file's settings into options; false when there is no file.
bool ReadConfigFile(const std::string& path, ConnectionOptions& options) {
  std::optional<ConfigSettings> settings;
  try {
    settings = tamrix_cli::ReadConfigFile(path);
  } catch (const ConfigFileError& problem) {
    throw UsageError(problem.what());
  }
  if (!settings) return false;
  if (settings->port) options.port = settings->port;
  if (settings->device) options.device = settings->device;
  if (settings->baud && !options.baud) options.baud = settings->baud;
  return true;
}

}  // namespace

std::string ConfigFilePath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config) {
    return std::string(config) + "/tamrix/config.toml";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
    return std::string(home) + "/.config/tamrix/config.toml";
  }
  return "";
}

const char* ChoosingADrive() {
  return "choose a drive with --port N, --device PATH or --network NODE, set TAMRIX_PORT (a COM "
         "number or a device path), or write port = ... into $XDG_CONFIG_HOME/tamrix/config.toml "
         "(~/.config/tamrix/config.toml); --sim works with a simulated drive";
}

std::string ChooseDrive(ConnectionOptions& options) {
  const bool simulated = options.sim || options.simEeprom || options.simMotor;
  const int named = (options.port ? 1 : 0) + (options.device ? 1 : 0) +
                    (options.networkNode ? 1 : 0) + (simulated ? 1 : 0);
  if (named > 1) {
    throw UsageError("--port, --device, --network and --sim each name a drive: give one");
  }
  if ((options.server || options.controller) && !options.networkNode) {
    throw UsageError("--server and --controller go with --network");
  }
  if (options.simWireTime && !simulated) {
    throw UsageError("--sim-wire-time goes with --sim");
  }
  if (NamesADrive(options)) {
    CheckComPortNumber(options, "--port 0");
    return "";
  }
  if (const char* port = std::getenv("TAMRIX_PORT"); port != nullptr && *port) {
    SetPort(options, port);
    CheckComPortNumber(options, "TAMRIX_PORT=" + std::string(port));
    return "TAMRIX_PORT";
  }
  const std::string path = ConfigFilePath();
  if (ReadConfigFile(path, options)) {
    CheckComPortNumber(options, path + ": port = 0");
    return path;
  }
  throw UsageError(std::string("no drive chosen: ") + ChoosingADrive());
}

}  // namespace tamrix_cli
