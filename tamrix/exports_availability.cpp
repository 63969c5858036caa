// Exported logic-version check and the questions about one variable: does a firmware version
// have it, is it meaningful for a node as configured, is it a setting or a live reading.
#include <optional>

#include "tamrix.h"
#include "tamrix/catalogue/enabling_rules.h"
#include "tamrix/catalogue/parameter_availability.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

extern "C" {

int32_t CKLogicVersion_Tamrix(bool* yesno) {
  if (yesno == nullptr) return status::kInvalidParameter;
  return Guarded(
      [&] {
        bool atLeast2 = false;
        const int32_t result = tamrix::ParameterAvailability(Library().facts).CheckLogicVersion(atLeast2);
        *yesno = atLeast2;
        return result;
      },
      status::kTransferError);
}

int32_t ParamSupportedByVersion_Tamrix(const char* name, const char* verLW, int32_t onlineVer,
                                       bool* isSupported) {
  // The answer is the flag alone: this call reports no failure, so there is nothing to say about
  // a missing output, and a missing name or version text is simply not supported.
  if (isSupported == nullptr) return 0;
  *isSupported = false;
  if (name == nullptr || verLW == nullptr) return 0;
  *isSupported = Guarded([&] { return tamrix::IsSupportedByFirmware(name, verLW, onlineVer); },
                         false);
  return 0;
}

int32_t GetParamEnabled_Tamrix(const char* name, int32_t node, int32_t* isEnabled) {
  if (name == nullptr || isEnabled == nullptr) return status::kInvalidParameter;
  return Guarded(
      [&] {
        int32_t enabled = *isEnabled;
        const int32_t result =
            tamrix::ParameterAvailability(Library().facts).GetParamEnabled(name, node, enabled);
        *isEnabled = enabled;
        return result;
      },
      status::kTransferError);
}

int32_t GetParamsEnabled_Tamrix(const char* const* names, int32_t count, int32_t node,
                                int32_t* flags) {
  if (names == nullptr || flags == nullptr || count < 0) return status::kInvalidParameter;
  return Guarded(
      [&] {
        const auto size = static_cast<size_t>(count);
        tamrix::RegisterMap::RememberedReads readOnce(Library().registers);
        return tamrix::ParameterAvailability(Library().facts)
            .GetParamsEnabled(std::span(names, size), node, std::span(flags, size));
      },
      status::kTransferError);
}

int32_t GetEnablingSettings_Tamrix(const char* name, char* settings, int32_t size,
                                   int32_t* count) {
  if (name == nullptr || settings == nullptr || size <= 0) return status::kInvalidParameter;
  return Guarded(
      [&] {
        const std::optional<tamrix::DecidingSettings> deciding = tamrix::DecidingSettingsOf(name);
        if (!deciding || deciding->text.size() >= static_cast<size_t>(size)) {
          return status::kInvalidParameter;
        }
        tamrix::CopyText(settings, deciding->text);
        if (count != nullptr) *count = deciding->count;
        return status::kOk;
      },
      status::kTransferError);
}

int32_t GetParamStaticOrDynamic_Tamrix(const char* name, int32_t* type) {
  if (name == nullptr || type == nullptr) return status::kInvalidParameter;
  return Guarded(
      [&] {
        *type = tamrix::IsDynamicVariable(name, Library().link.Type()) ? 1 : 0;
        return status::kOk;
      },
      status::kTransferError);
}

}  // extern "C"
