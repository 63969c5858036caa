// Name comparison of the feedback-device tables: ASCII letters without regard to case.
#pragma once

#include <string_view>

namespace tamrix::feedback {

// Negative, zero or positive as `a` sorts before, with or after `b`, both upper-cased.
int CompareIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tamrix::feedback
