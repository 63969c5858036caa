// m7q-sim: a simulated M7Q drive on a pseudo-terminal. Prints the terminal's path on the first
// line of its output, then answers frames until it is stopped (SIGINT, SIGTERM) or a hang-up
// fault drops the line.
//
// With --ringlink PORT it serves Ringlink nodes over TCP instead, for our stand-in network library
// (sim/xql): one drive per --node, each set up by the same options and faults, on 127.0.0.1 (or the
// --listen address). The first line is then "ringlink ADDRESS:PORT", with the port actually bound
// when PORT is 0. It runs until stopped; a node that hangs up only falls silent.
//
// Exit status: 0 when stopped (or after --help), 2 for an option that cannot be read or a file the
// drive cannot be set up from, 1 when the terminal or the network cannot be served; a usage error
// found while parsing exits with its own (non-zero) status.
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "sim/memory_window.h"
#include "sim/pty_server.h"
#include "sim/ringlink_server.h"
#include "sim/serial_number.h"
#include "sim/standard_drive.h"
#include "sim/wire_time.h"

namespace {

constexpr int kCannotServe = 1;
constexpr int kBadArguments = 2;

// The command line as given: the drive's settings, and the texts still to be read.
struct CommandLine {
  sim::StandardDriveOptions drive;
  // The version bytes are read as numbers, not as uint8_t, which CLI11 would print as characters
  // in the help's defaults.
  unsigned logicVersion = drive.logicVersion;
  unsigned logicMinor = drive.logicMinor;
  unsigned logicLetter = drive.logicLetter;
  unsigned qrvGeneration = static_cast<unsigned>(drive.feedback.generation);
  std::string eepromFile;
  std::vector<std::string> faultTexts;
  std::vector<std::string> ispFaultTexts;
  std::optional<std::string> windowFile;
  std::vector<std::string> windowBytes;
  sim::QrvFiles qrvFiles;
  bool verbose = false;
  bool serveNetwork = false;
  uint16_t ringlinkPort = 0;
  std::vector<int> nodeNumbers;
  std::string listenAddress = "127.0.0.1";
  double idleSeconds =
      std::chrono::duration<double>(sim::RinglinkServer::kDefaultIdleLimit).count();
  // The process that started the simulator, for a simulator that should end with it.
  std::optional<int> parent;
  std::vector<std::string> signalAt;  // --signal-at K:SIGNAL:PIDFILE ...
  bool motor = false;                 // --motor: the loops run a motor and its load
  sim::MotorOptions motorOptions;
};

// A signal for the process whose id a file holds, sent while exchange k is handled (before its
// reply goes out): interruptions of a client at a chosen exchange, the same in every run.
struct SignalAt {
  uint32_t exchange = 0;
  int signal = 0;
  std::string pidFile;
};

std::optional<SignalAt> ParseSignalAt(const std::string& text) {
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || second + 1 >= text.size()) return std::nullopt;
  SignalAt at;
  char* end = nullptr;
  const unsigned long exchange = std::strtoul(text.c_str(), &end, 10);
  if (end != text.c_str() + first || exchange == 0 || exchange > UINT32_MAX) return std::nullopt;
  at.exchange = static_cast<uint32_t>(exchange);
  const std::string name = text.substr(first + 1, second - first - 1);
  static const std::pair<const char*, int> kSignals[] = {
      {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};
  for (const auto& [signalName, number] : kSignals) {
    if (name == signalName) at.signal = number;
  }
  if (at.signal == 0) return std::nullopt;
  at.pidFile = text.substr(second + 1);
  return at;
}

// What every drive is set up with, the one on the terminal or each node.
struct DriveSetup {
  sim::StandardDriveOptions options;
  std::vector<sim::Fault> faults;
  sim::LogicProgrammerOptions programmer;
  sim::QrvFiles qrvFiles;
  std::optional<std::string> windowFile;
  std::vector<std::pair<uint16_t, uint8_t>> windowBytes;
};

void PrintError(const std::string& message) {
  std::fprintf(stderr, "m7q-sim: %s\n", message.c_str());
}

void AddDriveOptions(CLI::App& app, CommandLine& line) {
  app.add_option("--baud", line.drive.baud, "Rate the drive listens at; other rates get silence")
      ->capture_default_str();
  app.add_option("--logic-version", line.logicVersion,
                 "Logic version: register 30's low nibble and memory-window byte 511")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  app.add_option("--logic-minor", line.logicMinor,
                 "Minor number of the logic version, in memory-window byte 510")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  app.add_option("--logic-letter", line.logicLetter,
                 "Letter of the logic version as 0 for A, 1 for B, ..., in memory-window byte 509")
      ->check(CLI::Range(0, 25))
      ->capture_default_str();
  app.add_option("--serial", line.drive.serialNumber,
                 "Serial number in EEPROM cells 255 down to 232: at most 24 printable ASCII "
                 "characters")
      ->check([](const std::string& text) { return sim::SerialNumberProblem(text); })
      ->capture_default_str();
  app.add_option("--eeprom-file", line.eepromFile,
                 "Keep the EEPROM in this file (512 bytes): loaded at start if it exists, written "
                 "after every write or erase, so that a restart is a power cycle (the drive on the "
                 "pseudo-terminal)");
  app.add_option("--eeprom-busy-ms", line.drive.eepromBusyMs,
                 "Busy time of an EEPROM write or erase")
      ->capture_default_str();
  app.add_flag("--wire-time", line.drive.wireTime,
               "Answer no sooner than a real serial line would: 11 bits a character at the line's "
               "rate (the logic-programming channel's too), for the frame's two bytes in and the "
               "reply out, and the drive's turnaround of " +
                   std::to_string(sim::kReplyTurnaroundUs) +
                   " us between them, on top of the EEPROM's busy time (the drive on the "
                   "pseudo-terminal)");
}

void AddFaultOptions(CLI::App& app, CommandLine& line) {
  app.add_option("--fault", line.faultTexts,
                 "Inject a fault: kind[:ms][@k][xN], kind one of silence, late, wrong-byte, "
                 "garbage, drop-write, eeprom-never-ready, hang-up; from exchange k (default 1) "
                 "for N exchanges (default all); ms is the delay of a late reply. "
                 "Example: --fault late:400@3x1");
  app.add_option("--isp-fault", line.ispFaultTexts,
                 "Make the logic-programming channel misbehave: reject-block:N (block N, counted "
                 "from 0, is not accepted), no-finish (no status at all after the last block), "
                 "silent (no status byte ever)");
}

// The motor-data memory window and the QRV feedback device behind it.
void AddMemoryOptions(CLI::App& app, CommandLine& line) {
  app.add_option("--window-file", line.windowFile,
                 "Binary file of up to 512 bytes loaded into the motor-data memory window from "
                 "address 0 (motor database in bytes 0-383, version bytes in 509-511)");
  app.add_option("--window-byte", line.windowBytes,
                 "Set one byte of the memory window: ADDR=VALUE, address 0-511, value 0-255, "
                 "each decimal or 0x hex; applied after --window-file. Example: "
                 "--window-byte 0x1FF=4");
  app.add_option("--qrv-generation", line.qrvGeneration,
                 "QRV feedback device on the motor: 1 (Microwire EEPROM), 2 (serial flash) or 0 "
                 "(none: QRV diagnostics mode never comes)")
      ->check(CLI::Range(0, 2))
      ->capture_default_str();
  app.add_option("--qrv-image", line.qrvFiles.image,
                 "The QRV device's whole memory: 512 bytes (its 256 words, low byte first) for "
                 "generation 1, the 17152-byte image (flash 0x3BD00-0x3FFFF) for generation 2")
      ->check(CLI::ExistingFile);
  app.add_option("--qrv-mdb", line.qrvFiles.motorDatabase,
                 "384 bytes of motor database put into the QRV device after --qrv-image; the drive "
                 "reads it into its copy (window bytes 0-383) before --window-file and "
                 "--window-byte apply")
      ->check(CLI::ExistingFile);
  app.add_flag("--qrv-fixed-rate", line.drive.feedback.fixedRateSwitch,
               "Setup switch bit 3 of register 25 on: in QRV diagnostics mode the drive stays at "
               "its own rate");
}

// The motor the drive's loops run, and its load (sim/motor_drive.h, sim/motor_model.h).
void AddMotorOptions(CLI::App& app, CommandLine& line) {
  CLI::Option* motor = app.add_flag(
      "--motor", line.motor,
      "Run a motor and its load on the drive's loops: the measured variables answer to the "
      "command, the gains, filters and limits; the motor is the QRV device's motor database");
  sim::LoadOptions& load = line.motorOptions.load;
  const auto add = [&](const char* name, double& value, const char* help) {
    app.add_option(name, value, help)->check(CLI::NonNegativeNumber)->needs(motor)
        ->capture_default_str();
  };
  add("--load-inertia", load.inertiaRatio,
      "Inertia the motor drives, as a multiple of the motor's own (JMtot)");
  add("--load-viscous", load.viscous, "Viscous friction of the load, N-m per rad/s");
  add("--load-coulomb", load.coulomb, "Coulomb (dry) friction of the load, N-m");
  add("--load-second-inertia", load.secondInertiaRatio,
      "A second mass on a spring behind the load, as a multiple of the motor's inertia (0: none)");
  add("--load-spring", load.spring, "Stiffness of the spring to the second mass, N-m/rad");
  add("--load-spring-damping", load.springDamping,
      "Damping of the spring to the second mass, N-m per rad/s");
  app.add_option("--command-input", line.motorOptions.commandInput,
                 "The drive's command input: volts at the analog input (CmdSrc Analog_Input, "
                 "-12.85 to 12.85) or percent duty (CmdSrc PWM_Input, 0 to 100)")
      ->check(CLI::Range(-100.0, 100.0))
      ->needs(motor)
      ->capture_default_str();
}

// Why a --idle-timeout text is not a number of seconds we take; empty when it is one.
std::string IdleTimeoutProblem(const std::string& text) {
  constexpr double kLongest = 24 * 3600;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(seconds > 0 && seconds <= kLongest)) {
    return "the idle timeout is a number of seconds above 0, at most a day";
  }
  return "";
}

