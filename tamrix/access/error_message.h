// One line of English for a status code: the error's text, the operation's context and, where
// the code carries one, the variable.
#pragma once

#include <cstdint>
#include <string>

namespace tamrix {

class VariableCatalogue;

// The longest message a code can produce is well below this; callers' buffers hold 120 bytes.
inline constexpr size_t kErrorMessageCapacity = 120;

std::string ErrorMessage(int32_t code, const VariableCatalogue& catalogue);

}  // namespace tamrix
