// Registration on Windows: the system registry and the system's type-library registration. The
// system registry changes key by key, so a change that must be one is made undoable: the trees it
// may touch are read first and put back when a step fails.
#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "tamrixcom/module.h"
#include "tamrixcom/system_registry.h"
#include "tamrixcom/type_library_version.h"

namespace tamrixcom::system_registry {
namespace {

// A key below parent, opened, or created when missing; closed when done.
class Key {
 public:
  enum class Missing { kFails, kIsCreated };
  Key(HKEY parent, const std::string& path, REGSAM access, Missing missing) {
    status_ = missing == Missing::kIsCreated
                  ? RegCreateKeyExA(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    access, nullptr, &key_, nullptr)
                  : RegOpenKeyExA(parent, path.c_str(), 0, access, &key_);
  }
  ~Key() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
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

// A key as it was read: its values (name, type, data) and its subkeys, with their names.
struct SavedKey {
  struct Value {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const Value&) const = default;
  };
  std::vector<Value> values;
  std::vector<std::pair<std::string, SavedKey>> subkeys;
  bool operator==(const SavedKey&) const = default;
};

// Reads the key at path below parent with everything in it; ERROR_FILE_NOT_FOUND when there is
// none.
LONG ReadKey(HKEY parent, const std::string& path, SavedKey& out) {
  const Key key(parent, path, KEY_READ, Key::Missing::kFails);
  if (key.status() != ERROR_SUCCESS) return key.status();
  DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
  LONG status = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, &longestSubkey,
                                 nullptr, &values, &longestName, &longestData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return status;
  for (DWORD i = 0; i < values; ++i) {
    SavedKey::Value value;
    std::string name(longestName + 1, '\0');
    value.data.resize(longestData);
    DWORD nameSize = longestName + 1, dataSize = longestData;
    status = RegEnumValueA(key.get(), i, name.data(), &nameSize, nullptr, &value.type,
                           value.data.data(), &dataSize);
    if (status != ERROR_SUCCESS) return status;
    value.name.assign(name.data(), nameSize);
    value.data.resize(dataSize);
    out.values.push_back(std::move(value));
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    std::string name(longestSubkey + 1, '\0');
    DWORD nameSize = longestSubkey + 1;
    status = RegEnumKeyExA(key.get(), i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    name.resize(nameSize);
    SavedKey sub;
    status = ReadKey(key.get(), name, sub);
    if (status != ERROR_SUCCESS) return status;
    out.subkeys.emplace_back(std::move(name), std::move(sub));
  }
  return ERROR_SUCCESS;
}

// Writes saved as the key at path below parent, which is not there.
LONG WriteKey(HKEY parent, const std::string& path, const SavedKey& saved) {
  const Key key(parent, path, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, Key::Missing::kIsCreated);
  LONG status = key.status();
  for (const SavedKey::Value& value : saved.values) {
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExA(key.get(), value.name.c_str(), 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size()));
  }
  for (const auto& [name, sub] : saved.subkeys) {
    if (status != ERROR_SUCCESS) return status;
    status = WriteKey(key.get(), name, sub);
  }
  return status;
}

// A tree of HKEY_CLASSES_ROOT as it was before a change: absent, or the key with all it holds.
struct SavedTree {
  std::string path;
  std::optional<SavedKey> key;
};

// Puts a tree back as it was, when it is not so now.
void Restore(const SavedTree& tree) {
  SavedKey now;
  const LONG read = ReadKey(HKEY_CLASSES_ROOT, tree.path, now);
  if (read == ERROR_FILE_NOT_FOUND && !tree.key) return;
  if (read == ERROR_SUCCESS && tree.key && now == *tree.key) return;
  RegDeleteTreeA(HKEY_CLASSES_ROOT, tree.path.c_str());
  if (tree.key) WriteKey(HKEY_CLASSES_ROOT, tree.path, *tree.key);
}

// The trees the type library's registration writes: its own key and those of its interfaces.
std::vector<std::string> TypeLibraryTrees(ITypeLib* library) {
  std::vector<std::string> trees;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes))) {
    trees.push_back("TypeLib\\" + GuidText(attributes->guid));
    library->ReleaseTLibAttr(attributes);
  }
  const UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    TYPEKIND kind{};
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfoType(i, &kind)) ||
        (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH) ||
        FAILED(library->GetTypeInfo(i, &info))) {
      continue;
    }
    TYPEATTR* type = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&type))) {
      const std::string tree = "Interface\\" + GuidText(type->guid);
      if (std::find(trees.begin(), trees.end(), tree) == trees.end()) trees.push_back(tree);
      info->ReleaseTypeAttr(type);
    }
    info->Release();
  }
  return trees;
}

}  // namespace

