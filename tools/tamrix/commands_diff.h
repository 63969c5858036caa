// `tamrix params diff A B`: the user parameters of two places side by side, where each place is a
// parameter file, the drive's working registers ("drive") or its non-volatile memory ("nv").
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "commands.h"

namespace tamrix_cli {

// Adds `diff` to the tool's `params` verb (registered before this is called).
void AddParamsDiffVerb(CLI::App& app, Globals& globals);

// Prints the variables whose values differ, with both values in engineering units and the unit.
// Returns when the two agree; when they differ, ends the tool with ExitCode::kDifference once the
// table is printed and the drive closed.
void ParamsDiff(const ConnectionOptions& connection, const std::string& a, const std::string& b,
                const Output& out);

}  // namespace tamrix_cli
