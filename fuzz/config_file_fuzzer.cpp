// The tool's configuration file reader, given the input as the file's text. It must either take
// settings the tool can use (a COM port 1-32 or a non-empty device, and a rate of 19200 or 115200
// when there is one) or refuse the text with its own error naming the file; any other exception,
// a crash or a stack overflow in the TOML parser stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config_file.h"

namespace {

constexpr const char* kPath = "/fuzz/config.toml";

[[noreturn]] void Contradiction(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "contradiction: %s %s\n", what, detail.c_str());
  std::abort();
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const tamrix_cli::ConfigSettings settings = tamrix_cli::ParseConfigText(text, kPath);
    if (settings.port.has_value() == settings.device.has_value()) {
      Contradiction("not exactly one of port and device");
    }
    if (settings.port && (*settings.port < 1 || *settings.port > 32)) {
      Contradiction("a COM port outside 1-32:", std::to_string(*settings.port));
    }
    if (settings.device && settings.device->empty()) Contradiction("an empty device");
    if (settings.baud && *settings.baud != 19200 && *settings.baud != 115200) {
      Contradiction("a rate the port does not open at:", std::to_string(*settings.baud));
    }
  } catch (const tamrix_cli::ConfigFileError& problem) {
    const std::string_view message = problem.what();
    if (!StartsWith(message, std::string(kPath) + ": ") &&
        !StartsWith(message, std::string("cannot read ") + kPath + ": ")) {
      Contradiction("an error that does not name the file:", std::string(message));
    }
  }
  return 0;
}
