// bench-wire-time: how closely the simulated drive paced as the wire (m7q-sim --wire-time) keeps
// to a real serial line, on real pseudo-terminals.
//
//  1. One register read through libcommtamrix (GetVarFromFPGA) against the drive served by a
//     thread of this process with the wire's pace on, at 19200 and at 115200 baud, set against
//     the wire model: three characters of 11 bits (start, 8 data, odd parity, stop) at the rate,
//     two out and one back, and the drive's 0.1 ms turnaround between hearing the frame and
//     answering it. Target: 1.00 to 1.10 times the model. The pseudo-terminal's own round trip
//     and the wake-ups on both sides come on top of the model (some tens of microseconds, the
//     round trip of bench-exchange): a few per cent of an exchange at 19200 baud, a larger share
//     of one at 115200.
//  2. The samples per second of `tamrix --sim --sim-wire-time monitor`, against the bound the wire
//     model gives for the register exchanges one round needs, counted from the protocol rules
//     (drive_rules.cpp). Target: 0.90 to 1.00 times the bound.
//
// The model's figures are worked out here from the bit counts and the drive's documented
// turnaround, not taken from the simulator's code. The program only reports; it exits 0 whatever
// the figures are (1 if it cannot set up, or the drive or the tool does not answer).
#include <commtamrix.h>
#include <time.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/drive_rules.h"
#include "bench/monitor_run.h"
#include "bench/served_drive.h"
#include "bench/timed_samples.h"
#include "sim/standard_drive.h"

namespace {

constexpr double kBitsPerCharacter = 11;
constexpr double kCharactersPerExchange = 3;
constexpr double kTurnaroundMs = 0.1;  // the drive's, from its documentation

constexpr uint32_t kComPort = 9;
// Register 30 answers the logic version in its low nibble.
constexpr uint8_t kRegister = 30;
constexpr int kExpectedReply = sim::StandardDriveOptions{}.logicVersion & 0x0F;

constexpr double kExchangeLow = 1.00;
constexpr double kExchangeHigh = 1.10;
constexpr double kMonitorLow = 0.90;
constexpr double kMonitorHigh = 1.00;

// One register exchange on the wire at `baud`, in milliseconds.
double WireExchangeMs(double baud) {
  return kCharactersPerExchange * kBitsPerCharacter * 1000 / baud + kTurnaroundMs;
}

double NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// `count` timed reads (after `warmup` untimed ones) against a paced drive listening at `baud`;
// false when it cannot be set up.
bool TimeReads(int32_t baud, size_t warmup, size_t count, bench::Samples& out) {
  sim::StandardDriveOptions options;
  options.baud = static_cast<uint32_t>(baud);
  options.wireTime = true;
  bench::ServedDrive served(options);
  std::string error;
  if (!served.Start(error)) {
    std::fprintf(stderr, "bench-wire-time: %s\n", error.c_str());
    return false;
  }
  setenv(("TAMRIX_COM" + std::to_string(kComPort)).c_str(), served.Path().c_str(), 1);
  if (InitComPort(kComPort, baud) != 1) {
    std::fprintf(stderr, "bench-wire-time: InitComPort(%u) on %s failed: %s\n", kComPort,
                 served.Path().c_str(), std::strerror(errno));
    return false;
  }
  for (size_t i = 0; i < warmup + count; ++i) {
    uint32_t value = 0;
    uint32_t reserved = 0;
    const double start = NowUs();
    const bool read = GetVarFromFPGA(kRegister, &value, &reserved) == 1;
    const double end = NowUs();
    if (i < warmup) continue;
    if (!read || value != uint32_t(kExpectedReply)) {
      ++out.failures;
      continue;
    }
    out.us.push_back(end - start);
  }
  (void)InitComPort(0, baud);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"A register read and tamrix monitor against the simulated drive paced as the "
               "wire (m7q-sim --wire-time), next to the wire model."};
  std::string tool = TAMRIX_CLI_PATH;
  size_t iterations = 2000;
  size_t warmup = 50;
  uint64_t rounds = 200;
  app.add_option("--tool", tool, "The tamrix program")->capture_default_str();
  app.add_option("--iterations", iterations, "Timed reads at each rate")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--warmup", warmup, "Untimed reads first")->capture_default_str();
  app.add_option("--rounds", rounds, "Rounds of each monitor case")
      ->capture_default_str()
      ->check(CLI::Range(uint64_t{2}, uint64_t{1000000}));
  CLI11_PARSE(app, argc, argv);

