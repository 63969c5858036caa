// The tool's configuration file: the settings it takes, and the files and texts it refuses with a
// message that names the file and says why, without reading a large or endless file whole and
// without handing a deeply nested text to the TOML parser.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config_file.h"
#include "support/logic_files.h"
#include "support/waiting_inputs.h"

namespace {

using tamrix_cli::ConfigFileError;
using tamrix_cli::ConfigSettings;
using tamrix_cli::ParseConfigText;

constexpr const char* kPath = "/home/u/.config/tamrix/config.toml";

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The error's text for `text`, or "" when the text is taken.
std::string Refusal(const std::string& text) {
  try {
    (void)ParseConfigText(text, kPath);
  } catch (const ConfigFileError& problem) {
    return problem.what();
  }
  return "";
}

TEST(ConfigFile, TakesAPortOrADeviceAndARate) {
  const struct {
    const char* text;
    std::optional<uint32_t> port;
    std::optional<std::string> device;
    std::optional<int32_t> baud;
  } cases[] = {
      {"port = 3\n", 3, std::nullopt, std::nullopt},
      {"port = 1\nbaud = 19200\n", 1, std::nullopt, 19200},
      {"port = 32 # the highest\nbaud = 115200", 32, std::nullopt, 115200},
      {"port = \"/dev/ttyUSB0\"\n", std::nullopt, "/dev/ttyUSB0", std::nullopt},
      {"port = \"/dev/serial/by-id/r\xc3\xa9gle-\xf0\x9f\x94\xa7\"\n", std::nullopt,
       "/dev/serial/by-id/r\xc3\xa9gle-\xf0\x9f\x94\xa7", std::nullopt},
      {"# [a.b.c] in a comment\nport = 'C:\\\\x[1].{2}'\n", std::nullopt, "C:\\\\x[1].{2}",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ConfigSettings settings = ParseConfigText(c.text, kPath);
    EXPECT_EQ(settings.port, c.port);
    EXPECT_EQ(settings.device, c.device);
    EXPECT_EQ(settings.baud, c.baud);
  }
}

TEST(ConfigFile, RefusesWhatItCannotTakeNamingTheFileTheKeyAndTheValues) {
  const struct {
    std::string text;
    std::string message;  // after the file's name
  } cases[] = {
      {"baud = 4294986496\nport = 3\n", "baud = 4294986496 is not a rate"},
      {"baud = 2147483648\nport = 3\n", "baud = 2147483648 is not a rate"},
      {"port = 3\nbaud = -19200\n", "baud = -19200 is not a rate of the drive's set-up port: "
                                    "19200 or 115200"},
      {"port = 0\n", "port = 0 is not a COM port number: 1-32"},
      {"port = 33\n", "port = 33 is not a COM port number"},
      {"port = 4294967299\n", "port = 4294967299 is not a COM port number"},
      {"port = -1\n", "port = -1 is not a COM port number"},
      {"port = 3\nprot = 3\n", "\"prot\" is not a setting the tool knows"},
      {"port = \"\"\n", "\"port\" is not a setting the tool knows, or not of its kind"},
      {"port = 3.5\n", "\"port\" is not a setting"},
      {"baud = 19200\n", "names no port"},
      // A bad sequence in a multi-line string made the parser read past its buffer.
      {"port = '''\nC:\\\xb8" "d!ev'''\n", "line 2 is not UTF-8 text, as a TOML file must be"},
      {"# \x80\nport = 3\n", "line 1 is not UTF-8"},
      {"port = 3\n\n# \xc0\xaf overlong\n", "line 3 is not UTF-8"},
      {"port = \"\xed\xa0\x80\"\n", "line 1 is not UTF-8"},
      {"port = \"\xf4\x90\x80\x80\"\n", "line 1 is not UTF-8"},
      {"port = \"\xe2\x82\"\n", "line 1 is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string refusal = Refusal(c.text);
    EXPECT_EQ(refusal.rfind(std::string(kPath) + ": " + c.message, 0), 0u) << refusal;
  }
  EXPECT_EQ(Refusal("port = [\n").rfind(std::string("cannot read ") + kPath + ": ", 0), 0u);
}

// Nested arrays, inline tables, dotted keys and table names: each level is one more call of the
// parser into itself, so a file of a few kilobytes could overflow the stack.
TEST(ConfigFile, ADeeplyNestedTextIsRefusedBeforeItIsParsed) {
  const size_t deep = 12000;  // 100,000 crashed the tool; this fits the size limit
  const std::string tooDeep = "nested more than 32 deep";
  const struct {
    const char* label;
    std::string text;
    bool refused;
  } cases[] = {
      {"arrays", "port = " + Repeat("[", deep) + "3" + Repeat("]", deep) + "\n", true},
      {"arrays that never close", "port = " + Repeat("[", deep), true},
      {"inline tables", "port = " + Repeat("{a=", deep) + "3" + Repeat("}", deep) + "\n", true},
      {"a dotted key", Repeat("a.", deep) + "a = 3\n", true},
      {"a spaced dotted key", Repeat("a . ", deep) + "a = 3\n", true},
      {"a table name", "[" + Repeat("a.", deep) + "a]\n", true},
      {"arrays of tables", Repeat("[", 2) + Repeat("a.", deep) + "a]]\n", true},
      {"32 levels", "port = " + Repeat("[", 32) + Repeat("]", 32) + "\n", false},
      {"brackets in strings",
       "port = \"" + Repeat("[", deep) + "\"\nbaud = '''" + Repeat("{", deep) + "'''\n", false},
      {"brackets in a comment", "port = 3 # " + Repeat("[", deep) + "\n", false},
      {"many values, each shallow", "port = [" + Repeat("[1.5],", deep / 8) + "]\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string refusal = Refusal(c.text);
    EXPECT_EQ(refusal.find(tooDeep) != std::string::npos, c.refused) << refusal;
  }
}

class ConfigFileOnDisk : public testing::Test {
 protected:
  // The error's text for the file at path, "" when none; `found` whether there was a file.
  std::string ReadError(const std::string& path, bool* found = nullptr) {
    try {
      const bool there = tamrix_cli::ReadConfigFile(path).has_value();
      if (found != nullptr) *found = there;
    } catch (const ConfigFileError& problem) {
      return problem.what();
    }
    return "";
  }
  testing_support::ScratchDirectory files;
};

TEST_F(ConfigFileOnDisk, ALargeOrEndlessFileIsRefusedWithoutBeingReadWhole) {
  const std::string limit = ": larger than 65536 bytes";
  const std::string atLimit = files.Write(
      "at-limit.toml", "port = 3\n" + std::string(tamrix_cli::kConfigFileLimit - 9, '\n'));
  const std::string overLimit = files.Write(
      "over-limit.toml", "port = 3\n" + std::string(tamrix_cli::kConfigFileLimit - 8, '\n'));
  // 4 GiB without a byte on the disk: a reader that takes it whole runs out of memory.
  const std::string sparse = files.Zeros("sparse.toml", uintmax_t{4} << 30);
  const struct {
    std::string path;
    std::string message;  // "" when taken
  } cases[] = {{atLimit, ""}, {overLimit, overLimit + limit}, {sparse, sparse + limit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string error = ReadError(c.path);
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
    EXPECT_EQ(error.empty(), c.message.empty()) << error;
  }
  // Nothing that is not a regular file is read, or waited on for a writer.
  const testing_support::Fifo fifo((files.Path() / "fifo.toml").string());
  std::vector<std::string> others = {fifo.Path(), files.Path().string()};
  for (const std::string& device : testing_support::kDevices) others.push_back(device);
  for (const std::string& path : others) {
    SCOPED_TRACE(path);
    bool found = false;
    const std::string error = ReadError(path, &found);
    EXPECT_FALSE(found);
#ifdef _WIN32
    // Some of them have no name there that the file system knows: then they are no file at all.
    if (error.empty()) continue;
#endif
    EXPECT_EQ(error, path + ": not a regular file");
  }
  bool found = true;
  EXPECT_EQ(ReadError((files.Path() / "missing.toml").string(), &found), "");
  EXPECT_FALSE(found) << "no file is no settings, not an error";
  found = true;
  EXPECT_EQ(ReadError("", &found), "");
  EXPECT_FALSE(found);
}

}  // namespace
