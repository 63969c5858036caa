// The class registry's reader, given the input as the registry file's content. The file is kept
// in a directory of this process's own (0700, the file 0600, as the runtime demands), which
// TAMRIX_REGISTRY names; nothing else is ever read or written through it.
//
// Every key is walked with RegEnumKeyName and read back with RegOpenKeyPath and RegGetStringValue;
// every top key is asked for as a ProgID, every class under CLSID for its server and every library
// under TypeLib for its module. A server module or type library is only loaded when the registry
// names none, or names a file of the scratch directory (none of which is a module), so no input
// ever makes the process load a library.
//
// Stops on a contradiction: a file that reads for one call and not for another, a read that
// changes the file, a change that touches a file that cannot be read, a size answer that the
// value does not fit, a key that is listed but not found, a ProgID or class answered otherwise
// than its keys say, or a tree that does not come back the same after it was written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "include/tamrixrt.h"

namespace {

[[noreturn]] void Contradiction(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "contradiction: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string directory;  // the scratch directory, without a trailing '/'
std::string file;       // its registry file

void RemoveScratch() {
  unlink(file.c_str());
  unlink((directory + "/.lock").c_str());
  rmdir(directory.c_str());
}

void WriteFile(const uint8_t* data, size_t size) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) Contradiction("cannot write the scratch registry", file);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) Contradiction("cannot write the scratch registry", file);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::string ReadFile() {
  std::string text;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<no file>";
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// A name the registry's paths can reach: not empty, no '\' (a path's separator).
bool Addressable(std::string_view name) {
  return !name.empty() && name.find('\\') == std::string_view::npos;
}

// A module name the runtime may be let to load: none, or a file directly in the scratch directory.
bool HarmlessModule(const std::string& path) {
  if (path.empty()) return true;
  const std::string prefix = directory + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.find_first_of(std::string_view("/\0", 2), prefix.size()) == std::string::npos;
}

// Subkey number index of path, or ERROR_NO_MORE_ITEMS. whole is false for a name with a NUL in
// it, which paths cannot reach: the name's own size does not fit a buffer of its text's.
LONG KeyName(const std::string& path, DWORD index, std::string& name, bool& whole) {
  std::vector<char> buffer(64);
  LONG listed;
  while ((listed = RegEnumKeyName(HKEY_CLASSES_ROOT, path.c_str(), index, buffer.data(),
                                  static_cast<DWORD>(buffer.size()))) == ERROR_MORE_DATA) {
    buffer.resize(buffer.size() * 4);
  }
  if (listed != ERROR_SUCCESS) return listed;
  name = buffer.data();
  std::vector<char> exact(name.size() + 1);
  const LONG again = RegEnumKeyName(HKEY_CLASSES_ROOT, path.c_str(), index, exact.data(),
                                    static_cast<DWORD>(exact.size()));
  if (again != ERROR_SUCCESS && again != ERROR_MORE_DATA) {
    Contradiction("a listed key's name read again as", std::to_string(again));
  }
  whole = again == ERROR_SUCCESS;
  if (whole && name != exact.data()) Contradiction("a listed key's name changed", name);
  return ERROR_SUCCESS;
}

// A string value through the size protocol: the size alone, then a buffer one byte short, then
// one that fits. ERROR_FILE_NOT_FOUND when the key or value is missing.
LONG Value(const std::string& path, const char* valueName, std::string& value) {
  DWORD size = 0;
  const LONG sized = RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, nullptr, &size);
  if (sized != ERROR_SUCCESS) {
    if (sized != ERROR_FILE_NOT_FOUND) Contradiction("a value's size read as", std::to_string(sized));
    return sized;
  }
  if (size == 0) Contradiction("a value of no size, not even its terminator", path);
  std::vector<char> buffer(size + 1, '\x7f');
  DWORD shortSize = size - 1;
  if (RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, buffer.data(), &shortSize) !=
      ERROR_MORE_DATA) {
    Contradiction("a value fitted a buffer one byte shorter than its size", path);
  }
  DWORD fullSize = size;
  if (RegGetStringValue(HKEY_CLASSES_ROOT, path.c_str(), valueName, buffer.data(), &fullSize) !=
          ERROR_SUCCESS ||
      fullSize != size) {
    Contradiction("a value did not fit the size it asked for", path);
  }
  if (buffer[size - 1] != '\0' || buffer[size] != '\x7f') {
    Contradiction("a value not terminated within its size", path);
  }
  value.assign(buffer.data(), size - 1);
  return ERROR_SUCCESS;
}

