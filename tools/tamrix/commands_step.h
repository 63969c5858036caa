// `tamrix step VAR=VALUE`: a step test. Reads the variable's present value, writes the new one
// with set's checks, samples the recorded variables as fast as the link allows for a while, puts
// the old value back (also when the run fails or Ctrl-C ends it), and reports each recorded
// variable's rise time, overshoot, settling time and steady-state error (step_analysis.h).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"

namespace tamrix_cli {

struct StepOptions {
  std::string assignment;             // VAR=VALUE
  std::vector<std::string> record;    // --record; VelFB when none is given
  double seconds = 0.5;               // --duration after the step
  bool csv = false;
  std::optional<std::string> plot;    // --plot FILE.svg
};

// Adds the verb, its options and its run to the tool.
void AddStepVerb(CLI::App& app, Globals& globals);

void Step(const ConnectionOptions& connection, const StepOptions& options, const Output& out);

}  // namespace tamrix_cli
