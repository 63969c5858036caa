#include "tamrix/access/variable_layouts.h"

#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {

Conversion VariableLayouts::ConversionOf(const VariableDefinition& definition) const {
  const auto limit = definition.name != nullptr ? CurrentLimitNamed(definition.name) : std::nullopt;
  if (!limit) return definition.conversion;
  return ConversionFor(*limit, ConversionLayout(*limit));
}

}  // namespace tamrix
