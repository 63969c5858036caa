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
  // The key at a '\'-separated path below this one (any letter case), null when one is missing.
  RegistryKey* Lookup(std::string_view path) const;
  // The key at path, created with any missing parents.
  RegistryKey& Create(std::string_view path);
};

// The registry file and its lock, for one operation at a time: Read loads the tree; Change loads
// it, applies the edit and, when the edit says so, writes the result atomically. Inside the
// calling thread's transaction (Begin to End) both work on the transaction's tree instead, which
// End writes once.
class RegistryStore {
 public:
  // The directory from TAMRIX_REGISTRY, else the user's data directory; none when the user has
  // no home to keep one in.
  static std::optional<std::string> Directory();
  static std::optional<std::string> FilePath();

  // ERROR_SUCCESS, or the error of the edit; ERROR_ACCESS_DENIED for a registry that has no place
  // or is not the user's own, ERROR_BADDB for a file that cannot be read as one, ERROR_CANTWRITE
  // when the file cannot be written.
  static LONG Read(const std::function<LONG(const RegistryKey& root)>& reader);
  // edit returns its status and sets changed when there is something to write.
  static LONG Change(const std::function<LONG(RegistryKey& root, bool& changed)>& edit);

  // The calling thread's transaction: Begin loads the tree under the lock (nested calls join the
  // open one); the outermost End writes it when something changed and every End said commit.
  static LONG Begin();
  static LONG End(bool commit);
};

// A GUID as the registry's keys name it: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidKey(REFGUID guid);

// A string value of HKEY_CLASSES_ROOT, read in one go: ERROR_FILE_NOT_FOUND when the key or
// value is missing, else as RegistryStore::Read.
LONG RegistryString(const std::string& path, const char* valueName, std::string& value);

// Splits a key path at '\' (empty components are dropped).
std::vector<std::string_view> SplitKeyPath(std::string_view path);

}  // namespace automation

#endif
