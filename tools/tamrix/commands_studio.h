// The studio verb: the drive served to a browser on this machine (commands_studio.cpp).
#pragma once

#include <CLI/CLI.hpp>

#include "commands.h"

namespace tamrix_cli {

void AddStudioVerb(CLI::App& app, Globals& globals);

}  // namespace tamrix_cli
