// On Linux the tool starts the simulated drive, m7q-sim, on a pseudo-terminal, and opens serial
// devices by path: the library finds the device of a COM port number in TAMRIX_COM<n>.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <string>

#include <tamrix.h>

#include "drive_session.h"

namespace tamrix_cli {
namespace {

// The COM port number the tool maps a device path to for the library.
constexpr uint32_t kMappedComPort = 32;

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
// status (128 + the signal in a shell).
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

// A stop signal that the tool was started with ignored (nohup's SIGHUP, SIGINT in a background
// job of a script) stays ignored.
void CatchStopSignals() {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
}

}  // namespace

const char* PortOptionHelp() {
  return "COM port number; the device is $TAMRIX_COM<n>, else /dev/ttyS<n-1>";
}

void DriveSession::OpenDevice(const std::string& path) {
  setenv(("TAMRIX_COM" + std::to_string(kMappedComPort)).c_str(), path.c_str(), 1);
  OpenSerial(kMappedComPort);
}

// The simulator lives no longer than the tool: a stop signal stops it through the handler, and the
// kernel sends it SIGTERM when the tool ends in any other way (SIGKILL, a crash). The latter is set
// in the child between fork and exec, which is why this is fork and exec rather than posix_spawn,
// which has no such step. The kernel's signal follows the thread that forked, the main thread.
void DriveSession::StartSimulator() {
  int out[2];
  if (pipe(out) != 0) {
    throw CommandError{TAMRIX_ERR_NO_SUCH_PORT, "cannot start the simulated drive"};
  }
  const std::string program = SimulatorProgram();
  CatchStopSignals();
  const pid_t tool = getpid();
  simulator_ = fork();
  if (simulator_ == 0) {
    // Had the tool ended before this, the simulator would have no one to stop it.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != tool) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (options_.simEeprom) {
      execl(program.c_str(), program.c_str(), "--eeprom-file", options_.simEeprom->c_str(),
            static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  gSimulator = simulator_;
  close(out[1]);
  simulatorDevice_ = ReadFirstLine(out[0], 5000);
  close(out[0]);
  if (simulator_ < 0 || simulatorDevice_.empty()) {
    StopSimulator();
    throw CommandError{TAMRIX_ERR_NO_SUCH_PORT, "cannot start the simulated drive " + program};
  }
}

void DriveSession::StopSimulator() {
  if (simulator_ <= 0) return;
  gSimulator = -1;
  StopAndReap(simulator_);
  simulator_ = -1;
}

}  // namespace tamrix_cli
