// `tamrix monitor` and `tamrix params diff` end to end against the simulated drive. The monitor:
// the table, CSV and JSON lines, the statistics, the plot, Ctrl-C. The diff: files, the drive's
// registers and its non-volatile memory, and the exit status that tells a difference. For both
// the runs that cannot succeed; after every run no simulated drive is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "integration/processes.h"
#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/sim_process.h"
#include "support/text_files.h"

namespace {

using testing_support::Lines;
using testing_support::Outcome;

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A value as a parameter file and the tool show it: six decimals, trailing zeros dropped.
std::string FormatSix(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

double Number(const std::string& text) {
  size_t used = 0;
  const double value = std::stod(text, &used);
  EXPECT_EQ(used, text.size()) << "not a number: " << text;
  return value;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The simulated drives this process has been left with: every process the tool starts that
// outlives it becomes this process's child (the test is their subreaper).
int LeftoverSimulators() {
  return static_cast<int>(testing_support::SimulatorsOf(getpid()).size());
}

class TamrixMonitor : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override {
    // A simulator the tool left would linger as this process's child for a moment at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    EXPECT_EQ(LeftoverSimulators(), 0) << "a simulated drive outlived the tool";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // Standard output alone, standard error into `errors`; `environment` before the program (e.g.
  // "env A=1 ").
  Outcome Run(const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + TAMRIX_CLI_PATH + " " + arguments + " 2>" +
                                files.Path().string() + "/stderr";
    const Outcome run = testing_support::RunProgram(command);
    errors = ReadFile(files.Path().string() + "/stderr");
    return run;
  }

  testing_support::ScratchDirectory files;
  std::string errors;
};

// The simulated drive turns its motor at about 1000 rpm and draws about 1.8 A.
bool NearVelocity(double rpm) { return rpm > 950 && rpm < 1050; }
bool NearCurrent(double amps) { return amps > 1 && amps < 3; }

TEST_F(TamrixMonitor, EachFormatPrintsOneLinePerRound) {
  struct {
    const char* arguments;
    size_t headingLines;
    std::function<void(const std::string& line, double& t)> check;
  } const cases[] = {
      {"--sim monitor VelFB ifb --count 4", 1,
       [](const std::string& line, double& t) {
         const std::vector<std::string> cells = Words(line);
         ASSERT_EQ(cells.size(), 3u) << line;
         t = Number(cells[0]);
         EXPECT_TRUE(NearVelocity(Number(cells[1]))) << line;
         EXPECT_TRUE(NearCurrent(Number(cells[2]))) << line;
       }},
      {"--sim monitor VelFB IFB --count 4 --csv", 1,
       [](const std::string& line, double& t) {
         const std::vector<std::string> cells = Fields(line, ',');
         ASSERT_EQ(cells.size(), 3u) << line;
         t = Number(cells[0]);
         EXPECT_TRUE(NearVelocity(Number(cells[1]))) << line;
         EXPECT_TRUE(NearCurrent(Number(cells[2]))) << line;
       }},
      {"monitor VelFB IFB --count 4 --json --sim", 0,
       [](const std::string& line, double& t) {
         const auto round = nlohmann::json::parse(line);
         t = round["t"].get<double>();
         EXPECT_TRUE(NearVelocity(round["VelFB"].get<double>())) << line;
         EXPECT_TRUE(NearCurrent(round["IFB"].get<double>())) << line;
       }},
      {"--sim --json monitor VelFB IFB --count 4 --stats --samples 6", 0,
       [](const std::string& line, double& t) {
         const auto round = nlohmann::json::parse(line);
         t = round["t"].get<double>();
         EXPECT_TRUE(NearVelocity(round["VelFB"]["mean"].get<double>())) << line;
         const double spread = round["VelFB"]["spread"].get<double>();
         EXPECT_GT(spread, 0) << "six samples of a noisy speed differ: " << line;
         EXPECT_LT(spread, 20) << line;
       }},
      {"--sim monitor VelFB IFB --count 4 --csv --samples 6", 1,
       [](const std::string& line, double& t) {
         const std::vector<std::string> cells = Fields(line, ',');
         ASSERT_EQ(cells.size(), 5u) << "time, then mean and spread of each: " << line;
         t = Number(cells[0]);
         EXPECT_TRUE(NearVelocity(Number(cells[1]))) << line;
         EXPECT_TRUE(NearCurrent(Number(cells[3]))) << line;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.out << errors;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), c.headingLines + 4) << run.out;
    double last = -1;
    for (size_t i = c.headingLines; i < lines.size(); ++i) {
      double t = -1;
      c.check(lines[i], t);
      EXPECT_GE(t, last) << "time stamps never go back";
      last = t;
    }
    EXPECT_NE(errors.find("simulated drive"), std::string::npos) << errors;
  }
}

TEST_F(TamrixMonitor, HeadingsNameEachVariableWithItsUnit) {
  const Outcome table = Run("--sim monitor VelFB IFB KVP --count 1");
  ASSERT_EQ(table.status, 0) << errors;
  const std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(t \(s\) +VelFB \(RPM\) +IFB \(Arms\) +KVP)")))
      << lines[0];
  const Outcome csv = Run("--sim monitor VelFB IFB --count 1 --stats --csv");
  ASSERT_EQ(csv.status, 0) << errors;
  EXPECT_EQ(Lines(csv.out).at(0),
            "t (s),VelFB mean (RPM),VelFB spread (RPM),IFB mean (Arms),IFB spread (Arms)");
}

TEST_F(TamrixMonitor, DurationEndsTheRun) {
  const auto start = std::chrono::steady_clock::now();
  const Outcome run = Run("--sim monitor VelFB --duration 0.4 --csv");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.status, 0) << errors;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  const double lastT = Number(Fields(lines.back(), ',').at(0));
  EXPECT_LE(lastT, 0.4) << "no round starts after the duration";
  EXPECT_GT(lastT, 0.2) << "rounds keep coming until then";
  EXPECT_LT(took, 5.0);
}

// The points of each polyline in an SVG plot.
std::vector<size_t> PlottedPoints(const std::string& svg) {
  std::vector<size_t> counts;
  const std::regex polyline(R"re(<polyline[^>]*points="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polyline);
       it != std::sregex_iterator(); ++it) {
    counts.push_back(Words((*it)[1].str()).size());
  }
  return counts;
}

TEST_F(TamrixMonitor, PlotHasAPanelPerVariableWithEveryRound) {
  const std::string plot = files.Path().string() + "/run.svg";
  const Outcome run = Run("--sim monitor VelFB IFB --count 7 --csv --plot " + plot);
  ASSERT_EQ(run.status, 0) << errors;
  const std::string svg = ReadFile(plot);
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u) << svg.substr(0, 80);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  EXPECT_NE(svg.find(">VelFB (RPM)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">IFB (Arms)</text>"), std::string::npos);
  EXPECT_EQ(PlottedPoints(svg), (std::vector<size_t>{7, 7}));
}

// The tool as a terminal starts it: SIGINT at its default action, its standard output into a
// file.
pid_t StartTamrix(std::vector<std::string> arguments, const std::string& output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGINT, SIG_DFL);
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  testing_support::ExecProgram(TAMRIX_CLI_PATH, std::move(arguments));
}

bool WaitForLines(const std::string& path, size_t lines) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Lines(ReadFile(path)).size() >= lines) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(TamrixMonitor, CtrlCEndsTheRunAndKeepsWhatItRecorded) {
  struct {
    const char* what;
    std::vector<std::string> arguments;
    size_t waitFor;  // lines printed before Ctrl-C
  } const cases[] = {
      {"between single readings", {"--sim", "monitor", "VelFB", "IFB", "--csv"}, 4},
      // Each reading takes minutes; Ctrl-C ends it at the next sample.
      {"inside a long statistics reading",
       {"--sim", "monitor", "VelFB", "--csv", "--samples", "100000"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of their own: a file of the case before could pass for this run's output.
    const std::string stem = files.Path().string() + "/" + std::to_string(&c - cases);
    const std::string output = stem + ".csv";
    const std::string plot = stem + ".svg";
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--plot", plot});
    const pid_t tool = StartTamrix(arguments, output);
    ASSERT_TRUE(WaitForLines(output, c.waitFor)) << ReadFile(output);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(tool, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << "ends by the interrupt, which a shell shows as 130; status " << status;
    EXPECT_LT(took, 3.0);
    const size_t rounds = Lines(ReadFile(output)).size() - 1;
    const std::vector<size_t> points = PlottedPoints(ReadFile(plot));
    ASSERT_FALSE(points.empty()) << "the plot is written on Ctrl-C too";
    for (size_t p : points) EXPECT_EQ(p, rounds) << "every printed round is plotted";
  }
}

TEST_F(TamrixMonitor, RunsThatCannotSucceedSayWhy) {
  struct {
    std::string arguments;
    int status;
    const char* message;
  } const cases[] = {
      {"--sim monitor NoSuchVariable --count 1", 2, "NoSuchVariable"},
      {"--sim monitor VelFB --count 0", 2, "count"},
      {"--sim monitor VelFB --count 1 --plot run.png", 2, "FILE.svg"},
      {"--sim --json monitor VelFB --count 1 --csv", 2, "choose one"},
      {"--sim monitor VelFB --count 1 --plot /nonexistent/dir/run.svg", 4, "cannot write"},
      {"monitor VelFB --count 1", 2, "no drive chosen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string command = "env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent " +
                                std::string(TAMRIX_CLI_PATH) + " " + c.arguments + " 2>&1";
    const Outcome run = testing_support::RunProgram(command);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

TEST_F(TamrixMonitor, ADriveThatStopsAnsweringEndsTheRunAsALinkFailure) {
  // The session opens in some tens of exchanges; the drive falls silent a few rounds later.
  testing_support::SimProcess sim({"--fault", "silence@120"});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const Outcome run = Run("--device " + sim.DevicePath() + " monitor VelFB --csv");
  EXPECT_EQ(run.status, 3) << run.out << errors;
  EXPECT_GE(Lines(run.out).size(), 2u) << "the rounds before the silence were printed";
  EXPECT_NE(errors.find("reading VelFB"), std::string::npos) << errors;
  EXPECT_NE(errors.find("No Response from drive"), std::string::npos) << errors;
}

// ---- params diff --------------------------------------------------------------------------------

class TamrixDiff : public TamrixMonitor {
 protected:
  // The tool on the one simulated drive of the test, which keeps its registers between commands.
  Outcome OnDrive(const std::string& arguments) {
    return Run("--device " + sim.DevicePath() + " " + arguments);
  }
  double Get(const std::string& name) {
    const Outcome run = OnDrive("--json get " + name);
    EXPECT_EQ(run.status, 0) << errors;
    return nlohmann::json::parse(run.out)[name]["value"].get<double>();
  }

  void TearDown() override {
    sim.Stop();
    TamrixMonitor::TearDown();
  }

  testing_support::SimProcess sim{{}};
};

TEST_F(TamrixDiff, RegistersAgainstNonVolatileMemory) {
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const Outcome same = OnDrive("params diff drive nv");
  EXPECT_EQ(same.status, 0) << same.out << errors;
  EXPECT_NE(same.out.find("agree"), std::string::npos) << same.out;

  const double storedKvp = Get("KVP");
  ASSERT_EQ(OnDrive("set KVP=0.05 BatFDis=Enable").status, 0) << errors;
  const Outcome table = OnDrive("params diff drive nv");
  EXPECT_EQ(table.status, 5) << table.out << errors;
  const std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 4u) << "heading, two variables, summary:\n" << table.out;
  EXPECT_EQ(Words(lines[0]), (std::vector<std::string>{"name", "drive", "nv", "unit"}));
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"BatFDis", "Enable", "Disable"}));
  EXPECT_EQ(Words(lines[2]), (std::vector<std::string>{"KVP", "0.05", FormatSix(storedKvp),
                                                       "Arms/rad/sec"}));

  const Outcome json = OnDrive("--json params diff nv drive");
  EXPECT_EQ(json.status, 5) << errors;
  const auto document = nlohmann::json::parse(json.out);
  ASSERT_EQ(document["differences"].size(), 2u) << json.out;
  const auto& kvp = document["differences"][1];
  EXPECT_EQ(kvp["name"], "KVP");
  EXPECT_DOUBLE_EQ(kvp["a"].get<double>(), storedKvp);
  EXPECT_DOUBLE_EQ(kvp["b"].get<double>(), 0.05);
  EXPECT_EQ(kvp["unit"], "Arms/rad/sec");
  EXPECT_EQ(document["differences"][0]["b"], "Enable");
  EXPECT_GT(document["compared"].get<int>(), 50);
}

// On logic 4 a current limit is a percentage: 3 % is shown as a number in its unit, not as the
// text of the old four-step enumeration's step 3 ("100").
TEST_F(TamrixDiff, CurrentLimitsArePercentagesOnNewLogic) {
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  ASSERT_EQ(OnDrive("set ILmtPlus=3").status, 0) << errors;
  const Outcome table = OnDrive("params diff drive nv");
  EXPECT_EQ(table.status, 5) << table.out << errors;
  const std::vector<std::string> lines = Lines(table.out);
  ASSERT_EQ(lines.size(), 3u) << "heading, one variable, summary:\n" << table.out;
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"ILmtPlus", "3", "100", "%"}));
}

