// The tool's --sim-wire-time: the simulated drive it starts answers at the pace of a real line
// (m7q-sim --wire-time) when asked, and only then; the option makes sense with the simulated
// drive only, and anything else is a usage error that says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/text_files.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;

TEST(TamrixCliWireTime, WithoutTheSimulatedDriveItIsAUsageError) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--port 3 --sim-wire-time info", "--sim-wire-time goes with --sim"},
      {"--device /dev/null --sim-wire-time info", "--sim-wire-time goes with --sim"},
      {"--sim-wire-time info", "--sim-wire-time goes with --sim"},
      {"--sim --sim-wire-time=maybe info", "--sim-wire-time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = RunProgram("env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent " +
                                   std::string(TAMRIX_CLI_PATH) + " " + c.arguments + " 2>&1");
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// The simulator the tool starts, seen through a stand-in (TAMRIX_SIM) that notes its arguments
// and then becomes the real one.
TEST(TamrixCliWireTime, TheSimulatedDriveIsPacedOnlyWhenAsked) {
  const testing_support::ScratchDirectory files;
  const std::string noted = (files.Path() / "arguments").string();
  const std::string standIn =
      files.Write("m7q-sim", "#!/bin/sh\necho \"$@\" > '" + noted + "'\nexec '" +
                                 std::string(M7Q_SIM_PATH) + "' \"$@\"\n");
  std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
  for (const bool paced : {true, false}) {
    SCOPED_TRACE(paced ? "--sim-wire-time" : "without it");
    const Outcome run =
        RunProgram("TAMRIX_SIM='" + standIn + "' " + TAMRIX_CLI_PATH + " --sim" +
                   (paced ? " --sim-wire-time" : "") + " get KVP 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("KVP"), std::string::npos) << run.out;
    const std::string arguments = testing_support::ReadText(noted);
    EXPECT_EQ(arguments.find("--wire-time") != std::string::npos, paced) << arguments;
  }
}

}  // namespace
