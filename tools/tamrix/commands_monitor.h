// `tamrix monitor VAR...`: live values of several variables, sampled in turn, one line per round
// with a time stamp, until Ctrl-C, a number of rounds or a duration.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_codes.h"
#include "platform/files.h"

namespace tamrix_cli {

struct MonitorOptions {
  std::vector<std::string> names;
  std::optional<int64_t> rounds;    // --count
  std::optional<double> seconds;    // --duration
  std::optional<double> interval;   // --interval: seconds from the start of a round to the next
  bool csv = false;
  // Each reading the mean and spread (the standard deviation, population form) of `samples`
  // samples.
  bool stats = false;
  int32_t samples = 20;
  std::optional<std::string> plot;  // an SVG time plot written when the monitor ends
};

// The plot file a run writes when it ends (monitor --plot, step --plot), checked before the drive
// is, so that a run is not lost for want of it: a UsageError for a name other than FILE.svg, a
// refusal for a path that cannot be written. Nothing without a path.
void OpenPlotFile(const std::optional<std::string>& path,
                  std::optional<platform::FileReplacement>& file);

// Adds the verb, its options and its run to the tool.
void AddMonitorVerb(CLI::App& app, Globals& globals);

// Runs it, returning once --count or --duration is reached. Ctrl-C ends the run after what has
// been printed (the plot is still written) and then ends the tool by the signal, as without a
// handler: a shell sees status 130 (ExitCode::kInterrupted).
void Monitor(const ConnectionOptions& connection, const MonitorOptions& options,
             const Output& out);

}  // namespace tamrix_cli
