// How a command fails: what the tool was doing, why, the library's status when it gave one, and
// the exit status a script sees for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "exit_codes.h"

namespace tamrix_cli {

// Thrown for a step that failed; main() prints it and exits with `exit`.
struct CommandError {
  ExitCode exit = ExitCode::kRefused;
  std::optional<int32_t> status;  // the library's status, when the failure is one
  std::string stage;              // what the tool was doing ("reading KVP"); may be empty
  std::string text;               // why: the library's message, or the tool's own words

  // "stage: text", or the text alone.
  std::string Message() const;
};

// The command line asks for something that cannot be done as written.
CommandError UsageError(std::string text);
// No drive was chosen or the link to it failed.
CommandError LinkError(std::string stage, std::string text,
                       std::optional<int32_t> status = std::nullopt);
// The library's status `status` for the step `stage`, with its message and the tool's `note`
// after it: a link failure when its error number is one of the link's, else a refusal.
CommandError StatusError(int32_t status, std::string stage, const std::string& note = "");

// The library's message for a status code.
std::string StatusMessage(int32_t status);
// Whether the status's error number says the drive could not be reached or did not answer.
bool IsLinkFailure(int32_t status);
// Throws StatusError unless status is 1.
void Check(int32_t status, const std::string& stage);

}  // namespace tamrix_cli