std::vector<OLECHAR> Wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::vector<OLECHAR> wide(static_cast<size_t>(n) + 1, 0);
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// A top key as a ProgID: S_OK exactly when its "CLSID" key's default value is a GUID.
void CheckProgId(const std::string& name) {
  const std::vector<OLECHAR> wide = Wide(name);
  CLSID clsid{};
  const HRESULT hr = CLSIDFromProgID(wide.data(), &clsid);
  if (hr != S_OK && hr != CO_E_CLASSSTRING) Contradiction("a ProgID answered", std::to_string(hr));
  if (!Addressable(name) || wide.size() - 1 > 255) return;
  std::string text;
  GUID registered{};
  const bool valid = Value(name + "\\CLSID", nullptr, text) == ERROR_SUCCESS && !text.empty() &&
                     GUIDFromString(text.c_str(), &registered) == S_OK;
  if (valid != (hr == S_OK)) Contradiction("a ProgID's answer is not its CLSID key's", name);
  if (valid && !IsEqualGUID(registered, clsid)) Contradiction("a ProgID gave another class", name);
}

// A class under CLSID: its server is asked for when that loads nothing.
void CheckClass(const std::string& name) {
  GUID clsid{};
  if (GUIDFromString(name.c_str(), &clsid) != S_OK) return;
  char canonical[39];
  StringFromGUID2(clsid, canonical, sizeof canonical);
  std::string module;
  const bool registered =
      Value(std::string("CLSID\\") + canonical + "\\InprocServer32", nullptr, module) == ERROR_SUCCESS;
  if (!HarmlessModule(module)) return;
  void* out = &out;
  const HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out);
  const HRESULT expected = registered && !module.empty() ? CO_E_DLLNOTFOUND : REGDB_E_CLASSNOTREG;
  if (hr != expected || out != nullptr) Contradiction("a class's server answered", std::to_string(hr));
}

// A library under TypeLib, in each version its keys name: loaded when every version's module is
// harmless, and then never found.
void CheckTypeLibrary(const std::string& name) {
  GUID libid{};
  if (GUIDFromString(name.c_str(), &libid) != S_OK) return;
  char canonical[39];
  StringFromGUID2(libid, canonical, sizeof canonical);
  const std::string base = std::string("TypeLib\\") + canonical;
  std::vector<std::pair<unsigned, unsigned>> versions;
  std::string version;
  bool whole = true;
  for (DWORD i = 0; KeyName(base, i, version, whole) == ERROR_SUCCESS; ++i) {
    // The module of a version no path reaches cannot be told beforehand.
    if (!whole) return;
    std::string module;
    Value(base + "\\" + version + "\\0\\linux64", nullptr, module);
    if (!HarmlessModule(module)) return;
    unsigned major = 0, minor = 0;
    if (std::sscanf(version.c_str(), "%x.%x", &major, &minor) == 2) versions.emplace_back(major, minor);
  }
  versions.emplace_back(0, 0);
  for (const auto& [major, minor] : versions) {
    ITypeLib* library = reinterpret_cast<ITypeLib*>(&library);
    const HRESULT hr = LoadRegTypeLib(libid, static_cast<WORD>(major), static_cast<WORD>(minor), 0,
                                      &library);
    if ((hr != TYPE_E_LIBNOTREGISTERED && hr != TYPE_E_CANTLOADLIBRARY) || library != nullptr) {
      Contradiction("a type library answered", std::to_string(hr));
    }
  }
}

