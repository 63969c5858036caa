// Registration on Windows: the system registry and the system's type-library registration.
#include <new>
#include <utility>
#include <vector>

#include "tamrixcom/module.h"
#include "tamrixcom/system_registry.h"

namespace tamrixcom::system_registry {
namespace {

// A key of HKEY_CLASSES_ROOT, created when missing and closed when done.
class CreatedKey {
 public:
  explicit CreatedKey(const std::string& path) {
    status_ = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key_, nullptr);
  }
  ~CreatedKey() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  CreatedKey(const CreatedKey&) = delete;
  CreatedKey& operator=(const CreatedKey&) = delete;
  LONG status() const { return status_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  LONG status_;
};

// A text of the ANSI code page as UTF-16, which the type-library functions take.
std::wstring Wide(const std::string& text) {
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), needed);
  wide.resize(static_cast<size_t>(needed - 1));
  return wide;
}

std::string DirectoryOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

// The library's version and locale, as its IDL declares them.
constexpr WORD kMajor = 2;
constexpr WORD kMinor = 2;
constexpr LCID kLocale = 0x409;

}  // namespace

LONG CreateKey(const std::string& path) { return CreatedKey(path).status(); }

LONG SetText(const std::string& path, const char* valueName, const std::string& value) {
  const CreatedKey key(path);
  if (key.status() != ERROR_SUCCESS) return key.status();
  return RegSetValueExA(key.get(), valueName, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

LONG GetText(const std::string& path, const char* valueName, std::string& value) {
  DWORD size = 0;
  LONG status = RegGetValueA(HKEY_CLASSES_ROOT, path.c_str(), valueName, RRF_RT_REG_SZ, nullptr,
                             nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  std::string text(size, '\0');
  status = RegGetValueA(HKEY_CLASSES_ROOT, path.c_str(), valueName, RRF_RT_REG_SZ, nullptr,
                        text.data(), &size);
  if (status != ERROR_SUCCESS) return status;
  text.resize(size > 0 ? size - 1 : 0);  // the size counts the terminator
  value = std::move(text);
  return ERROR_SUCCESS;
}

LONG DeleteTree(const std::string& path) { return RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str()); }

std::string GuidText(REFGUID guid) {
  OLECHAR wide[40] = {};
  const int length = StringFromGUID2(guid, wide, 40);
  // The text is ASCII (hexadecimal digits, dashes and braces); length counts its terminator.
  return length > 0 ? std::string(wide, wide + length - 1) : std::string();
}

HRESULT Failure(LONG status) { return HRESULT_FROM_WIN32(static_cast<DWORD>(status)); }

std::string ModulePath() {
  // A path longer than the first buffer is truncated without a failure: grow until it fits.
  try {
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
      std::vector<char> buffer(size);
      const DWORD length =
          GetModuleFileNameA(ServerModule::Instance().Handle(), buffer.data(), size);
      if (length == 0) return {};
      if (length < size) return std::string(buffer.data(), length);
    }
  } catch (const std::bad_alloc&) {
  }
  return {};
}

HRESULT RegisterModuleTypeLibrary(const std::string& module) {
  std::wstring path = Wide(module);
  std::wstring directory = Wide(DirectoryOf(module));
  if (path.empty()) return E_UNEXPECTED;
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
  if (FAILED(hr)) return hr;
  hr = RegisterTypeLib(library, path.data(), directory.data());
  library->Release();
  return hr;
}

HRESULT UnregisterModuleTypeLibrary() {
  // RegisterTypeLib files the library under the platform of the module that registers it.
  constexpr SYSKIND kPlatform = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
  // The system's removal fails for a library that is not registered, which is nothing to do.
  BSTR registered = nullptr;
  if (FAILED(QueryPathOfRegTypeLib(LIBID_TamrixCOMLib, kMajor, kMinor, kLocale, &registered))) {
    return S_OK;
  }
  SysFreeString(registered);
  return UnRegisterTypeLib(LIBID_TamrixCOMLib, kMajor, kMinor, kLocale, kPlatform);
}

// The system registry changes key by key; a failing step ends the steps and the ones done before
// it are kept.
HRESULT AsOneChange(HRESULT (*steps)()) {
  try {
    return steps();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tamrixcom::system_registry
