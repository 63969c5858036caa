// The motion-network side of the link: which generation of the network library the environment
// selects, and the current network transport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The environment variable that names where a generation's library is installed.
std::string_view DirectoryVariable(RinglinkGeneration generation);

// The library's path must fit a buffer of this many characters, terminator included.
inline constexpr size_t kLibraryPathBuffer = 260;

// The files a generation's library is loaded from, in the order they are tried, for the directory
// its variable names. Generation 3: the directory followed directly by
// ./QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so (on Windows .\QTC\...\xqlvc60.dll); generation 4: the
// directory, a separator unless it ends in one, Win32/, then xqlvc100 or else xqlvc80. None for an
// empty or relative directory: a library is never taken from a place named relative to whatever
// the current directory happens to be, where anyone may have put one. A path that would not fit
// kLibraryPathBuffer is left out, never cut short.
std::vector<std::string> LibraryPaths(RinglinkGeneration generation, const std::string& directory);

}  // namespace commtamrix
