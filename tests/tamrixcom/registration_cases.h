// The registration cases that read the same in Linux's class registry and in the system registry
// on Windows: each platform's test says how it reads and writes the registry and calls the
// server's entry points.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "tamrixcom/automation_support.h"

namespace automation_testing {

struct RegistryAccess {
  // Sets a key's default value, creating the key.
  std::function<LONG(const std::string& path, const std::string& text)> set;
  // A key's default value, "<missing>" when the key or the value is not there.
  std::function<std::string(const std::string& path)> text;
  // Removes a key with its subkeys.
  std::function<LONG(const std::string& path)> remove;
  std::function<HRESULT()> registerServer;
  std::function<HRESULT()> unregisterServer;
};

// Unregistration removes the class's own keys and nothing else: a ProgID that another class has
// taken over since, or that names no class, is that class's key now and stays. Unregistering
// again finds nothing of the class left, which is no failure.
inline void ExpectUnregistrationRemovesOnlyWhatIsStillTheClasss(const RegistryAccess& registry) {
  const std::string ours = GuidKey(CLSID_Tamrix);
  std::string oursInLowerCase = ours;
  for (char& c : oursInLowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    const char* description;
    std::string clsid;  // empty: the key has no CLSID subkey
    bool kept;
  };
  const Case cases[] = {
      {"another class owns it", "Another Class", "{00000000-1111-2222-3333-444444444444}", true},
      {"it names no class", "Left Behind", "", true},
      {"it names this class in lower case", "Tamrix Class", oursInLowerCase, false},
  };
  const std::string classKey = "CLSID\\" + ours;
  for (const char* progid : {"TamrixCom.Tamrix", "TamrixCom.Tamrix.1"}) {
    const std::string other = std::string(progid) == "TamrixCom.Tamrix" ? "TamrixCom.Tamrix.1"
                                                                         : "TamrixCom.Tamrix";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(progid) + ": " + c.name);
      ASSERT_EQ(registry.registerServer(), S_OK);
      const std::string clsidKey = std::string(progid) + "\\CLSID";
      ASSERT_EQ(registry.set(progid, c.description), ERROR_SUCCESS);
      if (c.clsid.empty()) {
        ASSERT_EQ(registry.remove(clsidKey), ERROR_SUCCESS);
      } else {
        ASSERT_EQ(registry.set(clsidKey, c.clsid), ERROR_SUCCESS);
      }
      for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time == 1 ? "unregistered" : "unregistered again");
        EXPECT_EQ(registry.unregisterServer(), S_OK);
        EXPECT_EQ(registry.text(progid), c.kept ? c.description : "<missing>");
        EXPECT_EQ(registry.text(clsidKey), c.kept && !c.clsid.empty() ? c.clsid : "<missing>");
        EXPECT_EQ(registry.text(other), "<missing>") << "the class's own ProgID";
        EXPECT_EQ(registry.text(other + "\\CLSID"), "<missing>");
        EXPECT_EQ(registry.text(classKey), "<missing>");
      }
      if (c.kept) {
        EXPECT_EQ(registry.remove(progid), ERROR_SUCCESS);
      }
    }
  }
}

}  // namespace automation_testing
