// The tool interrupted while it loads a parameter file into the drive's NV: the simulated drive
// keeps its EEPROM in a file and signals the tool at a chosen exchange (m7q-sim --signal-at),
// so that each run is interrupted at the same point whatever the machine's load. Afterwards the
// simulator is started again on the same file, as a power cycle, and the drive's registers, which
// it fills from its NV at power-up, are saved to a parameter file and held against the drive's
// set before the load and after a complete one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_directory.h"
#include "support/text_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Each run spins in the tool's EEPROM reads, so only a few go at once.
constexpr unsigned kParallelRuns = 4;
constexpr auto kRunLimit = std::chrono::seconds(30);

// A program started without a shell (safe beside other threads: no code runs between the fork and
// the new program), its standard output into `out` and its standard error into `err` (paths;
// empty: /dev/null).
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& out,
            const std::string& err, int outFd = -1, bool ownGroup = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
                                     out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.empty() ? "/dev/null" : err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The tool gets the signals a terminal leaves it, whatever the test runner blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownGroup) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  std::vector<char*> argv;
  std::vector<std::string> copy = arguments;
  for (auto& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// The wait status of a program, which is killed after kRunLimit (the status then says so).
int Wait(pid_t pid) {
  const auto deadline = SteadyClock::now() + kRunLimit;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0) return -1;
    if (SteadyClock::now() > deadline) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string Slurp(const fs::path& path) { return testing_support::ReadText(path.string()); }

// m7q-sim on its pseudo-terminal, its EEPROM in `eeprom`; stopped with SIGTERM when it goes.
class Simulator {
 public:
  Simulator(const fs::path& eeprom, std::vector<std::string> extra, const std::string& err = "") {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> arguments{M7Q_SIM_PATH, "--eeprom-file", eeprom.string(),
                                       // Ready at the first poll: the same exchanges every run.
                                       "--eeprom-busy-ms", "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    pid_ = Spawn(arguments, "", err, out[1]);
    close(out[1]);
    char c = 0;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') device_.push_back(c);
    close(out[0]);
  }
  ~Simulator() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    Wait(pid_);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  const std::string& Device() const { return device_; }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

// The tool against the drive on `device`; its wait status.
int RunTamrix(const std::string& device, std::vector<std::string> arguments,
              const std::string& err = "", const fs::path& pidFile = {}) {
  std::vector<std::string> all{TAMRIX_CLI_PATH, "--device", device};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const pid_t pid = Spawn(all, "", err);
  if (pid > 0 && !pidFile.empty()) {
    // Whole or not at all: the simulator may read it at any moment.
    const fs::path partial = pidFile.string() + ".new";
    std::ofstream(partial) << pid << "\n";
    fs::rename(partial, pidFile);
  }
  return pid > 0 ? Wait(pid) : -1;
}

// A parameter file's variables: name -> the value as written.
using Values = std::map<std::string, std::string>;
Values ReadValues(const fs::path& path) {
  Values values;
  std::istringstream lines(Slurp(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, equals, value;
    if (words >> name >> equals >> value && equals == "=") values[name] = value;
  }
  return values;
}

// The names of a list "(A, B, C)" that follows `after` in the report; empty when there is none.
std::vector<std::string> Listed(const std::string& report, const std::string& after) {
  std::vector<std::string> names;
  const size_t at = report.find(after + " (");
  if (at == std::string::npos) return names;
  const size_t begin = at + after.size() + 2;
  std::istringstream list(report.substr(begin, report.find(')', begin) - begin));
  for (std::string name; std::getline(list, name, ',');) {
    names.push_back(name.substr(name.find_first_not_of(' ')));
  }
  return names;
}

class ToolInterruptionTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeScratchDirectory("tamrix-interruption");
    // The drive as it comes: its user set saved from NV, and four values edited.
    {
      Simulator drive(Path("old.eeprom"), {});
      ASSERT_FALSE(drive.Device().empty());
      ASSERT_EQ(RunTamrix(drive.Device(), {"params", "save", "--nv", Path("before.txt")}), 0);
    }
    std::string text = Slurp(Path("before.txt"));
    for (const auto& [name, value] : {std::pair{"KVP", "0.040000"}, {"KVI", "5.500000"},
                                      {"GearIn", "4000.000000"}, {"ARF0", "300.000000"}}) {
      const size_t line = text.find(std::string("\n") + name + " ");
      ASSERT_NE(line, std::string::npos) << name;
      const size_t value_at = text.find("= ", line) + 2;
      text.replace(value_at, text.find(' ', value_at) - value_at, value);
    }
    std::ofstream(Path("edited.txt"), std::ios::binary) << text;
    old_ = AfterPowerCycle(Path("old.eeprom"), "old.txt");
    // A load that nothing interrupts: the new set, and its frames numbered.
    fs::copy_file(Path("old.eeprom"), Path("new.eeprom"));
    {
      Simulator drive(Path("new.eeprom"), {"--verbose"}, Path("frames.txt"));
      ASSERT_EQ(RunTamrix(drive.Device(), LoadHere()), 0);
    }
    new_ = AfterPowerCycle(Path("new.eeprom"), "new.txt");
    std::istringstream frames(Slurp(Path("frames.txt")));
    for (std::string line; std::getline(frames, line);) frames_.push_back(line);
    ASSERT_GT(frames_.size(), 1000u);
    ASSERT_EQ(old_.size(), new_.size());
    size_t changed = 0;
    for (const auto& [name, value] : old_) changed += new_.at(name) != value ? 1 : 0;
    ASSERT_EQ(changed, 4u) << "the four edited values, and only they";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::vector<std::string> Load(const std::string& file = "edited.txt") {
    return {"params", "load", "--nv", "--yes", file};
  }
  std::vector<std::string> LoadHere() const { return Load(Path("edited.txt")); }

  // The drive started again on its EEPROM: its registers as a parameter file.
  Values AfterPowerCycle(const fs::path& eeprom, const std::string& name) const {
    Simulator drive(eeprom, {});
    EXPECT_FALSE(drive.Device().empty());
    EXPECT_EQ(RunTamrix(drive.Device(), {"params", "save", Path(name)}), 0);
    return ReadValues(Path(name));
  }

  // The variables whose value is neither the old nor the new one.
  std::vector<std::string> Neither(const Values& values) const {
    std::vector<std::string> names;
    for (const auto& [name, old] : old_) {
      const auto it = values.find(name);
      if (it == values.end() || (it->second != old && it->second != new_.at(name))) {
        names.push_back(name + " = " + (it == values.end() ? "(missing)" : it->second));
      }
    }
    return names;
  }

  // One load interrupted by `signals` (SIGNAL at exchange, each): the tool's wait status, its
  // standard error, and the drive's set after a power cycle.
  struct Run {
    int status = -1;
    std::string err;
    Values after;
  };
  Run Interrupted(const std::string& tag, const std::vector<std::pair<std::string, uint32_t>>& at,
                  std::vector<std::string> command = {}) {
    const fs::path eeprom = Path(tag + ".eeprom");
    fs::copy_file(Path("old.eeprom"), eeprom);
    Run run;
    std::vector<std::string> extra;
    for (const auto& [signal, exchange] : at) {
      extra.insert(extra.end(), {"--signal-at", std::to_string(exchange) + ":" + signal + ":" +
                                                    Path(tag + ".pid")});
    }
    {
      Simulator drive(eeprom, extra);
      run.status = RunTamrix(drive.Device(), command.empty() ? LoadHere() : command,
                             Path(tag + ".err"), Path(tag + ".pid"));
    }
    run.err = Slurp(Path(tag + ".err"));
    run.after = AfterPowerCycle(eeprom, tag + ".txt");
    return run;
  }

  // Runs `one` for each item, a few at a time.
  template <typename Item, typename One>
  static void InParallel(const std::vector<Item>& items, One one) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kParallelRuns; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < items.size(); i = next++) one(items[i]);
      });
    }
    for (auto& worker : workers) worker.join();
  }

  // The exchange at which the drive handled the frame of line `text` of the complete load's log.
  // Frames the log reports as "#k write reg R data 0xDD -> ...".
  std::optional<uint32_t> ExchangeOf(const std::string& text, uint32_t after = 0) const {
    for (const std::string& line : frames_) {
      if (line.empty() || line[0] != '#' || line.find(text) == std::string::npos) continue;
      const auto exchange = static_cast<uint32_t>(std::stoul(line.substr(1)));
      if (exchange > after) return exchange;
    }
    return std::nullopt;
  }

  fs::path dir_;
  Values old_, new_;
  std::vector<std::string> frames_;  // the complete load, as --verbose reports it
};