TEST_F(TamrixDiff, FilesAgainstEachOtherAndTheDrive) {
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string a = files.Path().string() + "/a.txt";
  const std::string b = files.Path().string() + "/b.txt";
  ASSERT_EQ(OnDrive("params save " + a).status, 0) << errors;
  std::string text = ReadFile(a);
  const std::regex kvp(R"(\nKVP +=[^\r\n]*)");
  ASSERT_TRUE(std::regex_search(text, kvp));
  text = std::regex_replace(text, kvp, "\nKVP              = 0.064000");
  std::ofstream(b) << text;

  // Two files need no drive.
  const std::string noDrive = "env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent ";
  const Outcome files = Run("params diff " + a + " " + b, noDrive);
  EXPECT_EQ(files.status, 5) << files.out << errors;
  const std::vector<std::string> lines = Lines(files.out);
  ASSERT_EQ(lines.size(), 3u) << files.out;
  EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"KVP", "0.032", "0.064", "Arms/rad/sec"}));
  EXPECT_EQ(Run("params diff " + a + " " + a, noDrive).status, 0) << errors;
  EXPECT_EQ(OnDrive("params diff " + a + " drive").status, 0) << errors;
  EXPECT_EQ(OnDrive("params diff drive " + b).status, 5) << errors;
}

TEST_F(TamrixDiff, DiffsThatCannotBeMadeSayWhy) {
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  testing_support::SimProcess silent({"--fault", "silence@150"});
  ASSERT_FALSE(silent.DevicePath().empty()) << "m7q-sim did not start";
  const std::string noDrive = "env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent " +
                              std::string(TAMRIX_CLI_PATH) + " ";
  struct {
    std::string command;
    int status;
    const char* message;
  } const cases[] = {
      {noDrive + "params diff drive nv", 2, "no drive chosen"},
      {noDrive + "params diff /nonexistent/a.txt /nonexistent/b.txt", 4, "Can't open file"},
      {noDrive + "params diff drive", 2, "B"},
      {noDrive + "--device " + silent.DevicePath() + " params diff drive nv", 3,
       "No Response from drive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome run = testing_support::RunProgram(c.command + " 2>&1");
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("differ"), std::string::npos) << "no table: " << run.out;
  }
}

}  // namespace
