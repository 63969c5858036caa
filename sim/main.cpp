// m7q-sim: a simulated M7Q drive on a pseudo-terminal. Prints the terminal's path on the first
// line of its output, then answers frames until it is stopped (SIGINT, SIGTERM) or a hang-up
// fault drops the line.
//
// With --ringlink PORT it serves Ringlink nodes over TCP instead, for our stand-in network library
// (sim/xql): one drive per --node, each set up by the same options and faults, on 127.0.0.1 (or the
// --listen address). The first line is then "ringlink ADDRESS:PORT", with the port actually bound
// when PORT is 0. It runs until stopped; a node that hangs up only falls silent.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/memory_window.h"
#include "sim/pty_server.h"
#include "sim/ringlink_server.h"
#include "sim/serial_number.h"
#include "sim/standard_drive.h"

namespace {

int gStopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 0;
  (void)!write(gStopPipe[1], &byte, 1);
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

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Simulated M7Q servo drive on a pseudo-terminal.\n"
      "Prints the terminal's path, then serves register frames until stopped. Point the link at "
      "it with TAMRIX_COM<n>=<path>. With --ringlink, serves Ringlink nodes over TCP instead "
      "and prints \"ringlink ADDRESS:PORT\" (for XQL_CONTROLLER<n> of the stand-in network "
      "library)."};
  sim::StandardDriveOptions options;
  options.completeFactoryImage = true;  // served drives come as the factory ships them
  std::vector<std::string> faultTexts;
  std::string windowFile;
  std::vector<std::string> windowBytes;
  bool verbose = false;
  app.add_option("--baud", options.baud, "Rate the drive listens at; other rates get silence")
      ->capture_default_str();
  // The version bytes are read as numbers, not as uint8_t, which CLI11 would print as characters
  // in the help's defaults.
  unsigned logicVersion = options.logicVersion;
  unsigned logicMinor = options.logicMinor;
  unsigned logicLetter = options.logicLetter;
  app.add_option("--logic-version", logicVersion,
                 "Logic version: register 30's low nibble and memory-window byte 511")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  app.add_option("--logic-minor", logicMinor,
                 "Minor number of the logic version, in memory-window byte 510")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  app.add_option("--logic-letter", logicLetter,
                 "Letter of the logic version as 0 for A, 1 for B, ..., in memory-window byte 509")
      ->check(CLI::Range(0, 25))
      ->capture_default_str();
  app.add_option("--serial", options.serialNumber,
                 "Serial number in EEPROM cells 255 down to 232: at most 24 printable ASCII "
                 "characters")
      ->check([](const std::string& text) { return sim::SerialNumberProblem(text); })
      ->capture_default_str();
  std::string eepromFile;
  app.add_option("--eeprom-file", eepromFile,
                 "Keep the EEPROM in this file (512 bytes): loaded at start if it exists, written "
                 "after every write or erase, so that a restart is a power cycle (the drive on the "
                 "pseudo-terminal)");
  app.add_option("--eeprom-busy-ms", options.eepromBusyMs, "Busy time of an EEPROM write or erase")
      ->capture_default_str();
  app.add_option("--fault", faultTexts,
                 "Inject a fault: kind[:ms][@k][xN], kind one of silence, late, wrong-byte, "
                 "garbage, drop-write, eeprom-never-ready, hang-up; from exchange k (default 1) "
                 "for N exchanges (default all); ms is the delay of a late reply. "
                 "Example: --fault late:400@3x1");
  std::vector<std::string> ispFaultTexts;
  app.add_option("--isp-fault", ispFaultTexts,
                 "Make the logic-programming channel misbehave: reject-block:N (block N, counted "
                 "from 0, is not accepted), no-finish (no status at all after the last block), "
                 "silent (no status byte ever)");
  const CLI::Option* windowFileOption = app.add_option(
      "--window-file", windowFile,
      "Binary file of up to 512 bytes loaded into the motor-data memory window from address 0 "
      "(motor database in bytes 0-383, version bytes in 509-511)");
  app.add_option("--window-byte", windowBytes,
                 "Set one byte of the memory window: ADDR=VALUE, address 0-511, value 0-255, "
                 "each decimal or 0x hex; applied after --window-file. Example: "
                 "--window-byte 0x1FF=4");
  unsigned qrvGeneration = static_cast<unsigned>(options.feedback.generation);
  app.add_option("--qrv-generation", qrvGeneration,
                 "QRV feedback device on the motor: 1 (Microwire EEPROM), 2 (serial flash) or 0 "
                 "(none: QRV diagnostics mode never comes)")
      ->check(CLI::Range(0, 2))
      ->capture_default_str();
  sim::QrvFiles qrvFiles;
  app.add_option("--qrv-image", qrvFiles.image,
                 "The QRV device's whole memory: 512 bytes (its 256 words, low byte first) for "
                 "generation 1, the 17152-byte image (flash 0x3BD00-0x3FFFF) for generation 2")
      ->check(CLI::ExistingFile);
  app.add_option("--qrv-mdb", qrvFiles.motorDatabase,
                 "384 bytes of motor database put into the QRV device after --qrv-image; the drive "
                 "reads it into its copy (window bytes 0-383) before --window-file and "
                 "--window-byte apply")
      ->check(CLI::ExistingFile);
  app.add_flag("--qrv-fixed-rate", options.feedback.fixedRateSwitch,
               "Setup switch bit 3 of register 25 on: in QRV diagnostics mode the drive stays at "
               "its own rate");
  app.add_flag("--verbose,-v", verbose, "Report every frame on standard error");
  uint16_t ringlinkPort = 0;
  std::vector<int> nodeNumbers;
  std::string listenAddress = "127.0.0.1";
  CLI::Option* ringlinkOption =
      app.add_option("--ringlink", ringlinkPort,
                     "Serve Ringlink nodes over TCP on this port instead of a pseudo-terminal (0: "
                     "any free port); prints \"ringlink ADDRESS:PORT\" first");
  app.add_option("--node", nodeNumbers,
                 "Node number of a drive on the network, 0-64; repeat for more drives (default 1)")
      ->check(CLI::Range(0, 64))
      ->needs(ringlinkOption);
  app.add_option("--listen", listenAddress,
                 "IPv4 address to serve the nodes on, e.g. 0.0.0.0 for every interface")
      ->needs(ringlinkOption)
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  options.feedback.generation = static_cast<sim::QrvGeneration>(qrvGeneration);
  options.logicVersion = static_cast<uint8_t>(logicVersion);
  options.logicMinor = static_cast<uint8_t>(logicMinor);
  options.logicLetter = static_cast<uint8_t>(logicLetter);

  std::vector<sim::Fault> faults;
  for (const auto& text : faultTexts) {
    const auto fault = sim::ParseFault(text);
    if (!fault) {
      std::fprintf(stderr, "m7q-sim: cannot read fault \"%s\"\n", text.c_str());
      return 2;
    }
    faults.push_back(*fault);
  }
  sim::LogicProgrammerOptions programmerOptions;
  for (const auto& text : ispFaultTexts) {
    if (!sim::ApplyProgrammerFault(text, programmerOptions)) {
      std::fprintf(stderr, "m7q-sim: cannot read ISP fault \"%s\"\n", text.c_str());
      return 2;
    }
  }
  std::vector<std::pair<uint16_t, uint8_t>> windowSettings;
  for (const auto& text : windowBytes) {
    const auto byte = sim::ParseWindowByte(text);
    if (!byte) {
      std::fprintf(stderr,
                   "m7q-sim: cannot read window byte \"%s\": expected ADDR=VALUE with address "
                   "0-511 and value 0-255, decimal or 0x hex\n",
                   text.c_str());
      return 2;
    }
    windowSettings.emplace_back(byte->first, byte->second);
  }
  // Every drive, the one on the terminal or each node, is set up alike.
  const auto setUp = [&](sim::StandardDrive& standard) {
    for (const auto& fault : faults) standard.drive().Inject(fault);
    standard.programmer().options() = programmerOptions;
    {
      std::string error;
      if (!sim::LoadQrvFiles(qrvFiles, standard.feedback(), error)) {
        std::fprintf(stderr, "m7q-sim: %s\n", error.c_str());
        return false;
      }
    }
    if (windowFileOption->count() > 0) {
      std::string error;
      if (!sim::LoadWindowFile(windowFile, standard.window(), error)) {
        std::fprintf(stderr, "m7q-sim: %s\n", error.c_str());
        return false;
      }
    }
    for (const auto& [address, value] : windowSettings) standard.window().SetByte(address, value);
    return true;
  };

  if (pipe(gStopPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  if (ringlinkOption->count() > 0) {
    if (nodeNumbers.empty()) nodeNumbers.push_back(1);
    if (std::set<int>(nodeNumbers.begin(), nodeNumbers.end()).size() != nodeNumbers.size()) {
      std::fprintf(stderr, "m7q-sim: a node number is given twice\n");
      return 2;
    }
    std::deque<sim::StandardDrive> drives;
    sim::RinglinkServer server;
    for (const int number : nodeNumbers) {
      drives.emplace_back(platform::TheSystemClock(), options);
      if (!setUp(drives.back())) return 2;
      server.AddNode(number, drives.back().drive());
    }
    std::string error;
    if (!server.Listen(listenAddress, ringlinkPort, error)) {
      std::fprintf(stderr, "m7q-sim: %s\n", error.c_str());
      return 1;
    }
    if (verbose) server.SetFrameObserver(PrintNodeFrame, nullptr);
    std::printf("ringlink %s:%u\n", server.Address().c_str(), unsigned{server.Port()});
    std::fflush(stdout);
    server.Run(gStopPipe[0]);
    return 0;
  }

  sim::StandardDrive standard(platform::TheSystemClock(), options);
  if (!setUp(standard)) return 2;
  if (!eepromFile.empty()) {
    std::string error;
    if (!standard.eeprom().PersistTo(eepromFile, error)) {
      std::fprintf(stderr, "m7q-sim: %s\n", error.c_str());
      return 2;
    }
    standard.drive().PowerUp();  // the registers come up from the EEPROM as kept
  }
  sim::PtyServer server(standard.drive());
  std::string error;
  if (!server.Open(error)) {
    std::fprintf(stderr, "m7q-sim: %s\n", error.c_str());
    return 1;
  }
  if (verbose) server.SetFrameObserver(PrintFrame, nullptr);
  std::printf("%s\n", server.DevicePath().c_str());
  std::fflush(stdout);
  server.Run(gStopPipe[0]);
  if (standard.drive().HungUp()) std::fprintf(stderr, "m7q-sim: hung up\n");
  return 0;
}