// SIGINT at every tenth exchange of the load: a run stopped in the write says what it wrote and
// exits 130 (before the write and after it the tool ends by the signal as ever), and after a power
// cycle every variable has its old value or its new one, the written ones the new, the others
// the old. SIGKILL at every tenth exchange: at most the variable being written is neither.
// The exchanges are dealt out over shards, each a test of its own, so that the runs spread over
// the machine as other tests do: shard s takes every tenth exchange 10 (s + 1), 10 (s + 1 + S), ...
constexpr uint32_t kTenthShards = 8;
class EveryTenthExchange : public ToolInterruptionTest,
                           public testing::WithParamInterface<uint32_t> {};

TEST_P(EveryTenthExchange, LeavesEachVariableOldOrNew) {
  struct Case {
    std::string signal;
    uint32_t exchange;
  };
  std::vector<Case> cases;
  for (uint32_t k = 10 * (GetParam() + 1); k <= frames_.size(); k += 10 * kTenthShards) {
    cases.push_back({"INT", k});
    cases.push_back({"KILL", k});
  }
  std::mutex lock;
  size_t reported = 0;
  InParallel(cases, [&](const Case& c) {
    const std::string tag = c.signal + std::to_string(c.exchange);
    const Run run = Interrupted(tag, {{c.signal, c.exchange}});
    const std::vector<std::string> neither = Neither(run.after);
    const std::lock_guard<std::mutex> held(lock);
    SCOPED_TRACE(testing::Message() << "SIG" << c.signal << " at exchange " << c.exchange << "\n"
                                    << run.err);
    if (c.signal == "KILL") {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
      EXPECT_LE(neither.size(), 1u) << testing::PrintToString(neither);
      return;
    }
    EXPECT_TRUE(neither.empty()) << testing::PrintToString(neither);
    const bool held130 = WIFEXITED(run.status) && WEXITSTATUS(run.status) == 130;
    EXPECT_TRUE(held130 || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT))
        << "status " << run.status;
    if (!held130) return;
    ++reported;
    EXPECT_NE(run.err.find("interrupted while writing the user set"), std::string::npos);
    for (const std::string& name : Listed(run.err, "variables written")) {
      if (old_.count(name) != 0) {
        EXPECT_EQ(run.after.at(name), new_.at(name)) << name << " reported written";
      }
    }
    for (const std::string& name : Listed(run.err, "not written, each keeps its old value")) {
      if (old_.count(name) != 0) {
        EXPECT_EQ(run.after.at(name), old_.at(name)) << name << " reported not written";
      }
    }
  });
  EXPECT_GT(reported, cases.size() / 8) << "much of the load is the held write";
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryTenthExchange, testing::Range(uint32_t{0}, kTenthShards));

