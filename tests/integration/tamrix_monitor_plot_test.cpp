// `tamrix monitor` paced by --interval, and its plot when the run does not end well: a plot that
// cannot be written, a drive that stops answering, a run too long to keep every round of.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/sim_process.h"
#include "support/text_files.h"

namespace {

using testing_support::Lines;
using testing_support::Outcome;
using testing_support::ReadText;

// The time stamps of a CSV run: the first field of every line after the heading.
std::vector<double> TimeStamps(const std::string& csv) {
  std::vector<double> times;
  const std::vector<std::string> lines = Lines(csv);
  for (size_t i = 1; i < lines.size(); ++i) times.push_back(std::stod(lines[i]));
  return times;
}

class TamrixMonitorRun : public ::testing::Test {
 protected:
  // The shell's `command` with the tool's path for "tamrix": standard output alone, standard
  // error into `errors`.
  Outcome Run(const std::string& arguments, const std::string& before = "") {
    const std::string errorFile = files.Path().string() + "/stderr";
    const Outcome run = testing_support::RunProgram(before + TAMRIX_CLI_PATH + " " + arguments +
                                                    " 2>" + errorFile);
    errors = ReadText(errorFile);
    return run;
  }

  testing_support::ScratchDirectory files;
  std::string errors;
};

// --interval paces the rounds from start to start; no round starts after --duration.
TEST_F(TamrixMonitorRun, IntervalPacesTheRounds) {
  const Outcome run = Run("--sim monitor VelFB IFB --interval 0.2 --duration 1 --csv");
  ASSERT_EQ(run.status, 0) << errors;
  EXPECT_EQ(Lines(run.out).at(0), "t (s),VelFB (RPM),IFB (Arms)") << "the units in the heading";
  const std::vector<double> times = TimeStamps(run.out);
  ASSERT_GE(times.size(), 3u) << run.out;
  EXPECT_LE(times.size(), 5u) << "rounds at 0, 0.2, ... 0.8 s at most:\n" << run.out;
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 0.199) << "a round starts no sooner than its time:\n"
                                              << run.out;
  }
  EXPECT_LT(times.back(), 1.0) << run.out;
}

// A wait between rounds is no reason to keep a user who pressed Ctrl-C waiting.
TEST_F(TamrixMonitorRun, CtrlCEndsALongIntervalAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  // timeout sends SIGINT, as Ctrl-C does, after the first round; the tool ends by it (timeout
  // then reports 124).
  const Outcome run = Run("--sim monitor VelFB --interval 60 --csv", "timeout -s INT 1.5 ");
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(run.status, 124) << errors;
  EXPECT_EQ(TimeStamps(run.out).size(), 1u) << run.out;
  EXPECT_LT(took, 4.0) << "the wait for the next round ended with Ctrl-C";
}

// The number of points of each line an SVG plot draws (each point is "x,y").
std::vector<size_t> LinePoints(const std::string& svg) {
  std::vector<size_t> points;
  for (size_t at = svg.find("<polyline"); at != std::string::npos;
       at = svg.find("<polyline", at + 1)) {
    const size_t from = svg.find("points=\"", at) + 8;
    const std::string list = svg.substr(from, svg.find('"', from) - from);
    points.push_back(static_cast<size_t>(std::count(list.begin(), list.end(), ',')));
  }
  return points;
}

// A plot that cannot be written (here a full disk: no file may grow, as ulimit -f 0 makes it) is
// a failure that says why; a run that ends by Ctrl-C still ends by it, with the same message.
TEST_F(TamrixMonitorRun, APlotThatCannotBeWrittenFailsTheRun) {
  const std::string plot = files.Path().string() + "/run.svg";
  // The tool's writes to any file fail with EFBIG instead of a signal; its output goes to the pipe.
  const std::string fullDisk =
      "sh -c 'trap \"\" XFSZ; ulimit -f 0; exec \"$0\" \"$@\"' " + std::string(TAMRIX_CLI_PATH);
  struct {
    const char* what;
    std::string command;
    int status;
  } const cases[] = {
      {"a run that ends", fullDisk + " --sim monitor VelFB --count 3 --csv --plot " + plot, 4},
      {"a run ended by Ctrl-C",
       "timeout -s INT 1.5 " + fullDisk + " --sim monitor VelFB --interval 60 --csv --plot " + plot,
       124},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = testing_support::RunProgram(c.command + " 2>&1");
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find("writing the plot: cannot write " + plot + ": File too large"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(plot)) << "no part of a plot is left";
  }
}

// A drive that stops answering ends the run as a link failure, and the plot shows every round
// printed before it.
TEST_F(TamrixMonitorRun, ALinkFailurePlotsWhatWasRecorded) {
  testing_support::SimProcess sim({"--fault", "silence@120"});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string plot = files.Path().string() + "/run.svg";
  const Outcome run =
      Run("--device " + sim.DevicePath() + " monitor VelFB IFB --csv --plot " + plot);
  EXPECT_EQ(run.status, 3) << errors;
  EXPECT_NE(errors.find("No Response from drive"), std::string::npos) << errors;
  const size_t rounds = TimeStamps(run.out).size();
  ASSERT_GE(rounds, 1u) << run.out;
  EXPECT_EQ(LinePoints(ReadText(plot)), (std::vector<size_t>{rounds, rounds})) << ReadText(plot);
}

}  // namespace
