// On Linux an existing target keeps its permission bits; a new one gets 0666 less the umask, as a
// plainly created file would. The rename is atomic, and the directory is synced after it.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/replacement_file.h"

namespace platform {
namespace {

// The rename itself reaches the disk with the directory; a failure here changes nothing the
// caller could act on, the file is in place.
void SyncDirectoryOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

}  // namespace

bool ReplacementFile::Open(const std::string& path) {
  if (path.empty()) return false;
  target_ = path;
  // A symbolic link is followed, so that the file it names is replaced and the link stays.
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  std::optional<mode_t> keptMode;
  struct stat existing {};
  if (stat(target_.c_str(), &existing) == 0) {
    // Only a plain file is replaced; and one its owner may not write stays as it is.
    if (!S_ISREG(existing.st_mode) || access(target_.c_str(), W_OK) != 0) return false;
    keptMode = existing.st_mode & 07777;
  }
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = CandidateName();
    fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary_ = name;
      break;
    }
    if (errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  file_ = fd;
  if (keptMode && fchmod(fd, *keptMode) != 0) return false;
  return true;
}

bool ReplacementFile::Commit(std::string_view text) {
  if (file_ < 0) return false;
  const int fd = static_cast<int>(file_);
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  if (fsync(fd) != 0) return false;
  file_ = -1;
  if (close(fd) != 0) return false;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  SyncDirectoryOf(target_);
  return true;
}

void ReplacementFile::Discard() {
  if (file_ >= 0) close(static_cast<int>(file_));
  file_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

uint64_t ReplacementFile::NameEntropy() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
         (static_cast<uint64_t>(getpid()) << 40);
}

}  // namespace platform