// SIGTERM and SIGHUP are held as Ctrl-C is, and the factory defaults, written into NV as a set
// too, stop between two variables as a loaded file does.
TEST_F(ToolInterruptionTest, EveryStopSignalIsHeldByEveryNvWrite) {
  const uint32_t middle = static_cast<uint32_t>(frames_.size() / 2);
  struct Case {
    std::string signal;
    std::vector<std::string> command;  // empty: the file's load
    const char* what;
  } const cases[] = {
      {"TERM", {}, "writing the user set to the drive's non-volatile memory"},
      {"HUP", {}, "writing the user set to the drive's non-volatile memory"},
      {"INT", {"--yes", "defaults"}, "loading the user defaults into the drive's non-volatile memory"},
  };
  for (const Case& c : cases) {
    const Run run = Interrupted(c.signal + "-middle", {{c.signal, middle}}, c.command);
    SCOPED_TRACE(testing::Message() << "SIG" << c.signal << "\n" << run.err);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 130) << run.status;
    EXPECT_NE(run.err.find(std::string("interrupted while ") + c.what + ": "), std::string::npos);
    EXPECT_FALSE(Listed(run.err, "variables written").empty());
    EXPECT_FALSE(Listed(run.err, "not written, each keeps its old value").empty());
    if (c.command.empty()) {
      EXPECT_TRUE(Neither(run.after).empty()) << testing::PrintToString(Neither(run.after));
    }
  }
}

