// bench-monitor: the samples per second `tamrix monitor` reaches against the simulated drive,
// next to what a real line allows.
//
// The tool runs as a user runs it (`tamrix --sim monitor VAR... --csv --count N`), against the
// m7q-sim it starts on a pseudo-terminal; the rate comes from the time stamps of its own lines.
// The bound is the line's: the register exchanges one sample needs, counted from the protocol
// rules (drive_rules.cpp, not the library's code), at 1.72 ms an exchange at 19200 baud. A
// pseudo-terminal has no baud rate, so the simulated drive may well beat the bound: the figure
// shows what the tool and the libraries cost on top of the line.
//
// The program only reports; it exits 1 if the tool cannot be run or prints no rounds.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/drive_rules.h"
#include "bench/monitor_run.h"

using bench::Joined;
using bench::MonitorCase;
using bench::Reached;
using bench::RunMonitor;

int main(int argc, char** argv) {
  CLI::App app{"Samples per second of `tamrix monitor` against the simulated drive, next to the "
               "wire-time bound of a 19200 baud line."};
  std::string tool = TAMRIX_CLI_PATH;
  uint64_t rounds = 2000;
  app.add_option("--tool", tool, "The tamrix program")->capture_default_str();
  app.add_option("--rounds", rounds, "Rounds per case")->capture_default_str()->check(
      CLI::Range(uint64_t{2}, uint64_t{1000000}));
  CLI11_PARSE(app, argc, argv);

  const std::vector<MonitorCase> cases = {
      {{"VelFB"}, 1},
      {{"VelFB", "IFB"}, 1},
      {{"VelFB", "IFB", "KVP", "OpMode"}, 1},
      {{"VelFB"}, 20},
  };
  bench::ProtocolRules rules{bench::DriveFacts{}};
  const double exchangeMs = bench::ExchangeMs(19200);
  std::printf("tamrix monitor against m7q-sim on a pseudo-terminal, %llu rounds a case; bound: "
              "exchanges x %.3f ms (19200 baud)\n\n",
              static_cast<unsigned long long>(rounds), exchangeMs);
  std::printf("%-28s %8s %12s %14s %14s %8s\n", "variables", "samples", "exch/sample",
              "bound sample/s", "reached /s", "ratio");
  for (const MonitorCase& c : cases) {
    const uint64_t exchanges = bench::ExchangesPerRound(rules, c);
    const double samplesPerRound = double(c.names.size() * c.samples);
    const double bound = samplesPerRound / (double(exchanges) * exchangeMs / 1000);
    Reached reached;
    if (!RunMonitor(tool, "", c, rounds, reached)) {
      std::fprintf(stderr, "bench-monitor: %s --sim monitor %s printed no rounds\n", tool.c_str(),
                   Joined(c.names).c_str());
      return 1;
    }
    const double rate = reached.SamplesPerSecond(c);
    std::printf("%-28s %8llu %12.2f %14.1f %14.1f %8.2f\n", Joined(c.names).c_str(),
                static_cast<unsigned long long>(c.samples), double(exchanges) / samplesPerRound,
                bound, rate, bound > 0 ? rate / bound : 0);
  }
  std::printf("\n(reached: samples between the first and the last round's time stamp; ratio "
              "above 1: the pseudo-terminal is faster than a real line)\n");
  return 0;
}
