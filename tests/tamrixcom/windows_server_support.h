// What the tests of TamrixCom.dll under the system's component runtime share: the module's path,
// the registry as they read and write it, the module's entry points, and a fixture that registers
// the server for each test.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <string>

#include "tamrixcom/automation_support.h"

namespace automation_testing {

// The server module's path as Windows names it (the build's Linux path on Wine's drive Z:).
inline std::string ServerPath() {
  std::string path = "Z:" + std::string(TAMRIXCOM_DLL_PATH);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline constexpr char kServerName[] = "TamrixCom.dll";

inline bool ServerLoaded() { return GetModuleHandleA(kServerName) != nullptr; }


// A value under HKEY_CLASSES_ROOT, "<missing>" when the key or the value is not there.
inline std::string RegistryText(const std::string& path, const char* valueName = nullptr) {
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueA(HKEY_CLASSES_ROOT, path.c_str(), valueName, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return buffer;
}

inline bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

inline LONG SetRegistryText(const std::string& path, const char* text) {
  return RegSetKeyValueA(HKEY_CLASSES_ROOT, path.c_str(), nullptr, REG_SZ, text,
                         static_cast<DWORD>(std::char_traits<char>::length(text) + 1));
}

// Calls one of the entry points of the module at path by name, loading it for the call only.
inline HRESULT CallEntry(const char* name, const std::string& path = ServerPath()) {
  // The wide function: the ANSI one takes no path of MAX_PATH characters or more.
  HMODULE module = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, name)));
  const HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
  FreeLibrary(module);
  return hr;
}

// DllCanUnloadNow of the module the component runtime loaded.
inline HRESULT CanUnloadNow() {
  HMODULE module = GetModuleHandleA(kServerName);
  if (module == nullptr) return E_UNEXPECTED;
  auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
  return entry != nullptr ? entry() : E_NOINTERFACE;
}

// Each test runs in a single-threaded apartment with the server registered, and leaves the
// registry without it.
class RegisteredServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(CallEntry("DllRegisterServer"), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_EQ(CallEntry("DllUnregisterServer"), S_OK);
    CoUninitialize();
  }

  Ref<ITamrix4> Create(const wchar_t* progid = L"TamrixCom.Tamrix") {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    Ref<ITamrix4> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix4, object.out()),
              S_OK);
    return object;
  }

  const std::string classKey_ = "CLSID\\" + GuidKey(CLSID_Tamrix);
};

}  // namespace automation_testing
