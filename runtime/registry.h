// The class registry: a tree of keys, each with a default value and named string values, kept in
// one JSON file that every change replaces whole.
#ifndef TAMRIX_RUNTIME_REGISTRY_H
#define TAMRIX_RUNTIME_REGISTRY_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/tamrixrt.h"

namespace automation {

struct RegistryKey {
  std::string name;
  std::optional<std::string> defaultValue;
  std::vector<std::pair<std::string, std::string>> values;  // in the order set
  std::vector<std::unique_ptr<RegistryKey>> subkeys;          // in the order created

  RegistryKey* Find(std::string_view child) const;          // any letter case
  RegistryKey& FindOrAdd(std::string_view child);
  bool Remove(std::string_view child);
  const std::string* Value(std::string_view valueName) const;  // empty name: the default value
  void SetValue(std::string_view valueName, std::string value);
};

// The registry file and its lock, for one operation at a time: Read loads the tree; Change loads
// it, applies the edit and, when the edit says so, writes the result atomically.
class RegistryStore {
 public:
  // The directory from TAMRIX_REGISTRY, else the user's data directory.
  static std::string Directory();
  static std::string FilePath();

  // ERROR_SUCCESS, or the error of the edit, ERROR_BADDB for an unreadable file, ERROR_CANTWRITE
  // when the file cannot be written.
  static LONG Read(const std::function<LONG(const RegistryKey& root)>& reader);
  // edit returns its status and sets changed when there is something to write.
  static LONG Change(const std::function<LONG(RegistryKey& root, bool& changed)>& edit);
};

// A GUID as the registry's keys name it: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidKey(REFGUID guid);

// A string value of HKEY_CLASSES_ROOT, empty when the key or value is missing.
std::string RegistryString(const std::string& path, const char* valueName = nullptr);

// Splits a key path at '\' (empty components are dropped).
std::vector<std::string_view> SplitKeyPath(std::string_view path);

}  // namespace automation

#endif
