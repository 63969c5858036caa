#include "tamrix/access/error_message.h"

#include <cstdio>

#include "status/drive_status.h"
#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {

std::string ErrorMessage(int32_t code, const VariableCatalogue& catalogue) {
  using drive_status::VariablePart;
  const int32_t variable = drive_status::VariableOf(code);
  std::string message(drive_status::TextOf(drive_status::ErrorOf(code)));
  if (const drive_status::ContextText* text =
          drive_status::ContextTextOf(drive_status::ContextOf(code))) {
    message += text->suffix;
    if (text->variable == VariablePart::kName) {
      const VariableDefinition* definition = catalogue.at(variable);
      if (definition != nullptr && definition->name != nullptr) {
        message += " at variable--";
        message += definition->name;
      }
    } else if (text->variable == VariablePart::kOrdinal) {
      char ordinal[60];
      std::snprintf(ordinal, sizeof ordinal, " at No.%d variable", variable);
      message += ordinal;
    }
  }
  if (message.size() >= kErrorMessageCapacity) message.resize(kErrorMessageCapacity - 1);
  return message;
}

}  // namespace tamrix