void AddServingOptions(CLI::App& app, CommandLine& line) {
  app.add_flag("--verbose,-v", line.verbose, "Report every frame on standard error");
  CLI::Option* ringlink =
      app.add_option("--ringlink", line.ringlinkPort,
                     "Serve Ringlink nodes over TCP on this port instead of a pseudo-terminal (0: "
                     "any free port); prints \"ringlink ADDRESS:PORT\" first");
  app.add_option("--node", line.nodeNumbers,
                 "Node number of a drive on the network, 0-64; repeat for more drives (default 1)")
      ->check(CLI::Range(0, 64))
      ->needs(ringlink);
  app.add_option("--listen", line.listenAddress,
                 "IPv4 address to serve the nodes on, e.g. 0.0.0.0 for every interface")
      ->needs(ringlink)
      ->capture_default_str();
  app.add_option("--idle-timeout", line.idleSeconds,
                 "Seconds a network client may send nothing, while no reply is owed to it, before "
                 "it is disconnected")
      ->check(IdleTimeoutProblem)
      ->needs(ringlink)
      ->capture_default_str();
}

// Parses the command line into `line`. An exit status when the program is already done: after
// --help, or with a usage error reported.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine& line) {
  CLI::App app{
      "Simulated M7Q servo drive on a pseudo-terminal.\n"
      "Prints the terminal's path, then serves register frames until stopped. Point the link at "
      "it with TAMRIX_COM<n>=<path>. With --ringlink, serves Ringlink nodes over TCP instead "
      "and prints \"ringlink ADDRESS:PORT\" (for XQL_CONTROLLER<n> of the stand-in network "
      "library)."};
  AddDriveOptions(app, line);
  AddFaultOptions(app, line);
  AddMemoryOptions(app, line);
  AddServingOptions(app, line);
  AddMotorOptions(app, line);
  app.add_option("--signal-at", line.signalAt,
                 "K:SIGNAL:PIDFILE: while handling exchange K, before its reply, send SIGNAL (INT, "
                 "TERM, HUP or KILL) to the process whose id PIDFILE holds (waiting up to 5 s for "
                 "the file); may be given more than once. Example: --signal-at 120:INT:/tmp/c.pid");
  app.add_option("--parent", line.parent,
                 "Process id of the program that started the simulator: it ends (SIGTERM) when "
                 "that program does, however it ends");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  line.serveNetwork = app.count("--ringlink") > 0;
  if (line.serveNetwork && line.drive.wireTime) {
    PrintError("--wire-time paces the drive on the pseudo-terminal only, not --ringlink");
    return kBadArguments;
  }
  if (line.serveNetwork && !line.signalAt.empty()) {
    PrintError("--signal-at serves the drive on the pseudo-terminal only, not --ringlink");
    return kBadArguments;
  }
  return std::nullopt;
}

