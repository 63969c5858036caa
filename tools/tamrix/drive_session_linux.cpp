// On Linux the tool starts the simulated drive, m7q-sim, on a pseudo-terminal, and opens serial
// devices by path: the library finds the device of a COM port number in TAMRIX_COM<n>.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "drive_session.h"
#include "simulator_process.h"

extern char** environ;

namespace tamrix_cli {
namespace {

// The COM port number the tool maps a device path to for the library.
constexpr uint32_t kMappedComPort = 32;
constexpr int kSimulatorStartMs = 5000;

std::string ProgramDirectory() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

std::string SimulatorProgram() {
  if (const char* configured = std::getenv("TAMRIX_SIM"); configured != nullptr && *configured) {
    return configured;
  }
  return ProgramDirectory() + "/m7q-sim";
}

std::string ReadFirstLine(int fd, int timeoutMs) {
  std::string line;
  char c = 0;
  pollfd pfd{fd, POLLIN, 0};
  while (poll(&pfd, 1, timeoutMs) > 0 && read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return c == '\n' ? line : std::string();
}

// The simulated drive the tool started, for the stop signals' handler; -1 while there is none.
volatile sig_atomic_t gSimulator = -1;

// Stops a simulator and reaps it: SIGTERM, and SIGKILL if it has not ended two seconds later.
// Only async-signal-safe calls, for the stop signals' handler as much as for the session's end.
void StopAndReap(pid_t simulator) {
  constexpr int kPolls = 200;
  constexpr timespec kPoll{0, 10'000'000};
  kill(simulator, SIGTERM);
  for (int attempt = 0; attempt < kPolls; ++attempt) {
    const pid_t reaped = waitpid(simulator, nullptr, WNOHANG);
    if (reaped == simulator || (reaped < 0 && errno != EINTR)) return;
    nanosleep(&kPoll, nullptr);
  }
  kill(simulator, SIGKILL);
  while (waitpid(simulator, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// SIGTERM, SIGINT or SIGHUP while a simulator runs: it is stopped and reaped, then the tool ends
// by the signal as it would have without the handler, so whoever waits for it sees the usual
// status (128 + the signal in a shell: 130 for Ctrl-C).
void OnStopSignal(int number) {
  const int savedErrno = errno;
  const pid_t simulator = gSimulator;
  if (simulator > 0) StopAndReap(simulator);
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigaction(number, &original, nullptr);
  errno = savedErrno;
  raise(number);  // delivered as the handler returns
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A stop signal that the tool was started with ignored (nohup's SIGHUP, SIGINT in a background
// job of a script) stays ignored.
void CatchStopSignals() {
  for (const int number : kStopSignals) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
}

// The stop signals held back while the simulator is started and recorded for the handler, so
// that none finds a simulator the handler does not know of.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int number : kStopSignals) sigaddset(&stop, number);
    sigprocmask(SIG_BLOCK, &stop, &before_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  const sigset_t& Before() const { return before_; }

 private:
  sigset_t before_;
};

// The simulator's standard output: the pipe it prints its terminal's path on.
class OutputPipe {
 public:
  OutputPipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~OutputPipe() {
    CloseWriteEnd();
    if (ends_[0] >= 0) close(ends_[0]);
  }
  bool Open() const { return ends_[0] >= 0; }
  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }
  void CloseWriteEnd() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

}  // namespace

const char* PortOptionHelp() {
  return "COM port number; the device is $TAMRIX_COM<n>, else /dev/ttyS<n-1>";
}

void DriveSession::OpenDevice(const std::string& path) {
  setenv(("TAMRIX_COM" + std::to_string(kMappedComPort)).c_str(), path.c_str(), 1);
  OpenSerial(kMappedComPort);
}

// The simulator lives no longer than the tool: this object stops it, a stop signal stops it
// through the handler, and it asks the kernel itself (--parent) for SIGTERM when the tool ends in
// any other way (SIGKILL, a crash).
SimulatorProcess::SimulatorProcess(const std::optional<std::string>& eepromFile, int32_t baud,
                                   bool motor) {
  const std::string program = SimulatorProgram();
  OutputPipe out;
  if (!out.Open()) {
    throw LinkError("starting the simulated drive", "no pipe for its output");
  }
  std::vector<std::string> arguments{program, "--parent", std::to_string(getpid()), "--baud",
                                     std::to_string(baud)};
  if (eepromFile) arguments.insert(arguments.end(), {"--eeprom-file", *eepromFile});
  if (motor) arguments.push_back("--motor");
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.WriteEnd(), STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  {
    CatchStopSignals();
    const StopSignalsHeld held;
    // The simulator starts with the signal mask the tool had before the stop signals were held,
    // in a process group of its own: a Ctrl-C at the terminal, which signals the whole
    // foreground group, is the tool's to handle, and a write the tool holds it for must still
    // find the drive answering. The tool stops the simulator itself.
    posix_spawnattr_setsigmask(&attributes, &held.Before());
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (failed == 0) {
      pid_ = pid;
      gSimulator = pid;
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ <= 0) throw LinkError("starting the simulated drive", "cannot run " + program);
  out.CloseWriteEnd();
  device_ = ReadFirstLine(out.ReadEnd(), kSimulatorStartMs);
  if (device_.empty()) {
    StopAndReap(pid_);
    gSimulator = -1;
    throw LinkError("starting the simulated drive", program + " did not report its terminal");
  }
}

SimulatorProcess::~SimulatorProcess() {
  gSimulator = -1;
  StopAndReap(pid_);
}

}  // namespace tamrix_cli
