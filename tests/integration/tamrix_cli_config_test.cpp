// The tool with a configuration file that it must refuse: a usage error (exit 2) that names the
// file and says why, never a crash or a setting taken as another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration/program_run.h"
#include "support/logic_files.h"

namespace {

TEST(TamrixCliConfig, AFileItCannotTakeIsAUsageErrorNamingTheFile) {
  const testing_support::ScratchDirectory files;
  const auto config = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(files.Path() / name / "tamrix");
    files.Write(name + "/tamrix/config.toml", text);
    return name;
  };
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {config("deep", "port = " + std::string(12000, '[') + "3" + std::string(12000, ']')),
       "nested more than 32 deep"},
      {config("wraps", "port = 3\nbaud = 4294986496\n"),
       "baud = 4294986496 is not a rate of the drive's set-up port: 19200 or 115200"},
      {config("negative", "port = 3\nbaud = 2147483648\n"), "baud = 2147483648 is not a rate"},
      {config("big", "port = 3\n" + std::string(70000, ' ')), "larger than 65536 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (files.Path() / c.name / "tamrix/config.toml").string();
    const testing_support::Outcome run = testing_support::RunProgram(
        "env -u TAMRIX_PORT XDG_CONFIG_HOME=" + (files.Path() / c.name).string() + " " +
        TAMRIX_CLI_PATH + " info 2>&1");
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(file + ": " + c.message), std::string::npos) << run.out;
  }
}

}  // namespace
