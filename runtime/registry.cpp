#include "runtime/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace automation {
namespace {

using Json = nlohmann::json;

constexpr const char* kFileName = "HKEY_CLASSES_ROOT.json";

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

Json ToJson(const RegistryKey& key) {
  Json j = Json::object();
  j["name"] = key.name;
  if (key.defaultValue) j["default"] = *key.defaultValue;
  Json values = Json::array();
  for (const auto& [name, value] : key.values) values.push_back(Json::array({name, value}));
  j["values"] = values;
  Json subkeys = Json::array();
  for (const auto& sub : key.subkeys) subkeys.push_back(ToJson(*sub));
  j["keys"] = subkeys;
  return j;
}

void FromJson(const Json& j, RegistryKey& key, int depth) {
  if (depth > 64) throw std::runtime_error("registry nested too deep");
  key.name = j.at("name").get<std::string>();
  if (j.contains("default")) key.defaultValue = j.at("default").get<std::string>();
  for (const auto& v : j.at("values")) {
    key.values.emplace_back(v.at(0).get<std::string>(), v.at(1).get<std::string>());
  }
  for (const auto& s : j.at("keys")) {
    auto sub = std::make_unique<RegistryKey>();
    FromJson(s, *sub, depth + 1);
    key.subkeys.push_back(std::move(sub));
  }
}

bool MakeDirectories(const std::string& path) {
  std::string partial;
  std::stringstream parts(path);
  std::string part;
  if (!path.empty() && path[0] == '/') partial = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    partial += part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    partial += '/';
  }
  return true;
}

// The home the password database gives the real user; empty when it gives none, or none that is
// a full path.
std::string DatabaseHome() {
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return {};
  return found->pw_dir;
}

// An exclusive lock on the registry directory's lock file for the life of the object, so that
// two processes never interleave a read-modify-write.
class RegistryLock {
 public:
  explicit RegistryLock(const std::string& directory) {
    if (!MakeDirectories(directory)) return;
    fd_ = open((directory + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RegistryLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

LONG Load(const std::string& file, RegistryKey& root) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return errno == ENOENT ? ERROR_SUCCESS : ERROR_BADDB;
  try {
    FromJson(Json::parse(in), root, 0);
  } catch (const std::exception&) {
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

// Writes next to the file and renames over it, so that the file is either the old tree or the
// new one, never a part.
LONG Save(const std::string& directory, const std::string& file, const RegistryKey& root) {
  const std::string text = ToJson(root).dump(1);
  const std::string temp = file + ".new." + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return ERROR_CANTWRITE;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), file.c_str()) != 0) {
    unlink(temp.c_str());
    return ERROR_CANTWRITE;
  }
  const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return ERROR_SUCCESS;
}

// The calling thread's open transaction: the lock, and the tree read once at its beginning.
struct Transaction {
  std::string directory;
  std::string file;
  std::unique_ptr<RegistryLock> lock;
  RegistryKey root;
  int depth = 0;
  bool changed = false;
  bool dropped = false;  // an End said not to commit
};

thread_local std::unique_ptr<Transaction> current;

}  // namespace

RegistryKey* RegistryKey::Find(std::string_view child) const {
  for (const auto& sub : subkeys) {
    if (SameName(sub->name, child)) return sub.get();
  }
  return nullptr;
}

RegistryKey& RegistryKey::FindOrAdd(std::string_view child) {
  if (RegistryKey* found = Find(child)) return *found;
  subkeys.push_back(std::make_unique<RegistryKey>());
  subkeys.back()->name = std::string(child);
  return *subkeys.back();
}

bool RegistryKey::Remove(std::string_view child) {
  for (auto it = subkeys.begin(); it != subkeys.end(); ++it) {
    if (SameName((*it)->name, child)) {
      subkeys.erase(it);
      return true;
    }
  }
  return false;
}

const std::string* RegistryKey::Value(std::string_view valueName) const {
  if (valueName.empty()) return defaultValue ? &*defaultValue : nullptr;
  for (const auto& [name, value] : values) {
    if (SameName(name, valueName)) return &value;
  }
  return nullptr;
}

void RegistryKey::SetValue(std::string_view valueName, std::string value) {
  if (valueName.empty()) {
    defaultValue = std::move(value);
    return;
  }
  for (auto& [name, existing] : values) {
    if (SameName(name, valueName)) {
      existing = std::move(value);
      return;
    }
  }
  values.emplace_back(std::string(valueName), std::move(value));
}

std::optional<std::string> RegistryStore::Directory() {
  if (const char* dir = std::getenv("TAMRIX_REGISTRY"); dir != nullptr && *dir != 0) return dir;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
    return std::string(data) + "/tamrix/registry";
  }
  // Only a full path names a home; anything else would put the registry in the current directory.
  const char* variable = std::getenv("HOME");
  const std::string home = variable != nullptr && *variable == '/' ? variable : DatabaseHome();
  if (home.empty()) return std::nullopt;
  return home + "/.local/share/tamrix/registry";
}

