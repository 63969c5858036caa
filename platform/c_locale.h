// Numbers read from texts as the C library reads them in the "C" locale, whatever locale the
// application has set: a decimal point is always a point.
#pragma once

#include <string>

namespace platform {

// The leading number of `text` as strtod reads a number prefix; 0 when there is none.
double LeadingNumberInCLocale(const std::string& text);

}  // namespace platform
