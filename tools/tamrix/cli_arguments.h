// The command line every verb shares: the global options (accepted before or after the verb and
// shown in every --help), --version, and how a failure is reported with its exit status.
#pragma once

#include <CLI/CLI.hpp>

#include "commands.h"
#include "errors.h"

namespace tamrix_cli {

// Adds the global options to the tool and to each of its verbs, --version, and the help's
// account of the exit statuses and the environment. Call once every verb is registered.
void SetUpCommandLine(CLI::App& app, Globals& globals);

// Prints a failed command's message on standard error and, with --json, the error as one JSON
// object on standard output.
void ReportError(const CommandError& error, const Output& out);

// Reports a command line that cannot be read (with "did you mean" for a verb that is not one);
// the exit status: 0 after --help or --version, else the usage status.
int ReportParseError(CLI::App& app, const CLI::ParseError& error, int argc,
                     const char* const* argv);

}  // namespace tamrix_cli
