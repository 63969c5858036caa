#include "commtamrix/ringlink.h"

#include <optional>
#include <string>

#include "platform/environment.h"

namespace commtamrix {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

RinglinkGenerationInfo InfoFor(RinglinkGeneration generation) {
  switch (generation) {
    case RinglinkGeneration::kV3: return {"V3", 32};
    case RinglinkGeneration::kV4: return {"V4", 64};
    case RinglinkGeneration::kNone: break;
  }
  return {"None", 0};
}

RinglinkGeneration ChooseGeneration(const char* installDir, const char* zpkDir,
                                    const int32_t* preferred) {
  const bool v3 = IsSet(installDir);
  const bool v4 = IsSet(zpkDir);
  if (v3 && v4) {
    return preferred != nullptr && *preferred == 3 ? RinglinkGeneration::kV3
                                                   : RinglinkGeneration::kV4;
  }
  if (v3) return RinglinkGeneration::kV3;
  if (v4) return RinglinkGeneration::kV4;
  return RinglinkGeneration::kNone;
}

RinglinkGeneration ChooseGenerationFromEnvironment(const int32_t* preferred) {
  const std::optional<std::string> installDir = platform::EnvironmentValue("VRN_INSTALL_DIR");
  const std::optional<std::string> zpkDir = platform::EnvironmentValue("VRN_ZPK_DIR");
  return ChooseGeneration(installDir ? installDir->c_str() : nullptr,
                          zpkDir ? zpkDir->c_str() : nullptr, preferred);
}

}  // namespace commtamrix
