// On Windows an input is taken only when it is a file on a disk (no pipe, console or device), and
// a file that is written goes to a new file beside the target, which ReplaceFile puts in the
// target's place once it is on the disk, keeping the replaced file's attributes and security; a
// target that does not exist yet is moved into place, written through to the disk. A read-only
// target stays as it is. Windows has no nameless files: a writer killed while it writes leaves its
// temporary beside the target, under the target's name with a suffix; every failure it sees
// removes it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace platform {
namespace {

constexpr int kNameAttempts = 100;
// The attributes a replaced file keeps. Read-only is not among them: such a file is not replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Whether the file may be opened for writing now (its attributes and its access rights).
bool MayWrite(const std::string& path) {
  HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

// A name beside the target that no other writer is likely to take: the target's, a dot and a
// suffix from the time, the process and a counter (splitmix64).
std::string CandidateName(const std::string& target, bool hidden) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr size_t kSuffixLength = 12;
  static uint64_t counter = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  uint64_t x = static_cast<uint64_t>(now.QuadPart) ^
               (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
               (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  const size_t slash = target.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name = folder + (hidden ? "." : "") + base + ".";
  for (size_t i = 0; i < kSuffixLength; ++i) {
    name += kLetters[x % kLetters.size()];
    x /= kLetters.size();
  }
  return name;
}

// The full path of `path` against the current directory; none when the system cannot make one.
std::optional<std::string> FullPath(const std::string& path) {
  std::string full(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);  // the size it needs, terminator included
  }
  return std::nullopt;
}

}  // namespace

InputFile OpenInputFile(const std::string& path) {
  // Others may go on writing, deleting or replacing the file while it is read, as on Linux.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == FALSE ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "rb");
  if (file == nullptr) _close(descriptor);
  return InputFile(file);
}

struct FileReplacement::State {
  std::string target;
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  bool hiddenName = false;
  bool syncToDisk = true;

  void Discard() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!temporary.empty()) DeleteFileA(temporary.c_str());
    temporary.clear();
  }
};

FileReplacement::FileReplacement() : state_(std::make_unique<State>()) {}

FileReplacement::~FileReplacement() { state_->Discard(); }

void FileReplacement::UseNamedTemporary() { state_->hiddenName = true; }

void FileReplacement::SkipDiskSync() { state_->syncToDisk = false; }

bool FileReplacement::Open(const std::string& path) {
  State& s = *state_;
  s.Discard();
  if (path.empty()) return false;
  // The target by its full path, taken against the current directory now: some implementations
  // of ReplaceFile refuse a bare file name, and a later change of directory must not move the
  // target.
  const std::optional<std::string> full = FullPath(path);
  if (!full) return false;
  s.target = *full;
  const std::string& target = s.target;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a plain file is replaced; and one its owner may not write stays as it is.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 || !MayWrite(target)) return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName(target, s.hiddenName);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      s.temporary = name;
      s.file = file;
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool FileReplacement::Commit(std::string_view contents) {
  State& s = *state_;
  if (s.file == INVALID_HANDLE_VALUE) return false;
  while (!contents.empty()) {
    DWORD written = 0;
    if (WriteFile(s.file, contents.data(), static_cast<DWORD>(contents.size()), &written,
                  nullptr) == FALSE ||
        written == 0) {
      s.Discard();
      return false;
    }
    contents.remove_prefix(written);
  }
  const bool flushed = !s.syncToDisk || FlushFileBuffers(s.file) != FALSE;
  const bool closed = CloseHandle(s.file) != FALSE;
  s.file = INVALID_HANDLE_VALUE;
  if (!flushed || !closed) {
    s.Discard();
    return false;
  }
  // What is in the target's place now: a directory or a device that has taken its name since
  // Open is not replaced (ReplaceFile would not refuse every one of them).
  const DWORD attributes = GetFileAttributesA(s.target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    s.Discard();
    return false;
  }
  const bool replaced =
      exists
          ? ReplaceFileA(s.target.c_str(), s.temporary.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE
          // A file that appears in the target's place meanwhile is replaced all the same.
          : MoveFileExA(s.temporary.c_str(), s.target.c_str(),
                        MOVEFILE_REPLACE_EXISTING |
                            (s.syncToDisk ? MOVEFILE_WRITE_THROUGH : DWORD{0})) != FALSE;
  if (!replaced) {
    s.Discard();
    return false;
  }
  s.temporary.clear();
  // ReplaceFile gives the new file the replaced one's attributes; not every implementation of it
  // does, so the ones a user sets are put on again.
  if (exists) {
    const DWORD kept = attributes & kKeptAttributes;
    const DWORD now = GetFileAttributesA(s.target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKeptAttributes) != kept) {
      (void)SetFileAttributesA(s.target.c_str(), (now & ~kKeptAttributes) | kept);
    }
  }
  return true;
}

}  // namespace platform