bool ReadFaults(const std::vector<std::string>& texts, std::vector<sim::Fault>& faults) {
  for (const auto& text : texts) {
    const auto fault = sim::ParseFault(text);
    if (!fault) {
      PrintError("cannot read fault \"" + text + "\"");
      return false;
    }
    faults.push_back(*fault);
  }
  return true;
}

bool ReadProgrammerFaults(const std::vector<std::string>& texts,
                          sim::LogicProgrammerOptions& options) {
  for (const auto& text : texts) {
    if (!sim::ApplyProgrammerFault(text, options)) {
      PrintError("cannot read ISP fault \"" + text + "\"");
      return false;
    }
  }
  return true;
}

bool ReadWindowBytes(const std::vector<std::string>& texts,
                     std::vector<std::pair<uint16_t, uint8_t>>& bytes) {
  for (const auto& text : texts) {
    const auto byte = sim::ParseWindowByte(text);
    if (!byte) {
      PrintError("cannot read window byte \"" + text +
                 "\": expected ADDR=VALUE with address 0-511 and value 0-255, decimal or 0x hex");
      return false;
    }
    bytes.push_back(*byte);
  }
  return true;
}

// The drives' setup from the command line; nothing when one of its texts cannot be read (reported).
std::optional<DriveSetup> ReadDriveSetup(const CommandLine& line) {
  DriveSetup setup;
  setup.options = line.drive;
  setup.options.completeFactoryImage = true;  // served drives come as the factory ships them
  setup.options.logicVersion = static_cast<uint8_t>(line.logicVersion);
  setup.options.logicMinor = static_cast<uint8_t>(line.logicMinor);
  setup.options.logicLetter = static_cast<uint8_t>(line.logicLetter);
  setup.options.feedback.generation = static_cast<sim::QrvGeneration>(line.qrvGeneration);
  setup.qrvFiles = line.qrvFiles;
  if (line.motor) setup.options.motor = line.motorOptions;
  setup.windowFile = line.windowFile;
  if (!ReadFaults(line.faultTexts, setup.faults) ||
      !ReadProgrammerFaults(line.ispFaultTexts, setup.programmer) ||
      !ReadWindowBytes(line.windowBytes, setup.windowBytes)) {
    return std::nullopt;
  }
  return setup;
}

