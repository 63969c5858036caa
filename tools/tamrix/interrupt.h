// Ctrl-C while a command runs. On Linux the tool ends by the signal, as a program without a
// handler does (the simulated drive it started is stopped on the way: simulator_process.h). On
// Windows the console's Ctrl-C and Ctrl-Break end it with the exit status 130 that the tool
// documents for an interruption, instead of the system's own code.
#pragma once

namespace tamrix_cli {

// Installs what ends the tool on an interruption; called once, at the start.
void EndOnInterruption();

}  // namespace tamrix_cli
