// A program run through the shell as a script runs it: its exit status and what it left on the
// pipe (its standard output, after the command's own redirections).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

// In a child process: becomes `program` with `arguments`, or ends with 127 when it cannot.
[[noreturn]] inline void ExecProgram(std::string program, std::vector<std::string> arguments) {
  std::vector<char*> argv{program.data()};
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace testing_support
