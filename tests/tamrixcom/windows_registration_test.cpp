// TamrixCom.dll's registration in the system registry: unregistration removes only what is still
// the class's.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "tamrixcom/automation_support.h"
#include "tamrixcom/registration_cases.h"
#include "tamrixcom/windows_server_support.h"

namespace {

using namespace automation_testing;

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
