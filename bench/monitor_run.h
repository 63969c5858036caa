// `tamrix monitor` run as a user runs it, against the simulated drive it starts, and the rate its
// own time stamps show; for the benchmarks that set that rate against the line's bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/drive_rules.h"

namespace bench {

// What the tool is asked to monitor: the variables, and the samples of each reading (1 for plain
// samples, else --samples: mean and spread).
struct MonitorCase {
  std::vector<std::string> names;
  uint64_t samples;
};

// The rounds the tool printed and the time stamps of the first and the last.
struct Reached {
  size_t rounds = 0;
  double firstT = 0;
  double lastT = 0;

  // Samples a second between the first round's time stamp and the last's.
  double SamplesPerSecond(const MonitorCase& c) const {
    const double seconds = lastT - firstT;
    const double perRound = double(c.names.size() * c.samples);
    return seconds > 0 ? double(rounds - 1) * perRound / seconds : 0;
  }
};

// The register exchanges of one round, counted from the protocol rules.
inline uint64_t ExchangesPerRound(ProtocolRules& rules, const MonitorCase& c) {
  uint64_t exchanges = 0;
  for (const auto& name : c.names) {
    exchanges += c.samples > 1 ? rules.SampleMeanAndSpread(name, c.samples).exchanges
                               : rules.SampleOnline(name).exchanges;
  }
  return exchanges;
}

inline std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// Runs `tool --sim [simOptions] monitor ... --csv --count rounds` and reads the time stamps of
// its CSV lines; false when it fails or prints fewer than two rounds.
inline bool RunMonitor(const std::string& tool, const std::string& simOptions,
                       const MonitorCase& c, uint64_t rounds, Reached& reached) {
  std::string command = tool + " --sim" + (simOptions.empty() ? "" : " " + simOptions) +
                        " monitor " + Joined(c.names);
  command += " --csv --count " + std::to_string(rounds);
  if (c.samples > 1) command += " --samples " + std::to_string(c.samples);
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[1024];
  bool heading = true;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    if (heading) {
      heading = false;
      continue;
    }
    const double t = std::strtod(line, nullptr);
    if (reached.rounds == 0) reached.firstT = t;
    reached.lastT = t;
    ++reached.rounds;
  }
  return pclose(pipe) == 0 && reached.rounds > 1;
}

}  // namespace bench
