// Exported offline values and properties of the current node.
#include <string>

#include "tamrix.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

namespace {

int CurrentNode() { return Library().configuration().CurrentNode(); }

}  // namespace

extern "C" {

int32_t GetVariable_Tamrix(const char* varname, double* val) {
  if (varname == nullptr || val == nullptr) return status::kInvalidParameter;
  return Guarded(
      [&] {
        double value = 0.0;
        const int32_t result = Library().offline.GetOfflineValue(varname, CurrentNode(), value);
        if (result == status::kOk) *val = value;
        return result;
      },
      status::kTransferError);
}

int32_t PutVariable_Tamrix(const char* varname, double val) {
  if (varname == nullptr) return status::kInvalidParameter;
  return Guarded(
      [&] {
        // The operating mode also decides the node's command units.
        if (std::string_view(varname) == "OpMode") {
          return Library().configurationAccess().SetOpMode(tamrix::TruncToInt(val));
        }
        return Library().offline.PutOfflineValue(varname, val, CurrentNode());
      },
      status::kTransferError);
}

int32_t GetProp_Tamrix(const char* varname, int32_t* datatype, double* min, double* max,
                       double* def, char* unit) {
  if (varname == nullptr || datatype == nullptr || min == nullptr || max == nullptr ||
      def == nullptr) {
    return status::kInvalidParameter;
  }
  return Guarded(
      [&] {
        tamrix::VariableProperties properties;
        const int32_t result = Library().offline.GetProperties(varname, CurrentNode(), properties);
        if (result != status::kOk) return result;
        *datatype = static_cast<int32_t>(properties.datatype);
        *min = properties.min;
        *max = properties.max;
        *def = properties.def;
        const auto text = Library().offline.UnitTextFor(varname, CurrentNode());
        if (!text) return status::kSystemError;
        if (unit != nullptr) tamrix::CopyText(unit, *text);
        return status::kOk;
      },
      status::kTransferError);
}

}  // extern "C"
