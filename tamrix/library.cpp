#include "tamrix/library.h"

namespace tamrix {
namespace {

std::unique_ptr<TamrixLibrary>& Instance() {
  static std::unique_ptr<TamrixLibrary> instance = std::make_unique<TamrixLibrary>();
  return instance;
}

[[maybe_unused]] const bool kBuiltAtLoad = (Instance(), true);

}  // namespace

TamrixLibrary& Library() { return *Instance(); }

void ReloadLibrary() { Instance() = std::make_unique<TamrixLibrary>(); }

}  // namespace tamrix
