// On Windows the new file takes the target's place through ReplaceFile, which keeps the replaced
// file's attributes and security; a target that does not exist yet is moved into place, written
// through to the disk. A read-only target stays as it is.
#include <windows.h>

#include "platform/replacement_file.h"

namespace platform {
namespace {

HANDLE AsHandle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Whether the file may be opened for writing now (its attributes and its access rights).
bool MayWrite(const std::string& path) {
  HANDLE probe = CreateFileA(path.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  CloseHandle(probe);
  return true;
}

}  // namespace

bool ReplacementFile::Open(const std::string& path) {
  if (path.empty()) return false;
  target_ = path;
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a plain file is replaced; and one its owner may not write stays as it is.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 || !MayWrite(target_)) return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      temporary_ = name;
      file_ = reinterpret_cast<intptr_t>(file);
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool ReplacementFile::Commit(std::string_view text) {
  if (file_ == -1) return false;
  HANDLE file = AsHandle(file_);
  while (!text.empty()) {
    DWORD written = 0;
    if (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ==
            FALSE ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  if (FlushFileBuffers(file) == FALSE) return false;
  file_ = -1;
  if (CloseHandle(file) == FALSE) return false;
  const bool replaced =
      GetFileAttributesA(target_.c_str()) != INVALID_FILE_ATTRIBUTES
          ? ReplaceFileA(target_.c_str(), temporary_.c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE
          : MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!replaced) return false;
  temporary_.clear();
  return true;
}

void ReplacementFile::Discard() {
  if (file_ != -1) CloseHandle(AsHandle(file_));
  file_ = -1;
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
  temporary_.clear();
}

uint64_t ReplacementFile::NameEntropy() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart) ^
         (static_cast<uint64_t>(GetCurrentProcessId()) << 40);
}

}  // namespace platform
