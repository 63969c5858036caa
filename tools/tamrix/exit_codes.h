// What the tamrix tool's exit status tells a script: one number per kind of outcome, so that a
// caller can tell a link failure from a value the drive refused or a difference a check found.
#pragma once

namespace tamrix_cli {

enum class ExitCode : int {
  kSuccess = 0,
  kUsage = 2,         // the command line cannot be carried out as written, or names no drive
  kLink = 3,          // the drive cannot be reached, or the link to it failed
  kRefused = 4,       // the drive or the library refused: a status from the library
  kDifference = 5,    // a check found a difference (motor check, params diff, update --verify)
  kInterrupted = 130  // Ctrl-C
};

inline int ToInt(ExitCode code) { return static_cast<int>(code); }

}  // namespace tamrix_cli
