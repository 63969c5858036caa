#include "config_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <toml.hpp>

#include "platform/files.h"

namespace tamrix_cli {
namespace {

constexpr uint32_t kComPorts = 32;  // the COM port numbers the library opens
constexpr const char* kKinds = "port = a COM number 1-32 or a device path, baud = 19200 or 115200";

// How deep the text nests: arrays and inline tables inside each other, and the parts of a dotted
// key or table name ("a.b.c", "[a.b]"), which become tables inside tables. Strings and comments
// are passed over; a dot in a number ("1.5") counts as a part too, which costs a valid file nothing.
int Nesting(std::string_view text) {
  int deepest = 0;
  int brackets = 0;
  int dots = 0;  // since the last place a new key or value begins
  size_t i = 0;
  const auto at = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::string_view quote = text.substr(i, at(c == '"' ? "\"\"\"" : "'''") ? 3 : 1);
      const bool multiline = quote.size() == 3;
      for (i += quote.size(); i < text.size(); ++i) {
        if (c == '"' && text[i] == '\\') {
          ++i;  // the escaped character, whatever it is
        } else if (at(quote)) {
          i += quote.size();
          break;
        } else if (!multiline && text[i] == '\n') {
          break;  // the parser reports the string that does not end
        }
      }
      continue;
    }
    switch (c) {
      case '[':
      case '{':
        ++brackets;
        dots = 0;
        break;
      case ']':
      case '}':
        if (brackets > 0) --brackets;
        dots = 0;
        break;
      case '=':
      case ',':
      case '\n':
        dots = 0;
        break;
      case '.':
        ++dots;
        break;
      default:
        break;
    }
    if (brackets + dots > deepest) deepest = brackets + dots;
    ++i;
  }
  return deepest;
}

// Where the text stops being UTF-8, which every TOML file is (an overlong form, a surrogate or
// a code point beyond U+10FFFF counts as not); none when it is UTF-8 throughout. The parser is not
// given anything else: it reports a bad sequence inside a string by reading past its buffer.
std::optional<size_t> FirstNonUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
    } else {
      return i;
    }
    if (i + length > text.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return i;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    const char32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += length;
  }
  return std::nullopt;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw ConfigFileError(path + ": " + why);
}

}  // namespace

ConfigSettings ParseConfigText(std::string_view text, const std::string& path) {
  if (text.size() > kConfigFileLimit) {
    Refuse(path, "larger than " + std::to_string(kConfigFileLimit) +
                     " bytes, which no configuration file needs");
  }
  if (const std::optional<size_t> at = FirstNonUtf8(text)) {
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + *at, '\n'));
    Refuse(path, "line " + std::to_string(line) + " is not UTF-8 text, as a TOML file must be");
  }
  if (Nesting(text) > kConfigNestingLimit) {
    Refuse(path, "nested more than " + std::to_string(kConfigNestingLimit) +
                     " deep (arrays, tables or dotted keys); the tool's settings are plain (" +
                     kKinds + ")");
  }
  toml::value settings;
  try {
    std::istringstream in{std::string(text)};
    settings = toml::parse(in, path);
  } catch (const std::exception& problem) {
    throw ConfigFileError("cannot read " + path + ": " + problem.what());
  }
  ConfigSettings result;
  for (const auto& [key, value] : settings.as_table()) {
    if (key == "port" && value.is_integer()) {
      const toml::integer number = value.as_integer();
      if (number < 1 || number > kComPorts) {
        Refuse(path, "port = " + std::to_string(number) +
                         " is not a COM port number: 1-32, or a device path in quotes");
      }
      result.port = static_cast<uint32_t>(number);
    } else if (key == "port" && value.is_string() && !value.as_string().str.empty()) {
      result.device = value.as_string().str;
    } else if (key == "baud" && value.is_integer()) {
      const toml::integer rate = value.as_integer();
      if (rate != 19200 && rate != 115200) {
        Refuse(path, "baud = " + std::to_string(rate) +
                         " is not a rate of the drive's set-up port: 19200 or 115200");
      }
      result.baud = static_cast<int32_t>(rate);
    } else {
      Refuse(path, "\"" + key + "\" is not a setting the tool knows, or not of its kind (" +
                       kKinds + ")");
    }
  }
  if (!result.port && !result.device) {
    Refuse(path, "names no port (port = 3, or port = \"/dev/ttyUSB0\")");
  }
  return result;
}

std::optional<ConfigSettings> ReadConfigFile(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return std::nullopt;
  if (!std::filesystem::is_regular_file(path, error)) Refuse(path, "not a regular file");
  // Opened without waiting on whatever may have taken the file's place meanwhile.
  const platform::InputFile file = platform::OpenInputFile(path);
  if (!file) throw ConfigFileError("cannot read " + path);
  // One byte more than the limit tells a file that is too large, however large it claims to be.
  std::string text(kConfigFileLimit + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file.get()));
  if (std::ferror(file.get()) != 0) throw ConfigFileError("cannot read " + path);
  return ParseConfigText(text, path);
}

}  // namespace tamrix_cli
