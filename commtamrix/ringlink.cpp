#include "commtamrix/ringlink.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dynamic_library.h"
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

std::string_view DirectoryVariable(RinglinkGeneration generation) {
  return generation == RinglinkGeneration::kV3 ? "VRN_INSTALL_DIR" : "VRN_ZPK_DIR";
}

std::vector<std::string> LibraryPaths(RinglinkGeneration generation, const std::string& directory) {
  if (directory.empty() || !std::filesystem::path(directory).is_absolute()) return {};
  std::vector<std::string> candidates;
  if (generation == RinglinkGeneration::kV3) {
    // The directory is used as it stands: the file's path follows it directly.
    candidates.push_back(directory + platform::NativePath("./QTC/LIB/WINNT/MSVC/RELEASE/") +
                         platform::LibraryFileName("xqlvc60"));
  } else if (generation == RinglinkGeneration::kV4) {
    const std::string separator = platform::NativePath("/");
    std::string folder = directory;
    if (folder.back() != separator.back()) folder += separator;
    folder += platform::NativePath("Win32/");
    for (const char* stem : {"xqlvc100", "xqlvc80"}) {
      candidates.push_back(folder + platform::LibraryFileName(stem));
    }
  }
  std::vector<std::string> paths;
  for (std::string& path : candidates) {
    if (path.size() < kLibraryPathBuffer) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace commtamrix
