// On Linux the tool starts the simulated drive, m7q-sim, on a pseudo-terminal, and opens serial
// devices by path: the library finds the device of a COM port number in TAMRIX_COM<n>.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace

const char* PortOptionHelp() {
  return "COM port number; the device is $TAMRIX_COM<n>, else /dev/ttyS<n-1>";
}

void DriveSession::OpenDevice(const std::string& path) {
  setenv(("TAMRIX_COM" + std::to_string(kMappedComPort)).c_str(), path.c_str(), 1);
  OpenSerial(kMappedComPort);
}

void DriveSession::StartSimulator() {
  int out[2];
  if (pipe(out) != 0) throw CommandError{2, "cannot start the simulated drive"};
  const std::string program = SimulatorProgram();
  simulator_ = fork();
  if (simulator_ == 0) {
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
  close(out[1]);
  simulatorDevice_ = ReadFirstLine(out[0], 5000);
  close(out[0]);
  if (simulator_ < 0 || simulatorDevice_.empty()) {
    StopSimulator();
    throw CommandError{2, "cannot start the simulated drive " + program};
  }
}

void DriveSession::StopSimulator() {
  if (simulator_ <= 0) return;
  kill(simulator_, SIGTERM);
  waitpid(simulator_, nullptr, 0);
  simulator_ = -1;
}

}  // namespace tamrix_cli
