#include "errors.h"

#include <tamrix.h>

#include <utility>

namespace tamrix_cli {

std::string CommandError::Message() const { return stage.empty() ? text : stage + ": " + text; }

CommandError UsageError(std::string text) {
  return CommandError{ExitCode::kUsage, std::nullopt, "", std::move(text)};
}

CommandError LinkError(std::string stage, std::string text, std::optional<int32_t> status) {
  return CommandError{ExitCode::kLink, status, std::move(stage), std::move(text)};
}

CommandError StatusError(int32_t status, std::string stage, const std::string& note) {
  return CommandError{IsLinkFailure(status) ? ExitCode::kLink : ExitCode::kRefused, status,
                      std::move(stage), StatusMessage(status) + note};
}

std::string StatusMessage(int32_t status) {
  char text[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(status, text);
  return text;
}

bool IsLinkFailure(int32_t status) {
  // The link's own error numbers, which the parameter library passes through unchanged. A
  // drive that refuses an address or a value (4, 5) answered: that is a refusal, not the link.
  switch (TAMRIX_STATUS_ERROR(status)) {
    case TAMRIX_ERR_NO_RESPONSE:
    case TAMRIX_ERR_NO_SUCH_PORT:
    case TAMRIX_ERR_OUTPUT:
    case TAMRIX_ERR_TRANSPORT_READ:
    case TAMRIX_ERR_TRANSPORT_WRITE:
    case TAMRIX_ERR_NO_TRANSPORT:
      return true;
    default:
      return false;
  }
}

void Check(int32_t status, const std::string& stage) {
  if (status != TAMRIX_OK) throw StatusError(status, stage);
}

}  // namespace tamrix_cli
