// Exported value strings: the display texts, indices and values of enumerated variables' choices,
// on the current node.
#include <optional>
#include <string>

#include "tamrix.h"
#include "tamrix/catalogue/value_strings.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

namespace {

tamrix::ValueStrings Strings() { return tamrix::ValueStrings(Library().facts); }

int CurrentNode() { return Library().configuration().CurrentNode(); }

bool CopyIfFound(const std::optional<std::string>& text, char* valstr) {
  if (!text) return false;
  tamrix::CopyText(valstr, *text);
  return true;
}

}  // namespace

extern "C" {

bool GetValStr_Tamrix(const char* name, int32_t val, char* valstr) {
  if (name == nullptr || valstr == nullptr) return false;
  return Guarded(
      [&] { return CopyIfFound(Strings().DisplayTextOfValue(name, val, CurrentNode()), valstr); },
      false);
}

bool GetIdxStr_Tamrix(const char* name, int32_t idx, char* valstr) {
  if (name == nullptr || valstr == nullptr) return false;
  return Guarded(
      [&] { return CopyIfFound(Strings().DisplayTextOfIndex(name, idx, CurrentNode()), valstr); },
      false);
}

int32_t GetValIdx_Tamrix(const char* name, int32_t val, int32_t* idx) {
  const int32_t result =
      name == nullptr ? tamrix::kNotEnumerated
                      : Guarded([&] { return Strings().IndexOfValue(name, val, CurrentNode()); },
                                tamrix::kNotEnumerated);
  // The answer is the result itself; the output is a copy, for callers that want one.
  if (idx != nullptr) *idx = result;
  return result;
}

int32_t GetIdxVal_Tamrix(const char* name, int32_t idx, int32_t* val) {
  const int32_t result =
      name == nullptr ? tamrix::kNotEnumerated
                      : Guarded([&] { return Strings().ValueOfIndex(name, idx, CurrentNode()); },
                                tamrix::kNotEnumerated);
  // The answer is the result itself; the output is a copy, for callers that want one.
  if (val != nullptr) *val = result;
  return result;
}

}  // extern "C"
