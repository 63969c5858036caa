#include "tamrix/access/error_message.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "tamrix/catalogue/variable_catalogue.h"

namespace tamrix {
namespace {

struct ErrorText {
  int32_t error;
  std::string_view text;
};

constexpr ErrorText kErrorTexts[] = {
    {0, "No Response from drive"},
    {2, "No such communication port"},
    {3, "Output error"},
    {4, "Wrong FPGA or EEPROM address in drive"},
    {5, "Sending wrong data to FPGA"},
    {6, "Error reported from FPGA"},
    {7, "Address in FPGA and EEPROM don't match"},
    {8, "Invalid parameter"},
    {9, "Wrong model"},
    {10, "Error during data transfer"},
    {11, "Wrong logic version"},
    {21, "Wrong data type"},
    {22, "Wrong OpMode"},
    {23, "Data is out of range"},
    {31, "Can't open file"},
    {32, "Wrong file format"},
    {33, "Wrong file version"},
    {40, "Wrong QRV data"},
    {41, "Wrong Checksum of QRV data"},
    {42, "Wrong when reading back checking QRV data"},
    {49, "QRV is not ready"},
    {50, "Error when enable QRV diagnostics mode"},
    {51, "Error when disable QRV diagnostics mode"},
    {52, "Error when checking QRV EEPROM Ready"},
};
constexpr std::string_view kSystemError = "System Error";

enum class VariablePart { kName, kOrdinal, kNone };

struct ContextText {
  std::string_view suffix;
  VariablePart variable;
};

// Contexts 1-10.
constexpr ContextText kContextTexts[] = {
    {" when loading from FPGA", VariablePart::kName},
    {" when sending to FPGA", VariablePart::kName},
    {" when loading from EEPROM", VariablePart::kName},
    {" when sending to EEPROM", VariablePart::kName},
    {" when reading file", VariablePart::kOrdinal},
    {" when writing file", VariablePart::kName},
    {" when erasing EEPROM", VariablePart::kNone},
    {" when geting drive mode or model", VariablePart::kNone},
    {" when checking drive logic version", VariablePart::kNone},
    {" when loading default value", VariablePart::kNone},
};

std::string_view TextOf(int32_t error) {
  for (const auto& entry : kErrorTexts) {
    if (entry.error == error) return entry.text;
  }
  return kSystemError;
}

}  // namespace

std::string ErrorMessage(int32_t code, const VariableCatalogue& catalogue) {
  const int32_t error = code % 100;
  const int32_t variable = (code / 100) % 100;
  const int32_t context = code / 10000;
  std::string message(TextOf(error));
  if (context >= 1 && context <= static_cast<int32_t>(std::size(kContextTexts))) {
    const ContextText& text = kContextTexts[context - 1];
    message += text.suffix;
    if (text.variable == VariablePart::kName) {
      const VariableDefinition* definition = catalogue.at(variable);
      if (definition != nullptr && definition->name != nullptr) {
        message += " at variable--";
        message += definition->name;
      }
    } else if (text.variable == VariablePart::kOrdinal) {
      char ordinal[60];
      std::snprintf(ordinal, sizeof ordinal, " at No.%d variable", variable);
      message += ordinal;
    }
  }
  if (message.size() >= kErrorMessageCapacity) message.resize(kErrorMessageCapacity - 1);
  return message;
}

}  // namespace tamrix
