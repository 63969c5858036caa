// Which drive a command talks to when its command line names none: the port in TAMRIX_PORT, else
// the one in the configuration file. Without either, and without --sim, there is no drive: the
// tool never falls back to a simulated drive by itself, where writes would seem to succeed.
#pragma once

#include <string>

#include "drive_session.h"

namespace tamrix_cli {

// $XDG_CONFIG_HOME/tamrix/config.toml, else ~/.config/tamrix/config.toml; empty when neither
// variable is set. What the file holds: config_file.h.
std::string ConfigFilePath();

// Fills in the drive from TAMRIX_PORT or the configuration file when the options name no drive.
// Returns where the choice came from ("TAMRIX_PORT", or the file's path), empty when the command
// line made it. A UsageError when nothing names a drive, or the file cannot be read.
std::string ChooseDrive(ConnectionOptions& options);

// How to choose a drive, for the usage error and the help.
const char* ChoosingADrive();

}  // namespace tamrix_cli