LONG CreateKey(const std::string& path) {
  return Key(HKEY_CLASSES_ROOT, path, KEY_SET_VALUE, Key::Missing::kIsCreated).status();
}

LONG SetText(const std::string& path, const char* valueName, const std::string& value) {
  const Key key(HKEY_CLASSES_ROOT, path, KEY_SET_VALUE, Key::Missing::kIsCreated);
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

Module::~Module() {
  if (library_ != nullptr) library_->Release();
}

HRESULT Module::Open() {
  // A path longer than the first buffer is truncated without a failure: grow until it fits.
  for (DWORD size = MAX_PATH; path_.empty() && size <= 32768; size *= 2) {
    std::vector<char> buffer(size);
    const DWORD length = GetModuleFileNameA(ServerModule::Instance().Handle(), buffer.data(), size);
    if (length == 0) return E_UNEXPECTED;
    if (length < size) path_.assign(buffer.data(), length);
  }
  // The system loads a class's server, and registers a type library, only from a path shorter
  // than MAX_PATH: a longer one would register a class that cannot be created.
  if (path_.empty() || path_.size() >= MAX_PATH) {
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  const std::wstring path = Wide(path_);
  if (path.empty()) return E_UNEXPECTED;
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library_);
}

HRESULT RegisterModuleTypeLibrary(const Module& module) {
  std::wstring path = Wide(module.path());
  std::wstring directory = Wide(DirectoryOf(module.path()));
  if (path.empty()) return E_UNEXPECTED;
  return RegisterTypeLib(module.library(), path.data(), directory.data());
}

HRESULT UnregisterModuleTypeLibrary() {
  // RegisterTypeLib files the library under the platform of the module that registers it.
  constexpr SYSKIND kPlatform = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
  // The system's removal fails for a library that is not registered, which is nothing to do.
  BSTR registered = nullptr;
  if (FAILED(QueryPathOfRegTypeLib(LIBID_TamrixCOMLib, kTypeLibraryMajor, kTypeLibraryMinor,
                                   kTypeLibraryLocale, &registered))) {
    return S_OK;
  }
  SysFreeString(registered);
  return UnRegisterTypeLib(LIBID_TamrixCOMLib, kTypeLibraryMajor, kTypeLibraryMinor, kTypeLibraryLocale,
                           kPlatform);
}

HRESULT AsOneChange(const Module& module, const std::vector<std::string>& trees,
                    const std::function<HRESULT()>& steps) {
  std::vector<std::string> paths = trees;
  for (std::string& tree : TypeLibraryTrees(module.library())) paths.push_back(std::move(tree));
  std::vector<SavedTree> saved;
  for (const std::string& path : paths) {
    SavedKey key;
    const LONG read = ReadKey(HKEY_CLASSES_ROOT, path, key);
    if (read == ERROR_FILE_NOT_FOUND) {
      saved.push_back({path, std::nullopt});
    } else if (read == ERROR_SUCCESS) {
      saved.push_back({path, std::move(key)});
    } else {
      return Failure(read);  // what cannot be read could not be put back
    }
  }
  HRESULT hr = E_OUTOFMEMORY;
  try {
    hr = steps();
  } catch (const std::bad_alloc&) {
  }
  if (FAILED(hr)) {
    for (const SavedTree& tree : saved) Restore(tree);
  }
  return hr;
}

}  // namespace tamrixcom::system_registry