std::optional<std::string> RegistryStore::FilePath() {
  std::optional<std::string> directory = Directory();
  if (directory) *directory += std::string("/") + kFileName;
  return directory;
}

RegistryKey* RegistryKey::Lookup(std::string_view path) const {
  RegistryKey* key = const_cast<RegistryKey*>(this);
  for (auto part : SplitKeyPath(path)) {
    key = key->Find(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

RegistryKey& RegistryKey::Create(std::string_view path) {
  RegistryKey* key = this;
  for (auto part : SplitKeyPath(path)) key = &key->FindOrAdd(part);
  return *key;
}

LONG RegistryStore::Read(const std::function<LONG(const RegistryKey&)>& reader) {
  if (current) return reader(current->root);
  const std::optional<std::string> location = Directory();
  if (!location) return ERROR_ACCESS_DENIED;
  const std::string& directory = *location;
  RegistryLock lock(directory);
  RegistryKey root;
  const LONG loaded = Load(directory + "/" + kFileName, root);
  if (loaded != ERROR_SUCCESS) return loaded;
  return reader(root);
}

LONG RegistryStore::Change(const std::function<LONG(RegistryKey&, bool&)>& edit) {
  bool changed = false;
  if (current) {
    const LONG status = edit(current->root, changed);
    current->changed = current->changed || changed;
    return status;
  }
  const std::optional<std::string> location = Directory();
  if (!location) return ERROR_ACCESS_DENIED;
  const std::string& directory = *location;
  RegistryLock lock(directory);
  if (!lock.held()) return ERROR_CANTWRITE;
  const std::string file = directory + "/" + kFileName;
  RegistryKey root;
  const LONG loaded = Load(file, root);
  if (loaded != ERROR_SUCCESS) return loaded;
  const LONG status = edit(root, changed);
  if (status != ERROR_SUCCESS || !changed) return status;
  return Save(directory, file, root);
}

LONG RegistryStore::Begin() {
  if (current) {
    ++current->depth;
    return ERROR_SUCCESS;
  }
  auto transaction = std::make_unique<Transaction>();
  const std::optional<std::string> location = Directory();
  if (!location) return ERROR_ACCESS_DENIED;
  transaction->directory = *location;
  transaction->file = transaction->directory + "/" + kFileName;
  transaction->lock = std::make_unique<RegistryLock>(transaction->directory);
  if (!transaction->lock->held()) return ERROR_CANTWRITE;
  const LONG loaded = Load(transaction->file, transaction->root);
  if (loaded != ERROR_SUCCESS) return loaded;
  transaction->depth = 1;
  current = std::move(transaction);
  return ERROR_SUCCESS;
}

LONG RegistryStore::End(bool commit) {
  if (!current) return ERROR_INVALID_PARAMETER;
  current->dropped = current->dropped || !commit;
  if (--current->depth > 0) return ERROR_SUCCESS;
  const std::unique_ptr<Transaction> ended = std::move(current);
  if (ended->dropped) return commit ? ERROR_CANTWRITE : ERROR_SUCCESS;
  return ended->changed ? Save(ended->directory, ended->file, ended->root) : ERROR_SUCCESS;
}

std::string GuidKey(REFGUID guid) {
  char text[40];
  StringFromGUID2(guid, text, sizeof text);
  return text;
}

LONG RegistryString(const std::string& path, const char* valueName, std::string& value) {
  return RegistryStore::Read([&](const RegistryKey& tree) {
    const RegistryKey* key = tree.Lookup(path);
    const std::string* found = key != nullptr ? key->Value(valueName != nullptr ? valueName : "")
                                              : nullptr;
    if (found == nullptr) return ERROR_FILE_NOT_FOUND;
    value = *found;
    return ERROR_SUCCESS;
  });
}

std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace automation

namespace {

using automation::RegistryKey;
using automation::RegistryStore;

bool ValidRoot(HKEY root) { return root == HKEY_CLASSES_ROOT; }

LONG Guarded(const std::function<LONG()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_CANTWRITE;
  } catch (const std::exception&) {
    return ERROR_BADDB;
  }
}

// Removes the key at path when allowed(key) says ERROR_SUCCESS; the root itself always stays.
LONG RemoveKey(HKEY root, const char* path, const std::function<LONG(const RegistryKey&)>& allowed) {
  if (!ValidRoot(root) || path == nullptr) return ERROR_INVALID_PARAMETER;
  auto parts = automation::SplitKeyPath(path);
  if (parts.empty()) return ERROR_ACCESS_DENIED;
  return Guarded([&] {
    return RegistryStore::Change([&](RegistryKey& tree, bool& changed) {
      RegistryKey* parent = &tree;
      for (size_t i = 0; i + 1 < parts.size() && parent != nullptr; ++i) {
        parent = parent->Find(parts[i]);
      }
      const RegistryKey* key = parent != nullptr ? parent->Find(parts.back()) : nullptr;
      if (key == nullptr) return ERROR_FILE_NOT_FOUND;
      const LONG status = allowed(*key);
      if (status != ERROR_SUCCESS) return status;
      parent->Remove(parts.back());
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

}  // namespace

extern "C" {

LONG RegCreateKeyPath(HKEY root, const char* path) {
  if (!ValidRoot(root) || path == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    return RegistryStore::Change([&](RegistryKey& tree, bool& changed) {
      if (tree.Lookup(path) == nullptr) {
        tree.Create(path);
        changed = true;
      }
      return ERROR_SUCCESS;
    });
  });
}

LONG RegSetStringValue(HKEY root, const char* path, const char* valueName, const char* value) {
  if (!ValidRoot(root) || path == nullptr || value == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    return RegistryStore::Change([&](RegistryKey& tree, bool& changed) {
      tree.Create(path).SetValue(valueName != nullptr ? valueName : "", value);
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

LONG RegGetStringValue(HKEY root, const char* path, const char* valueName, char* buffer,
                       DWORD* size) {
  if (!ValidRoot(root) || path == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    return RegistryStore::Read([&](const RegistryKey& tree) {
      const RegistryKey* key = tree.Lookup(path);
      const std::string* value = key != nullptr ? key->Value(valueName != nullptr ? valueName : "")
                                                : nullptr;
      if (value == nullptr) return ERROR_FILE_NOT_FOUND;
      const DWORD needed = static_cast<DWORD>(value->size() + 1);
      const DWORD room = *size;
      *size = needed;
      if (buffer == nullptr) return ERROR_SUCCESS;
      if (room < needed) return ERROR_MORE_DATA;
      std::memcpy(buffer, value->c_str(), needed);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegOpenKeyPath(HKEY root, const char* path) {
  if (!ValidRoot(root) || path == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    return RegistryStore::Read([&](const RegistryKey& tree) {
      return tree.Lookup(path) != nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

LONG RegEnumKeyName(HKEY root, const char* path, DWORD index, char* buffer, DWORD size) {
  if (!ValidRoot(root) || path == nullptr || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] {
    return RegistryStore::Read([&](const RegistryKey& tree) {
      const RegistryKey* key = tree.Lookup(path);
      if (key == nullptr) return ERROR_FILE_NOT_FOUND;
      if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
      const std::string& name = key->subkeys[index]->name;
      if (name.size() + 1 > size) return ERROR_MORE_DATA;
      std::memcpy(buffer, name.c_str(), name.size() + 1);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteKeyTree(HKEY root, const char* path) {
  return RemoveKey(root, path, [](const RegistryKey&) { return ERROR_SUCCESS; });
}

LONG RegDeleteEmptyKey(HKEY root, const char* path) {
  return RemoveKey(root, path, [](const RegistryKey& key) {
    const bool empty = key.subkeys.empty() && key.values.empty() && !key.defaultValue;
    return empty ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  });
}

LONG RegBeginTransaction(HKEY root) {
  if (!ValidRoot(root)) return ERROR_INVALID_PARAMETER;
  return Guarded([] { return RegistryStore::Begin(); });
}

LONG RegEndTransaction(HKEY root, BOOL commit) {
  if (!ValidRoot(root)) return ERROR_INVALID_PARAMETER;
  return Guarded([commit] { return RegistryStore::End(commit != FALSE); });
}

LONG RegistryFilePath(char* buffer, DWORD size) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<std::string> path = RegistryStore::FilePath();
  if (!path) return ERROR_ACCESS_DENIED;
  if (path->size() + 1 > size) return ERROR_MORE_DATA;
  std::memcpy(buffer, path->c_str(), path->size() + 1);
  return ERROR_SUCCESS;
}

}  // extern "C"
