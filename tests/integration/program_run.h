// A program run through the shell as a script runs it: its exit status and what it left on the
// pipe (its standard output, after the command's own redirections).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

struct Outcome {
  int status;  // the exit status; -1 when the command could not be run or did not exit
  std::string out;
};

inline Outcome RunProgram(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  Outcome run{-1, {}};
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

}  // namespace testing_support
