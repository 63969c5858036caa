// Loads and unloads the parameter library (and with it the link library) over and over, as a
// front end that loads the libraries for each session does, calling an export of each library
// every time. Each load must give back everything it took: the program fails when the libraries
// are not really unloaded and, in the AddressSanitizer build, through its leak checker at exit,
// which sees a block whose only pointer went with the unloaded library.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCycles = 100;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's leak checker, at exit, is what finds a block a load took and never gave back.
constexpr bool kLeaksChecked = true;
#else
constexpr bool kLeaksChecked = false;
#endif

// One load, a call into each library, one unload. False, with the reason told, on a failure.
bool Cycle(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return false;
  }
  using Count = int32_t (*)();
  const auto variables = reinterpret_cast<Count>(dlsym(library, "GetVarNum_Tamrix"));
  const auto linkType = reinterpret_cast<Count>(dlsym(library, "GetCommType"));
  if (variables == nullptr || linkType == nullptr) {
    std::fprintf(stderr, "the exports are missing from %s\n", path);
    return false;
  }
  if (variables() <= 0 || linkType() != 1) {
    std::fprintf(stderr, "the exports answered wrongly\n");
    return false;
  }
  dlclose(library);
  if (void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD); still != nullptr) {
    dlclose(still);
    std::fprintf(stderr, "%s stayed loaded after dlclose\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBTAMRIX\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < kCycles; ++i) {
    if (!Cycle(argv[1])) return 1;
  }
  std::printf("%d loads and unloads%s\n", kCycles,
              kLeaksChecked ? ", every block checked at exit" : "");
  return 0;
}
