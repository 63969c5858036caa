// TamrixCom.dll's registration in the system registry as one change: a registration that cannot
// be completed leaves the one before it as it was, and unregistration removes only what is still
// the class's.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tamrixcom/automation_support.h"
#include "tamrixcom/registration_cases.h"
#include "tamrixcom/windows_server_support.h"

namespace {

using namespace automation_testing;

std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A copy of the server module in a nested directory of the build's, at a path of `length`
// characters at least, removed when done. The system's file functions take such a path only
// with the "\\?\" prefix.
class LongPathCopy {
 public:
  explicit LongPathCopy(size_t length) {
    std::string directory = ServerPath().substr(0, ServerPath().rfind('\\'));
    while (directory.size() + 1 + sizeof kServerName < length) {
      directory += "\\" + std::string(40, 'd');
      if (!CreateDirectoryW(Widened("\\\\?\\" + directory).c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        return;
      }
      directories_.push_back(directory);
    }
    path_ = directory + "\\" + kServerName;
    if (!CopyFileW(Widened("\\\\?\\" + ServerPath()).c_str(), Widened("\\\\?\\" + path_).c_str(),
                   FALSE)) {
      path_.clear();
    }
  }
  ~LongPathCopy() {
    if (!path_.empty()) DeleteFileW(Widened("\\\\?\\" + path_).c_str());
    for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) {
      RemoveDirectoryW(Widened("\\\\?\\" + *it).c_str());
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::vector<std::string> directories_;
  std::string path_;
};

// The values a registration writes, and a key of the old class tree that registering replaces.
std::vector<std::pair<std::string, const char*>> RegisteredValues() {
  const std::string classKey = "CLSID\\" + GuidKey(CLSID_Tamrix);
  std::vector<std::pair<std::string, const char*>> values;
  for (const RegistryEntry& entry : ClassRegistration(ServerPath())) {
    values.emplace_back(entry.path, entry.valueName);
  }
  values.emplace_back("TypeLib\\" + GuidKey(LIBID_TamrixCOMLib) + "\\2.2\\409\\win32", nullptr);
  values.emplace_back("Interface\\" + GuidKey(IID_ITamrix4) + "\\TypeLib", nullptr);
  values.emplace_back(classKey + "\\Stale", nullptr);
  return values;
}

std::vector<std::string> Read(const std::vector<std::pair<std::string, const char*>>& values) {
  std::vector<std::string> texts;
  for (const auto& [path, name] : values) texts.push_back(RegistryText(path, name));
  return texts;
}

// A registration that fails, before anything is written or part-way, leaves every value of the
// registration before it as it was, and the class can still be created.
TEST_F(RegisteredServer, ARegistrationThatFailsLeavesTheOneBeforeIt) {
  const std::string libraryKey = "TypeLib\\" + GuidKey(LIBID_TamrixCOMLib);
  struct Case {
    const char* name;
    // Prepares the failure and returns the module to register; cleans up when given true.
    std::function<std::string(bool cleanUp)> module;
  };
  LongPathCopy copy(316);
  ASSERT_FALSE(copy.path().empty()) << "no copy of the module at a long path";
  ASSERT_GE(copy.path().size(), 316u);
  HMODULE loaded = LoadLibraryW(Widened(copy.path()).c_str());
  ASSERT_NE(loaded, nullptr) << "the copy cannot be loaded, so its registration cannot run";
  FreeLibrary(loaded);
  const Case cases[] = {
      // A module at a path too long for the system to create the class from.
      {"a module at a 316-character path",
       [&copy](bool) { return copy.path(); }},
      // The type library's key cannot take the subkeys its registration writes (a volatile key's
      // subkeys must be volatile too), so the last step fails after the script was written.
      {"a type library key that takes no subkeys",
       [&libraryKey](bool cleanUp) {
         RegDeleteTreeA(HKEY_CLASSES_ROOT, libraryKey.c_str());
         if (cleanUp) return std::string();
         HKEY key = nullptr;
         EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, libraryKey.c_str(), 0, nullptr,
                                   REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         RegCloseKey(key);
         return ServerPath();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
    ASSERT_EQ(SetRegistryText(classKey_ + "\\Stale", "from before"), ERROR_SUCCESS);
    const std::string module = c.module(false);
    const std::vector<std::string> before = Read(RegisteredValues());
    const HRESULT hr = CallEntry("DllRegisterServer", module);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(Read(RegisteredValues()), before);
    c.module(true);
    EXPECT_TRUE(Create()) << "the class can be created as before";
    CoFreeUnusedLibraries();
  }
}

TEST_F(RegisteredServer, UnregistrationRemovesOnlyWhatIsStillTheClasssAndMayBeRepeated) {
  RegistryAccess registry{
      [](const std::string& path, const std::string& text) {
        return SetRegistryText(path, text.c_str());
      },
      [](const std::string& path) { return RegistryText(path); },
      [](const std::string& path) { return RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str()); },
      [] { return CallEntry("DllRegisterServer"); },
      [] { return CallEntry("DllUnregisterServer"); },
  };
  ExpectUnregistrationRemovesOnlyWhatIsStillTheClasss(registry);
}

}  // namespace
