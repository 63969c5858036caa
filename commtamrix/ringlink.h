// The motion-network side of the link: which generation of the network library the environment
// selects, and the current network transport.
#pragma once

#include <cstdint>
#include <string_view>

#include "commtamrix/network_transport.h"

namespace commtamrix {

enum class RinglinkGeneration { kNone, kV3, kV4 };

struct RinglinkGenerationInfo {
  std::string_view name;
  int32_t maxNodes;
};

// Generation 3 addresses nodes 0-32, generation 4 nodes 0-64.
RinglinkGenerationInfo InfoFor(RinglinkGeneration generation);

// The generation chosen from the two installation variables (a variable counts only when set and
// non-empty). With both set, generation 3 is used only when it was asked for by `preferred`
// (null: no preference).
RinglinkGeneration ChooseGeneration(const char* installDir, const char* zpkDir,
                                    const int32_t* preferred);

// The same choice from the process environment (VRN_INSTALL_DIR and VRN_ZPK_DIR).
RinglinkGeneration ChooseGenerationFromEnvironment(const int32_t* preferred);

}  // namespace commtamrix
