// What lookups, registrations and unregistrations may change in the class registry, and what they
// must leave as it was: a lookup changes nothing, not even the registry's place; unregistration
// removes only the class's own keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/scratch_directory.h"
#include "tamrixcom/automation_support.h"
#include "tamrixcom/registration_cases.h"
#include "tamrixcom/server_module.h"

namespace {

namespace fs = std::filesystem;
using namespace automation_testing;
using testing_support::ScopedEnv;

// The files and directories below root, as paths relative to it.
std::set<std::string> Contents(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.insert(fs::relative(entry.path(), root).string());
  }
  return names;
}

// A scratch directory that is also the current directory while the object lives.
class ScratchCurrentDirectory {
 public:
  ScratchCurrentDirectory()
      : root_(testing_support::MakeScratchDirectory("tamrix-lookup")), before_(fs::current_path()) {
    fs::current_path(root_);
  }
  ~ScratchCurrentDirectory() {
    fs::current_path(before_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  fs::path before_;
};

struct Lookup {
  const char* name;
  std::function<bool()> findsNothing;  // the call, and whether it answered "not registered"
};

const std::vector<Lookup>& Lookups() {
  static const std::vector<Lookup> lookups = {
      {"CLSIDFromProgID",
       [] {
         CLSID clsid{};
         return CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid) == CO_E_CLASSSTRING;
       }},
      {"CoCreateInstance",
       [] {
         void* object = nullptr;
         return CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4,
                                 &object) == REGDB_E_CLASSNOTREG;
       }},
      {"RegOpenKeyPath", [] { return RegOpenKeyPath(HKEY_CLASSES_ROOT, "CLSID") == ERROR_FILE_NOT_FOUND; }},
      {"RegGetStringValue",
       [] {
         char buffer[64];
         DWORD size = sizeof buffer;
         return RegGetStringValue(HKEY_CLASSES_ROOT, "TamrixCom.Tamrix\\CLSID", nullptr, buffer,
                                  &size) == ERROR_FILE_NOT_FOUND;
       }},
      {"RegEnumKeyName",
       [] {
         char buffer[64];
         return RegEnumKeyName(HKEY_CLASSES_ROOT, "CLSID", 0, buffer, sizeof buffer) ==
                ERROR_FILE_NOT_FOUND;
       }},
      {"LoadRegTypeLib",
       [] {
         ITypeLib* library = nullptr;
         return LoadRegTypeLib(LIBID_TamrixCOMLib, 2, 2, 0x409, &library) ==
                TYPE_E_LIBNOTREGISTERED;
       }},
  };
  return lookups;
}

// Where the registry is said to be, relative to the current directory or in full, and whether
// its directory is there already (empty) or not at all.
struct Place {
  const char* name;
  bool relative;
  bool exists;
};

constexpr Place kPlaces[] = {
    {"a relative path that is not there", true, false},
    {"a full path that is not there", false, false},
    {"an empty directory", false, true},
};

TEST(RegistryLookup, FindsNothingInARegistryThatIsNotThereAndCreatesNothing) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    ScratchCurrentDirectory scratch;
    const fs::path registry = place.relative ? fs::path("nested/registry")
                                             : scratch.root() / "nested" / "registry";
    if (place.exists) fs::create_directories(registry);
    const std::set<std::string> before = Contents(scratch.root());
    ScopedEnv env("TAMRIX_REGISTRY", registry.c_str());
    for (const Lookup& lookup : Lookups()) {
      SCOPED_TRACE(lookup.name);
      EXPECT_TRUE(lookup.findsNothing());
      EXPECT_EQ(Contents(scratch.root()), before) << "a lookup changed the registry's place";
    }
    // A change is what makes the registry's place.
    ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "TamrixCom.Tamrix\\CLSID", nullptr,
                                GuidKey(CLSID_Tamrix).c_str()),
              ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(scratch.root() / "nested/registry/HKEY_CLASSES_ROOT.json"));
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"TamrixCom.Tamrix", &clsid), S_OK);
  }
}

// ---- Unregistration ----------------------------------------------------------------------

TEST(Unregistration, RemovesOnlyWhatIsStillTheClasssAndMayBeRepeated) {
  TemporaryRegistry temporary;
  ServerModuleHandle module;
  RegistryAccess registry{
      [](const std::string& path, const std::string& text) {
        return RegSetStringValue(HKEY_CLASSES_ROOT, path.c_str(), nullptr, text.c_str());
      },
      [](const std::string& path) { return RegistryValue(path); },
      [](const std::string& path) { return RegDeleteKeyTree(HKEY_CLASSES_ROOT, path.c_str()); },
      [&module] { return module.Register(); },
      [&module] { return module.Unregister(); },
  };
  ExpectUnregistrationRemovesOnlyWhatIsStillTheClasss(registry);
}

}  // namespace
