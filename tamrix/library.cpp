#include "tamrix/library.h"

namespace tamrix {
namespace {

// Loaded as a shared library, the parameter library reaches the drive through the link library,
// which waits on the machine's clock.
std::unique_ptr<TamrixLibrary>& Instance() {
  static std::unique_ptr<TamrixLibrary> instance =
      std::make_unique<TamrixLibrary>(platform::TheSystemClock());
  return instance;
}

[[maybe_unused]] const bool kBuiltAtLoad = (Instance(), true);

}  // namespace

TamrixLibrary& Library() { return *Instance(); }

void ReloadLibrary() { ReloadLibrary(Instance()->link.Clock()); }

void ReloadLibrary(platform::Clock& clock) { Instance() = std::make_unique<TamrixLibrary>(clock); }

}  // namespace tamrix
