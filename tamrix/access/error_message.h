// One line of English for a status code: the error's text, the operation's context and, where
// the code carries one, the variable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tamrix.h"

namespace tamrix {

class VariableCatalogue;

// The longest message a code can produce is well below this; it is what callers' buffers hold.
inline constexpr size_t kErrorMessageCapacity = TAMRIX_MESSAGE_SIZE;

std::string ErrorMessage(int32_t code, const VariableCatalogue& catalogue);

}  // namespace tamrix
