// The tamrix tool's logic update when it is interrupted, and a drive that an interrupted update
// left in programming mode: the tool as a real process against m7q-sim on its pseudo-terminal,
// interrupted with real signals.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/scratch_directory.h"
#include "support/sim_process.h"

namespace {

using testing_support::Outcome;
using SteadyClock = std::chrono::steady_clock;

Outcome Tamrix(const std::string& arguments) {
  return testing_support::RunProgram(std::string(TAMRIX_CLI_PATH) + " " + arguments + " 2>&1");
}

// The tool started without a shell, with the signals a terminal leaves it, in a process group of
// its own as a shell's job is, and what it writes to standard output and standard error gathered
// on one pipe as it comes.
class RunningTool {
 public:
  explicit RunningTool(std::vector<std::string> arguments) {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (const int number : {SIGTERM, SIGINT, SIGHUP}) signal(number, SIG_DFL);
      setpgid(0, 0);
      dup2(ends[1], STDOUT_FILENO);
      dup2(ends[1], STDERR_FILENO);
      close(ends[0]);
      close(ends[1]);
      testing_support::ExecProgram(TAMRIX_CLI_PATH, std::move(arguments));
    }
    close(ends[1]);
    out_ = ends[0];
  }
  ~RunningTool() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  // Whether `text` has come (after `from` in what was gathered) within `seconds`.
  bool WaitFor(const std::string& text, size_t from = 0, int seconds = 20) {
    const auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
    while (text_.find(text, from) == std::string::npos) {
      if (SteadyClock::now() >= deadline || !ReadSome(100)) {
        return text_.find(text, from) != std::string::npos;
      }
    }
    return true;
  }
  void Signal(int number) const { kill(pid_, number); }
  // To the whole job, as a terminal sends its Ctrl-C.
  void SignalJob(int number) const { kill(-pid_, number); }
  // Reads to the end and reaps the tool; its wait status.
  int Finish() {
    while (ReadSome(30000)) {
    }
    int status = -1;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  const std::string& Text() const { return text_; }

 private:
  // False at the end of the output; true when something came or the wait passed.
  bool ReadSome(int timeoutMs) {
    pollfd pfd{out_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

constexpr const char* kWarning =
    "the logic update must not be interrupted; press Ctrl-C again to abort anyway";
// A line of the update's progress well inside the image (a log shows tenths).
constexpr const char* kWellUnderWay = "programming the drive's logic: 20%";

class UpdateInterruption : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sim_.DevicePath().empty()) << "m7q-sim did not start";
    isc_ = files_.Write("logic.isc",
                        testing_support::IscFile(testing_support::PatternImage(
                                                     testing_support::kIscImage, 11))
                            .Text());
  }
  std::vector<std::string> UpdateCommand() const {
    return {"--device", sim_.DevicePath(), "update", "--yes", isc_};
  }
  std::string Device() const { return "--device " + sim_.DevicePath() + " "; }

  testing_support::ScratchDirectory files_;
  testing_support::SimProcess sim_{{}};
  std::string isc_;
};

// Ctrl-C at a terminal goes to the tool's whole job: the simulated drive the tool started must
// not end with it either.
TEST_F(UpdateInterruption, OneInterruptionOnlyWarnsAndTheUpdateCompletes) {
  RunningTool tool({"--sim", "update", "--yes", isc_});
  ASSERT_TRUE(tool.WaitFor(kWellUnderWay)) << tool.Text();
  tool.SignalJob(SIGINT);
  const int status = tool.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << tool.Text();
  EXPECT_NE(tool.Text().find(kWarning), std::string::npos) << tool.Text();
  EXPECT_NE(tool.Text().find("programming the drive's logic: done after"), std::string::npos);
  EXPECT_NE(tool.Text().find("programmed the drive's logic from"), std::string::npos);
}

// The second interruption stops the update after a block; the drive is left in programming
// mode, and the next update finds it there, ends that session and programs the logic, without
// the drive being switched off and on.
TEST_F(UpdateInterruption, TwoInterruptionsStopItAndTheNextUpdateRecovers) {
  RunningTool tool(UpdateCommand());
  ASSERT_TRUE(tool.WaitFor(kWellUnderWay)) << tool.Text();
  tool.Signal(SIGINT);
  ASSERT_TRUE(tool.WaitFor(kWarning)) << tool.Text();
  tool.Signal(SIGINT);
  const int status = tool.Finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
      << "ends by the signal, as an interrupted tool does; status " << status;
  const std::string& said = tool.Text();
  EXPECT_NE(said.find("the logic update was stopped after block "), std::string::npos) << said;
  EXPECT_NE(said.find("still in programming mode"), std::string::npos) << said;
  EXPECT_NE(said.find("run `tamrix update " + isc_ + "` again"), std::string::npos) << said;

  for (const char* baud : {"19200", "115200"}) {
    const Outcome stuck = Tamrix(Device() + "--baud " + baud + " get KVP");
    EXPECT_EQ(stuck.status, 3) << "a drive in programming mode answers no frame at " << baud
                               << "\n" << stuck.out;
  }

  // Ending that session is held as the update is: one interruption there only warns.
  RunningTool again(UpdateCommand());
  const std::string found = "still in programming mode from a logic update that did not finish";
  ASSERT_TRUE(again.WaitFor("filling the rest of its image")) << again.Text();
  again.Signal(SIGINT);
  const int againStatus = again.Finish();
  ASSERT_TRUE(WIFEXITED(againStatus) && WEXITSTATUS(againStatus) == 0)
      << againStatus << "\n" << again.Text();
  EXPECT_NE(again.Text().find(found), std::string::npos) << again.Text();
  const size_t warned = again.Text().find(kWarning);
  EXPECT_LT(warned, again.Text().find("the drive has left programming mode")) << again.Text();
  const Outcome verify = Tamrix(Device() + "update --verify " + isc_);
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(Tamrix(Device() + "get KVP").status, 0) << "frames at 19200 baud again";
}

// A killed update leaves the drive inside a block. Verifying only says what to do; the next
// update ends the session all the same.
TEST_F(UpdateInterruption, AKilledUpdateLeavesADriveTheNextUpdateRecovers) {
  RunningTool tool(UpdateCommand());
  ASSERT_TRUE(tool.WaitFor(kWellUnderWay)) << tool.Text();
  tool.Signal(SIGKILL);  // nothing can hold this one: the drive is left in the middle of a block
  tool.Finish();
  const Outcome verify = Tamrix(Device() + "update --verify " + isc_);
  EXPECT_EQ(verify.status, 3) << verify.out;
  EXPECT_NE(verify.out.find("still in programming mode"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("run `tamrix update " + isc_ + "`"), std::string::npos) << verify.out;
  const Outcome again = Tamrix(Device() + "update --yes " + isc_);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_NE(again.out.find("the drive has left programming mode"), std::string::npos) << again.out;
}

// What a logic update that cannot succeed says, and its exit status: a verify that meets other
// logic, a drive that does not take a block, a file that never reaches the drive, and a drive
// that answers nothing at all, in any mode, which is left to a power cycle.
TEST(UpdateOutcome, EachFailureSaysWhatStateTheDriveIsIn) {
  testing_support::ScratchDirectory files;
  testing_support::IscFile good(
      testing_support::PatternImage(testing_support::kIscImage, 12));
  const std::string isc = files.Write("logic.isc", good.Text());
  testing_support::IscFile damaged = good;
  damaged.dataCrc = good.RightDataCrc() ^ 1;
  const std::string broken = files.Write("broken.isc", damaged.Text());
  struct {
    std::vector<std::string> drive;  // m7q-sim's options
    std::string arguments;
    int status;
    std::string says;
  } const cases[] = {
      // The simulated drive's logic memory starts erased.
      {{}, "update --verify " + isc, 5,
       "the drive's logic differs from " + isc + " in block 1 of 512"},
      {{"--isp-fault", "reject-block:3"}, "update --yes " + isc, 4,
       "the drive answers again, but its logic memory holds only part of " + isc},
      {{}, "update --yes " + broken, 4,
       "none of the logic was sent to the drive: its logic is as it was"},
      {{"--fault", "silence"}, "update --yes " + isc, 3,
       "the drive answers neither at 19200 baud nor on its logic-programming channel at 115200 "
       "baud. If a logic update was interrupted, switch the drive off and on again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    testing_support::SimProcess sim(c.drive);
    ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
    const Outcome run = Tamrix("--device " + sim.DevicePath() + " " + c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

}  // namespace
