// The registry's file: where it is kept, the checks that it is the user's own, its lock, reading
// it once per operation and replacing it atomically, and transactions that make many changes one.
#include "runtime/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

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

// A file descriptor, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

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

// What the registry may be kept in or read from: the user's own (the effective user's), and
// writable by no one else, so that no other user can have put a server module's name into it.
bool UsersOwn(const struct stat& st) {
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens directory path (relative to at) and checks that it is the user's own: ERROR_FILE_NOT_FOUND
// when it does not exist, ERROR_ACCESS_DENIED when it is someone else's, ERROR_BADDB otherwise.
LONG OpenOwnDirectory(int at, const std::string& path, Descriptor& out) {
  Descriptor dir(openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_BADDB;
  struct stat st {};
  if (fstat(dir.get(), &st) != 0) return ERROR_BADDB;
  if (!UsersOwn(st)) return ERROR_ACCESS_DENIED;
  out = std::move(dir);
  return ERROR_SUCCESS;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Removes what a writer killed between naming its new file and renaming it left beside the file:
// "<file>.new.<pid>" of a process that is gone. This process holds the lock, so a name with its
// own pid is left over too.
void RemoveStaleTemporaries(int dir, const std::string& fileName) {
  const int listed = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* listing = fdopendir(listed);
  if (listing == nullptr) {
    close(listed);
    return;
  }
  const std::string prefix = fileName + ".new.";
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    if (pid == getpid() || (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)) {
      unlinkat(dir, entry->d_name, 0);
    }
  }
  closedir(listing);
}

// Names the unnamed file fd `name` in dir.
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
}

// One operation on the registry: its directory checked and locked, the file found through its
// links, and the tree read from it once.
class Session {
 public:
  // For a change the lock is required; a read goes ahead without one where the directory allows
  // none, and finds an empty registry where there is no directory.
  LONG Open(bool forChange);
  // Replaces the file with the tree.
  LONG Save() const;

  RegistryKey root;

 private:
  LONG Resolve();
  LONG Load();

  Descriptor directory_;
  Descriptor lock_;
  Descriptor fileDirectory_;  // where the file the links end at is, and its name there
  std::string fileName_;
};

LONG Session::Open(bool forChange) {
  const std::optional<std::string> location = RegistryStore::Directory();
  if (!location) return ERROR_ACCESS_DENIED;
  // Only a change makes the registry's place; a read of one that is not there finds it empty.
  if (forChange) MakeDirectories(*location);
  const LONG opened = OpenOwnDirectory(AT_FDCWD, *location, directory_);
  if (opened == ERROR_FILE_NOT_FOUND) return forChange ? ERROR_CANTWRITE : ERROR_SUCCESS;
  if (opened == ERROR_BADDB && forChange) return ERROR_CANTWRITE;
  if (opened != ERROR_SUCCESS) return opened;
  // An exclusive lock for the life of the session, so that two writers never interleave. A read
  // takes the lock where a writer has made it, and makes none itself.
  const int lockFlags = forChange ? O_RDWR | O_CREAT : O_RDONLY | O_NONBLOCK;
  lock_ = Descriptor(openat(directory_.get(), ".lock", lockFlags | O_NOFOLLOW | O_CLOEXEC, 0600));
  while (lock_.valid() && flock(lock_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) lock_.reset();
  }
  if (!lock_.valid() && forChange) return ERROR_CANTWRITE;
  const LONG resolved = Resolve();
  return resolved != ERROR_SUCCESS ? resolved : Load();
}

// Follows the file's links (at most as many as the kernel would) to the file they end at, each
// relative to the directory of its link, without leaving it to path lookup: every directory on
// the way must be the user's own, as the registry's is.
LONG Session::Resolve() {
  constexpr int kMaxLinks = 40;
  Descriptor at(fcntl(directory_.get(), F_DUPFD_CLOEXEC, 0));
  if (!at.valid()) return ERROR_BADDB;
  std::string name = kFileName;
  for (int links = 0;; ++links) {
    char target[PATH_MAX];
    const ssize_t n = readlinkat(at.get(), name.c_str(), target, sizeof target);
    if (n < 0 && (errno == EINVAL || errno == ENOENT)) break;  // a file, or none yet
    if (n < 0 || n == sizeof target || links == kMaxLinks) return ERROR_BADDB;
    const std::string text(target, static_cast<size_t>(n));
    const size_t slash = text.rfind('/');
    std::string base = slash == std::string::npos ? text : text.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") return ERROR_BADDB;
    if (slash != std::string::npos) {
      Descriptor next;
      const LONG opened = OpenOwnDirectory(at.get(), slash == 0 ? "/" : text.substr(0, slash), next);
      if (opened != ERROR_SUCCESS) return opened == ERROR_ACCESS_DENIED ? opened : ERROR_BADDB;
      at = std::move(next);
    }
    name = std::move(base);
  }
  fileDirectory_ = std::move(at);
  fileName_ = std::move(name);
  return ERROR_SUCCESS;
}

// Opened without waiting (a pipe or a device in the file's place never blocks), checked to be a
// regular file of the user's own, then read whole.
LONG Session::Load() {
  Descriptor file(openat(fileDirectory_.get(), fileName_.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return errno == ENOENT ? ERROR_SUCCESS : ERROR_BADDB;
  struct stat st {};
  if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_BADDB;
  if (!UsersOwn(st)) return ERROR_ACCESS_DENIED;
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return ERROR_BADDB;
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ERROR_BADDB;
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  try {
    FromJson(Json::parse(text), root, 0);
  } catch (const std::exception&) {
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

// Writes the tree in the directory of the file it replaces, as a file no one else can have placed
// there (mode 0600): unnamed where the file system allows, so that nothing is left of a writer
// killed while it writes, else under a new name. Synced, renamed over the file (so that the file
// is either the old tree or the new one, never a part), and the directory synced; the new file is
// removed on every failure.
LONG Session::Save() const {
  if (!fileDirectory_.valid()) return ERROR_CANTWRITE;
  const std::string text = ToJson(root).dump(1);
  const int dir = fileDirectory_.get();
  const std::string temp = fileName_ + ".new." + std::to_string(getpid());
  RemoveStaleTemporaries(dir, fileName_);
  bool named = false;
  Descriptor out(openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!out.valid()) {
    out = Descriptor(openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) return ERROR_CANTWRITE;
    named = true;
  }
  bool ok = WriteAll(out.get(), text) && fsync(out.get()) == 0;
  if (ok && !named) ok = named = LinkUnnamed(out.get(), dir, temp);
  ok = close(out.release()) == 0 && ok;
  ok = ok && renameat(dir, temp.c_str(), dir, fileName_.c_str()) == 0;
  if (!ok) {
    if (named) unlinkat(dir, temp.c_str(), 0);
    return ERROR_CANTWRITE;
  }
  fsync(dir);
  return ERROR_SUCCESS;
}

// The calling thread's open transaction.
struct Transaction {
  Session session;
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

LONG RegistryStore::Read(const std::function<LONG(const RegistryKey&)>& reader) {
  if (current) return reader(current->session.root);
  Session session;
  const LONG opened = session.Open(false);
  if (opened != ERROR_SUCCESS) return opened;
  return reader(session.root);
}

LONG RegistryStore::Change(const std::function<LONG(RegistryKey&, bool&)>& edit) {
  bool changed = false;
  if (current) {
    const LONG status = edit(current->session.root, changed);
    current->changed = current->changed || changed;
    return status;
  }
  Session session;
  const LONG opened = session.Open(true);
  if (opened != ERROR_SUCCESS) return opened;
  const LONG status = edit(session.root, changed);
  if (status != ERROR_SUCCESS || !changed) return status;
  return session.Save();
}

LONG RegistryStore::Begin() {
  if (current) {
    ++current->depth;
    return ERROR_SUCCESS;
  }
  auto transaction = std::make_unique<Transaction>();
  const LONG opened = transaction->session.Open(true);
  if (opened != ERROR_SUCCESS) return opened;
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
  return ended->changed ? ended->session.Save() : ERROR_SUCCESS;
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
