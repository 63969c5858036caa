#include "tamrix/access/variable_layouts.h"

#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {

int32_t VariableLayouts::ConversionCodeOf(const VariableDefinition& definition) const {
  const auto limit = definition.name != nullptr ? CurrentLimitNamed(definition.name) : std::nullopt;
  if (!limit) return definition.conversionCode;
  return static_cast<int32_t>(ConversionFor(*limit, ConversionLayout(*limit)));
}

}  // namespace tamrix