// Faults, the programming channel's misbehaviour, the QRV device's memory, then the window's
// file and bytes. False when a file cannot be loaded (reported).
//
// A served drive keeps no frame log: nothing here reads it back, --verbose reports each frame as
// it is handled, and a drive served for hours, or flooded with noise, would otherwise keep every
// frame it ever handled.
bool SetUp(sim::StandardDrive& standard, const DriveSetup& setup) {
  standard.drive().SetFrameLogBound(0);
  for (const auto& fault : setup.faults) standard.drive().Inject(fault);
  standard.programmer().options() = setup.programmer;
  std::string error;
  if (!sim::LoadQrvFiles(setup.qrvFiles, standard.feedback(), error) ||
      (setup.windowFile && !sim::LoadWindowFile(*setup.windowFile, standard.window(), error))) {
    PrintError(error);
    return false;
  }
  for (const auto& [address, value] : setup.windowBytes) standard.window().SetByte(address, value);
  return true;
}

// Either server runs until a byte arrives on this pipe, written by the stop signals' handler.
int gStopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 0;
  (void)!write(gStopPipe[1], &byte, 1);
}

bool CatchStopSignals() {
  if (pipe(gStopPipe) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return true;
}

void PrintFrame(const sim::FrameRecord& frame, void*) {
  if (frame.reply) {
    std::fprintf(stderr, "#%u %s reg %u data 0x%02X -> 0x%02X\n", frame.exchange,
                 frame.IsWrite() ? "write" : "read ", frame.Register(), frame.data, *frame.reply);
  } else {
    std::fprintf(stderr, "#%u %s reg %u data 0x%02X -> (no reply)\n", frame.exchange,
                 frame.IsWrite() ? "write" : "read ", frame.Register(), frame.data);
  }
}

void PrintNodeFrame(int32_t node, const sim::FrameRecord& frame, void* context) {
  std::fprintf(stderr, "node %d ", static_cast<int>(node));
  PrintFrame(frame, context);
}

// The first line of the output names where the drive is served; whoever started us waits for it.
void AnnounceFirstLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The nodes to serve: those given, node 1 when none is; nothing when one is given twice (reported).
std::optional<std::vector<int>> NodeNumbers(const CommandLine& line) {
  if (line.nodeNumbers.empty()) return std::vector<int>{1};
  if (std::set<int>(line.nodeNumbers.begin(), line.nodeNumbers.end()).size() !=
      line.nodeNumbers.size()) {
    PrintError("a node number is given twice");
    return std::nullopt;
  }
  return line.nodeNumbers;
}

// One drive per node, all set up alike, on one TCP server.
int ServeNetwork(const CommandLine& line, const DriveSetup& setup) {
  const std::optional<std::vector<int>> nodeNumbers = NodeNumbers(line);
  if (!nodeNumbers) return kBadArguments;
  std::deque<sim::StandardDrive> drives;
  sim::RinglinkServer server;
  for (const int number : *nodeNumbers) {
    drives.emplace_back(platform::TheSystemClock(), setup.options);
    if (!SetUp(drives.back(), setup)) return kBadArguments;
    server.AddNode(number, drives.back().drive());
  }
  // At least a millisecond: a limit that rounds to nothing would drop every client at once.
  server.SetIdleLimit(std::max(std::chrono::milliseconds(1),
                               std::chrono::round<std::chrono::milliseconds>(
                                   std::chrono::duration<double>(line.idleSeconds))));
  std::string error;
  if (!server.Listen(line.listenAddress, line.ringlinkPort, error)) {
    PrintError(error);
    return kCannotServe;
  }
  if (line.verbose) server.SetFrameObserver(PrintNodeFrame, nullptr);
  AnnounceFirstLine("ringlink " + server.Address() + ":" + std::to_string(server.Port()));
  server.Run(gStopPipe[0]);
  return 0;
}

// What each handled frame is shown to: the --verbose report and the --signal-at signal.
struct FrameWatch {
  bool verbose = false;
  std::vector<SignalAt> signals;
};

int PidFromFile(const std::string& path) {
  constexpr int kPolls = 500;
  for (int attempt = 0; attempt < kPolls; ++attempt) {
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      int pid = 0;
      const bool read = std::fscanf(file, "%d", &pid) == 1;
      std::fclose(file);
      if (read && pid > 0) return pid;
    }
    usleep(10'000);
  }
  return -1;
}

void WatchFrame(const sim::FrameRecord& frame, void* context) {
  auto& watch = *static_cast<FrameWatch*>(context);
  if (watch.verbose) PrintFrame(frame, nullptr);
  for (const SignalAt& at : watch.signals) {
    if (frame.exchange != at.exchange) continue;
    const int pid = PidFromFile(at.pidFile);
    if (pid <= 0 || kill(pid, at.signal) != 0) {
      PrintError("cannot signal the process in " + at.pidFile);
    }
  }
}

// The drive on a pseudo-terminal, its EEPROM kept in a file when one is given, until it is
// stopped or a hang-up fault drops the line.
int ServePseudoTerminal(const CommandLine& line, const DriveSetup& setup) {
  sim::StandardDrive standard(platform::TheSystemClock(), setup.options);
  if (!SetUp(standard, setup)) return kBadArguments;
  std::string error;
  if (!line.eepromFile.empty()) {
    if (!standard.eeprom().PersistTo(line.eepromFile, error)) {
      PrintError(error);
      return kBadArguments;
    }
    standard.drive().PowerUp();  // the registers come up from the EEPROM as kept
  }
  sim::PtyServer server(standard.drive());
  if (!server.Open(error)) {
    PrintError(error);
    return kCannotServe;
  }
  FrameWatch watch{line.verbose, {}};
  for (const std::string& text : line.signalAt) {
    const std::optional<SignalAt> at = ParseSignalAt(text);
    if (!at) {
      PrintError("cannot read --signal-at \"" + text + "\": expected K:SIGNAL:PIDFILE");
      return kBadArguments;
    }
    watch.signals.push_back(*at);
  }
  if (watch.verbose || !watch.signals.empty()) server.SetFrameObserver(WatchFrame, &watch);
  AnnounceFirstLine(server.DevicePath());
  server.Run(gStopPipe[0]);
  if (standard.drive().HungUp()) PrintError("hung up");
  return 0;
}

}  // namespace

// Asks the kernel for SIGTERM when the thread that started the simulator ends; false when that
// program has already ended, or this system cannot tell.
bool EndWithParent(int parent) {
#ifdef __linux__
  return prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == parent;
#else
  return getppid() == parent;
#endif
}

int main(int argc, char** argv) {
  CommandLine line;
  if (const std::optional<int> done = ParseCommandLine(argc, argv, line)) return *done;
  if (line.parent && !EndWithParent(*line.parent)) return kCannotServe;
  const std::optional<DriveSetup> setup = ReadDriveSetup(line);
  if (!setup) return kBadArguments;
  if (!CatchStopSignals()) return kCannotServe;
  return line.serveNetwork ? ServeNetwork(line, *setup) : ServePseudoTerminal(line, *setup);
}