  std::printf("Register %u read through libcommtamrix, %zu timed reads at each rate; wire model: "
              "%.0f characters of %.0f bits and the drive's %.1f ms turnaround\n\n",
              kRegister, iterations, kCharactersPerExchange, kBitsPerCharacter, kTurnaroundMs);
  std::printf("%-10s %12s %12s %12s %10s %10s %10s %8s\n", "baud", "model", "mean", "median",
              "mean/model", "med/model", "target", "failed");
  std::string exchangeVerdicts;
  for (const int32_t baud : {19200, 115200}) {
    bench::Samples reads;
    if (!TimeReads(baud, warmup, iterations, reads)) return 1;
    if (reads.us.empty()) {
      std::fprintf(stderr, "bench-wire-time: the drive did not answer at %d baud\n", baud);
      return 1;
    }
    const double modelUs = WireExchangeMs(baud) * 1000;
    const double ratio = reads.Mean() / modelUs;
    const bool met = ratio >= kExchangeLow && ratio <= kExchangeHigh;
    exchangeVerdicts += (exchangeVerdicts.empty() ? "" : ", ") + std::string(met ? "meet" : "miss") +
                        " it at " + std::to_string(baud) + " baud";
    std::printf("%-10d %9.1f us %9.1f us %9.1f us %10.3f %10.3f %4.2f-%4.2f %8zu\n", baud, modelUs,
                reads.Mean(), reads.Median(), ratio, reads.Median() / modelUs, kExchangeLow,
                kExchangeHigh, reads.failures);
  }

  const std::vector<bench::MonitorCase> cases = {
      {{"VelFB"}, 1},
      {{"VelFB", "IFB"}, 1},
      {{"VelFB", "IFB", "KVP", "OpMode"}, 1},
      {{"VelFB"}, 20},
  };
  bench::ProtocolRules rules{bench::DriveFacts{}};
  const double exchangeMs = WireExchangeMs(19200);
  std::printf("\ntamrix --sim --sim-wire-time monitor, %llu rounds a case; bound: exchanges x "
              "%.4f ms (19200 baud)\n\n",
              static_cast<unsigned long long>(rounds), exchangeMs);
  std::printf("%-28s %8s %12s %14s %14s %8s %10s\n", "variables", "samples", "exch/round",
              "bound sample/s", "reached /s", "ratio", "target");
  bool monitorMet = true;
  for (const bench::MonitorCase& c : cases) {
    const uint64_t exchanges = bench::ExchangesPerRound(rules, c);
    const double samplesPerRound = double(c.names.size() * c.samples);
    const double bound = samplesPerRound / (double(exchanges) * exchangeMs / 1000);
    bench::Reached reached;
    if (!bench::RunMonitor(tool, "--sim-wire-time", c, rounds, reached)) {
      std::fprintf(stderr, "bench-wire-time: %s --sim --sim-wire-time monitor %s printed no "
                   "rounds\n", tool.c_str(), bench::Joined(c.names).c_str());
      return 1;
    }
    const double ratio = reached.SamplesPerSecond(c) / bound;
    monitorMet = monitorMet && ratio >= kMonitorLow && ratio <= kMonitorHigh;
    std::printf("%-28s %8llu %12llu %14.1f %14.1f %8.3f %4.2f-%4.2f\n",
                bench::Joined(c.names).c_str(), static_cast<unsigned long long>(c.samples),
                static_cast<unsigned long long>(exchanges), bound, reached.SamplesPerSecond(c),
                ratio, kMonitorLow, kMonitorHigh);
  }
  std::printf("\nread exchanges: target %.2f-%.2f x the wire model; they %s\n", kExchangeLow,
              kExchangeHigh, exchangeVerdicts.c_str());
  std::printf("monitor: target %.2f-%.2f x the wire bound; it %s\n", kMonitorLow, kMonitorHigh,
              monitorMet ? "meets it in every case" : "misses it");
  return 0;
}
