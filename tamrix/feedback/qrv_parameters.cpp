#include "tamrix/feedback/qrv_parameters.h"

#include <algorithm>
#include <array>

#include "tamrix/feedback/names.h"

namespace tamrix::feedback {
namespace {

// In ascending order of name, ignoring case, for the binary search.
constexpr std::array<QrvParameter, 2> kParameters = {{
    {1, "RDSINOffset", 2, 0, false},
    {2, "SINGain", 4, 2, true},
}};

}  // namespace

const QrvParameter* FindQrvParameter(std::string_view name) {
  const auto it = std::lower_bound(kParameters.begin(), kParameters.end(), name,
                                   [](const QrvParameter& p, std::string_view key) {
                                     return CompareIgnoringCase(p.name, key) < 0;
                                   });
  if (it == kParameters.end() || CompareIgnoringCase(it->name, name) != 0) return nullptr;
  return &*it;
}

}  // namespace tamrix::feedback
