// The tool's configuration file, $XDG_CONFIG_HOME/tamrix/config.toml: which drive a command talks
// to when neither its command line nor TAMRIX_PORT names one. It holds
//     port = 3                # a COM port number (1-32), or
//     port = "/dev/ttyUSB0"   # a serial device
//     baud = 115200           # optional: 19200 or 115200; --baud wins
// The file is the user's, but whatever is in it must end in a clear error, never in a crash or a
// wait: it is read only when it is a regular file of at most kConfigFileLimit bytes (a FIFO, a
// device or a larger file is refused without reading it), and its text only reaches the TOML
// parser, which descends into nested arrays and tables recursively, when it nests no deeper than
// kConfigNestingLimit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tamrix_cli {

inline constexpr size_t kConfigFileLimit = 64 * 1024;
inline constexpr int kConfigNestingLimit = 32;

struct ConfigSettings {
  std::optional<uint32_t> port;       // a COM port number
  std::optional<std::string> device;  // or a serial device (one of the two is set)
  std::optional<int32_t> baud;
};

// Why the configuration file cannot be used: what() names the file and says why (the key and the
// values it may take, where a setting is wrong).
class ConfigFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The settings of the file at `path`; none when there is no file there (or no path).
std::optional<ConfigSettings> ReadConfigFile(const std::string& path);

// The settings in `text`, the contents of the file `path` (which the errors name).
ConfigSettings ParseConfigText(std::string_view text, const std::string& path);

}  // namespace tamrix_cli
