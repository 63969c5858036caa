#include "tamrix/access/variable_layouts.h"

#include "tamrix/access/variable_dictionary.h"
#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {

Conversion VariableLayouts::ConversionOf(const VariableDefinition& definition) const {
  // The current limits are known by their dictionary entries.
  const CurrentLimitEntry* entry =
      definition.name != nullptr ? VariableDictionary::CurrentLimitEntryNamed(definition.name)
                                 : nullptr;
  if (entry == nullptr) return definition.conversion;
  return ConversionFor(entry->limit, ConversionLayout(entry->limit));
}

}  // namespace tamrix
