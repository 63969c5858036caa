// Exported properties of many variables at once: what GetProp_Tamrix answers for each, with every
// register the answers depend on read from the drive once for the whole batch instead of once
// per name (a variable table of node 0 otherwise asks for the command source 159 times).
#include <cstddef>

#include "tamrix.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

extern "C" {

int32_t GetProps_Tamrix(const char* const* names, int32_t count, int32_t* datatypes, double* mins,
                        double* maxs, double* defs, char* units, int32_t unitSize,
                        int32_t* statuses) {
  if (names == nullptr || datatypes == nullptr || mins == nullptr || maxs == nullptr ||
      defs == nullptr || statuses == nullptr || count < 0 ||
      (units != nullptr && unitSize < TAMRIX_UNIT_SIZE)) {
    return status::kInvalidParameter;
  }
  return Guarded(
      [&] {
        // The answers are GetProp_Tamrix's own, name by name in the caller's order (the command
        // source a retired value is put right for, and the current limits' layout, carry over
        // from one name to the next as they do between single calls); only the readings are
        // shared.
        const tamrix::RegisterMap::RememberedReads readOnce(Library().registers);
        int32_t first = status::kOk;
        for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
          char* unit = units == nullptr ? nullptr : units + i * static_cast<size_t>(unitSize);
          statuses[i] = GetProp_Tamrix(names[i], &datatypes[i], &mins[i], &maxs[i], &defs[i], unit);
          if (first == status::kOk) first = statuses[i];
        }
        return first;
      },
      status::kTransferError);
}

}  // extern "C"
