// bench-memory: the resident memory of a process that has loaded the libraries as a front end
// loads them (dlopen from the library directory beside this program: libcommtamrix.so,
// libtamrix.so, and libtamrixcom.so when it has been built), and how it grows over a long run of
// parameter-set round trips against the simulated drive, m7q-sim, a separate process beside this
// program, so that what the drive keeps (its frame log) does not count here.
//
// The program only reports; it exits 1 only when it cannot set up.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>


namespace {

constexpr int32_t kComPort = 9;

// Resident set size of this process, in KiB.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

std::string ProgramDirectory() {
  char path[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string text = n > 0 ? std::string(path, size_t(n)) : std::string("./x");
  return text.substr(0, text.rfind('/'));
}

std::string LibraryDirectory() {
  const std::string bin = ProgramDirectory();
  return bin.substr(0, bin.rfind('/')) + "/lib";
}

// m7q-sim started for the run; it prints its pseudo-terminal's path first and serves until
// SIGTERM.
class SimulatorProcess {
 public:
  ~SimulatorProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  bool Start(const std::string& program, std::string& device) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* const args[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    out_ = pipeFds[0];
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    char c = 0;
    pollfd pfd{out_, POLLIN, 0};
    while (poll(&pfd, 1, 5000) > 0 && read(out_, &c, 1) == 1 && c != '\n') device.push_back(c);
    return c == '\n' && !device.empty();
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// The parameter library's exports the run uses, bound by name as a front end binds them.
struct Tamrix {
  int32_t (*UsePort)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t*);
  int32_t (*ClosePort)();
  int32_t (*SetNode)(int32_t);
  int32_t (*GetString)(const char*, char*, char*);
  int32_t (*GetOnline)(const char*, double*);
  int32_t (*ReadSet)();
  int32_t (*WriteSet)();
  int32_t (*WriteFile)(const char*);
  int32_t (*ReadFile)(const char*);

  template <typename F>
  static bool Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr) std::fprintf(stderr, "bench-memory: no %s in libtamrix\n", name);
    return function != nullptr;
  }
  bool BindAll(void* library) {
    return Bind(library, "UsePort", UsePort) && Bind(library, "ClosePort", ClosePort) &&
           Bind(library, "SetNode_Tamrix", SetNode) &&
           Bind(library, "GetStringOnline_Tamrix", GetString) &&
           Bind(library, "GetVariableOnline_Tamrix", GetOnline) &&
           Bind(library, "RDFromDriveUser_Tamrix", ReadSet) &&
           Bind(library, "WRToDriveUser_Tamrix", WriteSet) &&
           Bind(library, "WRToFileUser_Tamrix", WriteFile) &&
           Bind(library, "RDFromFileUser_Tamrix", ReadFile);
  }
};

// One round: the user set from the drive's registers and back, a live value, the set through a
// parameter file. Returns how many of the five steps failed, and the status of the last failure.
int Round(const Tamrix& t, const std::string& file, std::string& lastFailure) {
  double value = 0;
  int failed = 0;
  const auto step = [&](const char* what, int32_t status) {
    if (status == 1) return;
    ++failed;
    lastFailure = std::string(what) + " " + std::to_string(status);
  };
  step("RDFromDriveUser_Tamrix", t.ReadSet());
  step("WRToDriveUser_Tamrix", t.WriteSet());
  step("GetVariableOnline_Tamrix", t.GetOnline("Velocity", &value));
  step("WRToFileUser_Tamrix", t.WriteFile(file.c_str()));
  step("RDFromFileUser_Tamrix", t.ReadFile(file.c_str()));
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Resident memory of a process with the tamrix libraries loaded, and its growth over "
               "parameter-set round trips against a simulated drive on a pseudo-terminal."};
  int rounds = 300;
  int checkpoints = 6;
  std::string libraryDirectory = LibraryDirectory();
  app.add_option("--rounds", rounds, "Round trips (read set, write set, live value, file out and "
                                     "back in)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--checkpoints", checkpoints, "Resident-memory readings during the run")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--lib-dir", libraryDirectory, "Where the libraries are")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  SimulatorProcess simulator;
  std::string device;
  const std::string program = ProgramDirectory() + "/m7q-sim";
  if (!simulator.Start(program, device)) {
    std::fprintf(stderr, "bench-memory: cannot start %s\n", program.c_str());
    return 1;
  }
  const long base = ResidentKiB();
  std::printf("Resident memory (VmRSS), libraries from %s, drive %s\n\n",
              libraryDirectory.c_str(), device.c_str());
  std::printf("%-52s %10s %10s\n", "", "RSS", "added");
  std::printf("%-52s %7ld KiB %10s\n", "before loading", base, "");

  long previous = base;
  void* tamrixLibrary = nullptr;
  for (const char* name : {"libcommtamrix.so", "libtamrix.so", "libtamrixcom.so"}) {
    const std::string path = libraryDirectory + "/" + name;
    if (access(path.c_str(), F_OK) != 0) {
      std::printf("%-52s %10s %10s\n", (std::string(name) + ": absent, not built").c_str(), "-",
                  "-");
      continue;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle == nullptr) {
      std::printf("%-52s %10s %10s  %s\n", (std::string(name) + ": does not load").c_str(), "-",
                  "-", dlerror());
      continue;
    }
    if (std::string(name) == "libtamrix.so") tamrixLibrary = handle;
    const long now = ResidentKiB();
    std::printf("%-52s %7ld KiB %6ld KiB\n", (std::string("after loading ") + name).c_str(), now,
                now - previous);
    previous = now;
  }
  Tamrix tamrix{};
  if (tamrixLibrary == nullptr || !tamrix.BindAll(tamrixLibrary)) return 1;

  setenv(("TAMRIX_COM" + std::to_string(kComPort)).c_str(), device.c_str(), 1);
  char text[64] = {};
  if (tamrix.UsePort(kComPort, 19200, 1, 0, 0, nullptr) != 1 || tamrix.SetNode(0) != 1 ||
      tamrix.GetString("VerLW", nullptr, text) != 1) {
    std::fprintf(stderr, "bench-memory: the simulated drive does not answer on %s\n",
                 device.c_str());
    return 1;
  }
  const std::string file = "/tmp/bench-memory-" + std::to_string(getpid()) + ".txt";
  std::string lastFailure;
  int failures = Round(tamrix, file, lastFailure);  // the first round touches everything once
  const long warm = ResidentKiB();
  std::printf("%-52s %7ld KiB %6ld KiB\n", "after connecting and one round trip", warm,
              warm - previous);

  std::printf("\n%-12s %12s %14s\n", "rounds", "RSS", "since round 1");
  const int every = std::max(1, rounds / checkpoints);
  long last = warm;
  for (int done = 1; done <= rounds; ++done) {
    failures += Round(tamrix, file, lastFailure);
    if (done % every == 0 || done == rounds) {
      last = ResidentKiB();
      std::printf("%-12d %8ld KiB %10ld KiB\n", done, last, last - warm);
    }
  }
  tamrix.ClosePort();
  std::remove(file.c_str());
  std::printf("\ngrowth over %d round trips: %ld KiB (%.1f bytes a round); %d failed steps%s\n",
              rounds, last - warm, double(last - warm) * 1024 / rounds, failures,
              failures > 0 ? (" (last: " + lastFailure + ")").c_str() : "");
  return 0;
}
