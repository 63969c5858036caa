#include "commtamrix/ringlink.h"

#include <cstdlib>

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
  return ChooseGeneration(std::getenv("VRN_INSTALL_DIR"), std::getenv("VRN_ZPK_DIR"), preferred);
}

}  // namespace commtamrix