// Every key below path (at most `budget` in all), each listed as "path|default" in `dump`.
void Walk(const std::string& path, int& budget, std::string& dump, bool check) {
  for (DWORD index = 0; budget > 0; ++index) {
    std::string child;
    bool whole = true;
    const LONG listed = KeyName(path, index, child, whole);
    if (listed == ERROR_NO_MORE_ITEMS) return;
    if (listed != ERROR_SUCCESS) Contradiction("a listed key's name read as", std::to_string(listed));
    --budget;
    dump += path + "\\" + child + "|";
    if (!whole || !Addressable(child)) continue;
    const std::string childPath = path.empty() ? child : path + "\\" + child;
    if (RegOpenKeyPath(HKEY_CLASSES_ROOT, childPath.c_str()) != ERROR_SUCCESS) {
      Contradiction("a listed key is not found", childPath);
    }
    std::string value;
    if (Value(childPath, nullptr, value) == ERROR_SUCCESS) dump += value;
    dump += '\n';
    if (check && path.empty()) CheckProgId(child);
    if (check && path == "CLSID") CheckClass(child);
    if (check && path == "TypeLib") CheckTypeLibrary(child);
    Walk(childPath, budget, dump, check);
  }
}

// What a file that cannot be read as a registry gives: the same status from every call, and no
// change to the file.
void CheckUnreadable(const std::string& text) {
  char buffer[8];
  DWORD size = sizeof buffer;
  CLSID clsid{};
  const OLECHAR progid[] = {u'T', u'a', u'm', u'r', u'i', u'x', 0};
  if (RegGetStringValue(HKEY_CLASSES_ROOT, "CLSID", nullptr, buffer, &size) != ERROR_BADDB ||
      RegEnumKeyName(HKEY_CLASSES_ROOT, "", 0, buffer, sizeof buffer) != ERROR_BADDB ||
      RegSetStringValue(HKEY_CLASSES_ROOT, "Fuzz", nullptr, "x") != ERROR_BADDB ||
      RegDeleteKeyTree(HKEY_CLASSES_ROOT, "CLSID") != ERROR_BADDB ||
      RegBeginTransaction(HKEY_CLASSES_ROOT) != ERROR_BADDB ||
      CLSIDFromProgID(progid, &clsid) != CO_E_CLASSSTRING) {
    Contradiction("an unreadable registry read for one call");
  }
  if (ReadFile() != text) Contradiction("an unreadable registry was changed");
}

// Writes the tree back unchanged (a key added and removed in one transaction) and walks it again.
void CheckRoundTrip(const std::string& dump) {
  constexpr const char* kScratchKey = "FuzzRoundTrip.Scratch";
  if (RegOpenKeyPath(HKEY_CLASSES_ROOT, kScratchKey) != ERROR_FILE_NOT_FOUND) return;
  if (RegBeginTransaction(HKEY_CLASSES_ROOT) != ERROR_SUCCESS ||
      RegSetStringValue(HKEY_CLASSES_ROOT, kScratchKey, nullptr, "x") != ERROR_SUCCESS ||
      RegDeleteKeyTree(HKEY_CLASSES_ROOT, kScratchKey) != ERROR_SUCCESS ||
      RegEndTransaction(HKEY_CLASSES_ROOT, TRUE) != ERROR_SUCCESS) {
    Contradiction("a readable registry could not be written back");
  }
  int budget = 4096;
  std::string again;
  Walk("", budget, again, false);
  if (again != dump) Contradiction("the registry came back otherwise", again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* shm = "/dev/shm";  // writes there are not synced to a disk
  struct stat st {};
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(stat(shm, &st) == 0 && S_ISDIR(st.st_mode) ? shm
                                    : tmp != nullptr && *tmp == '/'           ? tmp
                                                                              : "/tmp") +
                        "/registry_fuzz.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Contradiction("no scratch directory", pattern);
  directory = pattern;
  file = directory + "/HKEY_CLASSES_ROOT.json";
  setenv("TAMRIX_REGISTRY", directory.c_str(), 1);
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const LONG opened = RegOpenKeyPath(HKEY_CLASSES_ROOT, "");
  if (opened == ERROR_BADDB) {
    CheckUnreadable(text);
    return 0;
  }
  if (opened != ERROR_SUCCESS) Contradiction("the registry opened as", std::to_string(opened));
  int budget = 4096;
  std::string dump;
  Walk("", budget, dump, true);
  if (ReadFile() != text) Contradiction("reading the registry changed its file");
  if (budget > 0) CheckRoundTrip(dump);
  return 0;
}