// A second Ctrl-C one exchange after the first, at each exchange around the words of GearIn (two
// bytes, two EEPROM words): the tool warns, stops at the next word that ends a value, says so,
// and no value is left half written.
TEST_F(ToolInterruptionTest, ASecondCtrlCStopsAtAWordThatEndsAValue) {
  // GearIn's words name registers 80 and 81 (0xA1 and 0xA3 in the word's register half).
  const std::optional<uint32_t> low = ExchangeOf("write reg 18 data 0xA1");
  ASSERT_TRUE(low.has_value());
  const std::optional<uint32_t> high = ExchangeOf("write reg 18 data 0xA3", *low);
  ASSERT_TRUE(high.has_value());
  std::vector<uint32_t> exchanges;
  for (uint32_t k = *low - 8; k <= *high + 8; ++k) exchanges.push_back(k);
  std::mutex lock;
  size_t second = 0;
  size_t gearInWhole = 0;
  InParallel(exchanges, [&](uint32_t k) {
    const Run run = Interrupted("twice" + std::to_string(k), {{"INT", k}, {"INT", k + 1}});
    const std::vector<std::string> neither = Neither(run.after);
    const std::lock_guard<std::mutex> held(lock);
    SCOPED_TRACE(testing::Message() << "SIGINT at exchanges " << k << " and " << k + 1 << "\n"
                                    << run.err);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 130) << run.status;
    EXPECT_NE(run.err.find("press Ctrl-C again within 2 s"), std::string::npos);
    // The first request alone stops a write that reaches the end of a variable before the
    // second request comes.
    if (run.err.find("stopping at the next word that ends a value") != std::string::npos) {
      ++second;
    }
    EXPECT_TRUE(neither.empty()) << testing::PrintToString(neither);
    if (run.err.find("GearIn written whole (its check not waited for)") != std::string::npos) {
      ++gearInWhole;
      EXPECT_EQ(run.after.at("GearIn"), new_.at("GearIn"));
    }
  });
  EXPECT_GT(second, exchanges.size() / 2) << "most runs met the second request";
  EXPECT_GT(gearInWhole, 0u) << "a stop requested between GearIn's two words waits for the second";
}

// --signal-at that the simulator cannot carry out is refused before it serves anything.
TEST(SimulatorSignalAt, WhatCannotBeReadIsRefused) {
  const fs::path err = fs::temp_directory_path() / testing_support::ScratchName("signal-at");
  for (const std::string text : {"0:INT:/tmp/p", "3:STOP:/tmp/p", "3:INT:", "x:INT:/tmp/p",
                                 "3:INT", "99999999999:INT:/tmp/p"}) {
    SCOPED_TRACE(text);
    const pid_t sim = Spawn({M7Q_SIM_PATH, "--signal-at", text}, "", err.string());
    const int status = Wait(sim);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(Slurp(err).find("--signal-at"), std::string::npos) << Slurp(err);
  }
  const pid_t sim = Spawn({M7Q_SIM_PATH, "--ringlink", "0", "--signal-at", "3:INT:/tmp/p"}, "",
                          err.string());
  const int status = Wait(sim);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  fs::remove(err);
}

// Ctrl-C at a terminal signals the whole foreground process group: with --sim the simulated drive
// the tool started must go on answering, so that the write the tool holds the signal for ends at
// a variable, and it must still end with the tool.
TEST_F(ToolInterruptionTest, ACtrlCToTheWholeGroupIsTheTools) {
  fs::copy_file(Path("old.eeprom"), Path("group.eeprom"));
  const std::string err = Path("group.err");
  const pid_t tool = Spawn({TAMRIX_CLI_PATH, "--sim", "--sim-eeprom", Path("group.eeprom"), "params",
                            "load", "--nv", "--yes", Path("edited.txt")},
                           "", err, -1, true);
  ASSERT_GT(tool, 0);
  // The load takes over a second; the signal comes well inside it.
  const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
  while (Slurp(err).find("writing the user set") == std::string::npos &&
         SteadyClock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(-tool, SIGINT), 0);
  const int status = Wait(tool);
  const std::string report = Slurp(err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << "\n" << report;
  EXPECT_NE(report.find("variables written ("), std::string::npos) << report;
  EXPECT_EQ(report.find("Output error"), std::string::npos) << report;
  EXPECT_EQ(kill(-tool, 0), -1) << "nothing of the group is left";
  EXPECT_TRUE(Neither(AfterPowerCycle(Path("group.eeprom"), "group.txt")).empty());
}

}  // namespace
