// The frames each verb of the tamrix tool sends to the drive, counted from its -v trace, against
// the fewest the drive's protocol and the library's rules allow (bench/frame_minimum.md, carried
// as code by bench/drive_rules.cpp): a verb that starts reading what it does not need shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "bench/drive_rules.h"
#include "integration/program_run.h"
#include "support/logic_files.h"

namespace {

// The frames `tamrix --sim -v ARGUMENTS` sent, and its exit status.
struct Traced {
  int status;
  size_t sent;
};

Traced SentFrames(const std::string& arguments) {
  const testing_support::Outcome run = testing_support::RunProgram(
      std::string(TAMRIX_CLI_PATH) + " --sim -v " + arguments + " 2>&1 >/dev/null");
  std::istringstream lines(run.out);
  size_t sent = 0;
  for (std::string line; std::getline(lines, line);) {
    unsigned seconds = 0, milliseconds = 0;
    char direction = 0;
    if (std::sscanf(line.c_str(), "%u.%u %c", &seconds, &milliseconds, &direction) == 3) {
      sent += direction == '>';
    }
  }
  return {run.status, sent};
}

TEST(TamrixCliFrames, EachVerbSendsTheFewestFramesItsRulesAllow) {
  const testing_support::ScratchDirectory files;
  bench::ProtocolRules rules{bench::DriveFacts{}};
  struct {
    std::string arguments;
    bench::Cost derived;
  } const cases[] = {
      {"info", rules.Info()},
      {"list", rules.List()},
      {"params save " + (files.Path() / "user.txt").string(), rules.ParamsSave()},
      {"motor show", rules.MotorShow()},
      {"motor save " + (files.Path() / "motor.mdb").string(), rules.ReadMotorDatabase()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Traced traced = SentFrames(c.arguments);
    ASSERT_EQ(traced.status, 0);
    EXPECT_EQ(traced.sent, c.derived.exchanges);
  }
}

}  // namespace
