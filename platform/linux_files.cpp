#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {
namespace {

// Links passed on the way to a file before the path counts as a loop, as the kernel counts them.
constexpr int kMostLinks = 40;
// Names tried for a temporary before giving up, and the random letters each carries.
constexpr int kNameAttempts = 100;
constexpr size_t kSuffixLength = 12;
// A new file's permission bits before the umask, as a plainly created file has them.
constexpr mode_t kNewFileMode = 0666;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Descriptor() { Reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A path as the directory it is in and its last name: "a/b" is "a" and "b", "/b" is "/" and "b",
// "b" is "." and "b". A path that ends in "/" has no last name.
void Split(const std::string& path, std::string& directory, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory = ".";
    name = path;
  } else {
    directory = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// Whether the kernel's rule for links in shared directories (fs.protected_symlinks) forbids the
// caller to follow `link`: in a directory that everyone may write and that has the sticky bit,
// only the caller's own links and the directory owner's are followed. Applied whatever the
// system's setting, since the library resolves the link itself.
bool IsForbiddenLink(const struct stat& directory, const struct stat& link) {
  const bool shared = (directory.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return shared && link.st_uid != geteuid() && link.st_uid != directory.st_uid;
}

std::optional<std::string> LinkText(int directory, const std::string& name) {
  std::string text(PATH_MAX, '\0');
  const ssize_t length = readlinkat(directory, name.c_str(), text.data(), text.size());
  if (length <= 0 || static_cast<size_t>(length) >= text.size()) return std::nullopt;
  text.resize(static_cast<size_t>(length));
  return text;
}

// The process's umask, read without changing it where the system tells it.
mode_t Umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// Letters no other process can guess: from the kernel's random source, or, where it has none to
// give, from the time, the process and a counter.
std::string RandomLetters() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kSuffixLength] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
                 (static_cast<uint64_t>(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
    for (unsigned char& b : bytes) {
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
      b = static_cast<unsigned char>(x >> 56);
    }
  }
  std::string letters;
  for (unsigned char b : bytes) letters += kLetters[b % kLetters.size()];
  return letters;
}

// A temporary's name beside the target "name": hidden, ".name.XXXXXXXXXXXX", within NAME_MAX.
std::string TemporaryName(const std::string& name) {
  constexpr size_t kLongestBase = NAME_MAX - kSuffixLength - 2;
  return "." + name.substr(0, kLongestBase) + "." + RandomLetters();
}

// What moving a finished nameless file into the target's place came to.
enum class Move : int {
  kDone = 0,
  kNameTaken = 1,   // the name it was to be linked under exists
  kNotLinked = 2,   // it could not be given a name (no /proc and no privilege, or the file system)
  kNotRenamed = 3,  // it was named, but not renamed over the target; the name is gone again
};

// One move: the file is linked under `temporary` and renamed over `target`, or, without a
// temporary, linked as `target` itself. Everything is prepared by the caller, so that the move
// allocates nothing and touches no memory but its request and its stack.
struct MoveRequest {
  const char* self;  // the file as "/proc/self/fd/N"
  int file;
  int directory;
  const char* temporary;
  const char* target;
};

// The move as the helper below runs it: with the caller's memory but without the sanitizers'
// bookkeeping, which belongs to the caller's threads.
__attribute__((no_sanitize("address", "thread", "undefined"))) int RunMoveIn(void* argument) {
  const MoveRequest& request = *static_cast<const MoveRequest*>(argument);
  const char* as = request.temporary != nullptr ? request.temporary : request.target;
  if (linkat(AT_FDCWD, request.self, request.directory, as, AT_SYMLINK_FOLLOW) != 0) {
    if (errno == EEXIST) return static_cast<int>(Move::kNameTaken);
    // Without /proc, the privileged way.
    if (linkat(request.file, "", request.directory, as, AT_EMPTY_PATH) != 0) {
      return static_cast<int>(errno == EEXIST ? Move::kNameTaken : Move::kNotLinked);
    }
  }
  if (request.temporary == nullptr) return static_cast<int>(Move::kDone);
  if (renameat(request.directory, request.temporary, request.directory, request.target) != 0) {
    unlinkat(request.directory, request.temporary, 0);
    return static_cast<int>(Move::kNotRenamed);
  }
  return static_cast<int>(Move::kDone);
}

Move RunMove(MoveRequest& request) { return static_cast<Move>(RunMoveIn(&request)); }

// The helper's move. It first leaves the caller's process group for one of its own: a kill of
// the group (a shell's kill of a job) that comes before that ends it before it has named the file,
// and one that comes after does not reach it.
__attribute__((no_sanitize("address", "thread", "undefined"))) int RunMoveInHelper(
    void* argument) {
  (void)setpgid(0, 0);
  return RunMoveIn(argument);
}

// Under ThreadSanitizer, which takes the helper below for the fork of a process with threads and
// does not support that, the caller moves the file itself.
#if defined(__SANITIZE_THREAD__)
constexpr bool kHelperless = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kHelperless = true;
#else
constexpr bool kHelperless = false;
#endif
#else
constexpr bool kHelperless = false;
#endif

// Link and rename are two steps, and a kill between them would leave the temporary name behind.
// So they are taken by a helper process that shares the caller's memory and that the caller waits
// for, as posix_spawn's child is made: killing the caller, or the caller's process group, does
// not stop the helper, which ends the move on its own. The helper has every signal blocked and sends none when it ends (only a
// wait for clone children sees it). Where no helper can be made, the caller moves the file itself.
Move MoveInHelper(MoveRequest& request) {
  if (kHelperless) return RunMove(request);
  alignas(64) unsigned char stack[16 * 1024];
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const pid_t helper = clone(RunMoveInHelper, stack + sizeof stack, CLONE_VM | CLONE_VFORK, &request);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (helper < 0) return RunMove(request);
  int status = 0;
  pid_t waited = -1;
  do {
    waited = waitpid(helper, &status, __WALL);
  } while (waited < 0 && errno == EINTR);
  if (waited == helper && WIFEXITED(status)) return static_cast<Move>(WEXITSTATUS(status));
  // The helper's end was taken by someone else: whether the file is in place tells.
  struct stat ours {};
  struct stat there {};
  if (fstat(request.file, &ours) == 0 &&
      fstatat(request.directory, request.target, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      ours.st_dev == there.st_dev && ours.st_ino == there.st_ino) {
    return Move::kDone;
  }
  if (request.temporary != nullptr) unlinkat(request.directory, request.temporary, 0);
  return Move::kNotRenamed;
}

}  // namespace

InputFile OpenInputFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // Nothing but a regular file is opened at all: opening a serial device raises its lines.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
  // Opened without waiting (a FIFO put in the file's place meanwhile has no writer), then checked
  // again on what was opened, and read with waiting as a regular file is.
  Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  std::FILE* file = fdopen(fd.get(), "rb");
  if (file == nullptr) return nullptr;
  fd.Release();  // the stream's now
  return InputFile(file);
}

struct FileReplacement::State {
  // Finds the file `path` ends at, following links, into `directory` and `name`.
  bool Resolve(const std::string& path);
  // A temporary of its own name beside the target, private to the caller.
  bool CreateNamed();
  // The contents into the temporary, with the replaced file's owner and mode, and to the disk.
  bool WriteOut(std::string_view contents);
  // Gives the finished nameless temporary the target's place.
  Move Place();
  bool Commit(std::string_view contents);
  // Closes the temporary and removes it if it has a name.
  void Discard();

  bool namedOnly = false;
  bool syncToDisk = true;
  Descriptor directory;  // the target's directory, where the temporary is made
  std::string name;      // the target's name in it
  std::optional<struct stat> replaced;  // the file the target is now, if any
  Descriptor file;                      // the temporary, open for writing
  bool nameless = false;                // the temporary has no name yet
  std::string temporaryName;            // its name beside the target while it has one
};

FileReplacement::FileReplacement() : state_(std::make_unique<State>()) {}

FileReplacement::~FileReplacement() { state_->Discard(); }

void FileReplacement::UseNamedTemporary() { state_->namedOnly = true; }

void FileReplacement::SkipDiskSync() { state_->syncToDisk = false; }

void FileReplacement::State::Discard() {
  file.Reset();
  if (!temporaryName.empty()) unlinkat(directory.get(), temporaryName.c_str(), 0);
  temporaryName.clear();
}

bool FileReplacement::State::Resolve(const std::string& path) {
  // The names still to walk, the next one last. Every name is looked at in the directory reached
  // so far, without following it, so that a link anywhere on the way, not only the last, is seen
  // and judged by the rule for links in shared directories before it is followed.
  std::vector<std::string> names;
  const auto push = [&](const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t slash = std::min(text.find('/', start), text.size());
      if (slash > start) parts.push_back(text.substr(start, slash - start));
      start = slash + 1;
    }
    names.insert(names.end(), parts.rbegin(), parts.rend());
  };
  const auto root = [] { return Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)); };
  // A path that ends in "/", ".." or "." names no file.
  const auto namesNoFile = [](const std::string& text) {
    std::string last;
    std::string ignored;
    Split(text, ignored, last);
    return last.empty() || last == "." || last == "..";
  };
  if (namesNoFile(path)) return false;
  Descriptor here = path.front() == '/' ? root() : Descriptor(open(".", O_PATH | O_DIRECTORY |
                                                                        O_CLOEXEC));
  push(path);
  int links = 0;
  while (here && !names.empty()) {
    const std::string next = names.back();
    names.pop_back();
    const bool last = names.empty();
    if (next == ".") continue;
    struct stat entry {};
    if (fstatat(here.get(), next.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      // A new file, or the missing target of a dangling link; a directory on the way must be.
      if (errno != ENOENT || !last) return false;
      directory = std::move(here);
      name = next;
      return true;
    }
    if (S_ISLNK(entry.st_mode)) {
      struct stat hereInfo {};
      if (++links > kMostLinks || fstat(here.get(), &hereInfo) != 0 ||
          IsForbiddenLink(hereInfo, entry)) {
        return false;
      }
      const std::optional<std::string> target = LinkText(here.get(), next);
      if (!target || (last && namesNoFile(*target))) return false;
      // A relative link text goes on from the link's own directory.
      if (target->front() == '/') here = root();
      push(*target);
      continue;
    }
    if (last) {
      if (!S_ISREG(entry.st_mode)) return false;
      directory = std::move(here);
      name = next;
      replaced = entry;
      return true;
    }
    // A directory on the way, opened as the entry just looked at: a link put in its place since
    // is not followed.
    if (!S_ISDIR(entry.st_mode)) {
      errno = ENOTDIR;  // as the system says of a file used as a directory
      return false;
    }
    Descriptor inner(openat(here.get(), next.c_str(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!inner || fstat(inner.get(), &opened) != 0 || !S_ISDIR(opened.st_mode)) return false;
    here = std::move(inner);
  }
  return false;
}

bool FileReplacement::State::CreateNamed() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string candidate = TemporaryName(name);
    Descriptor fd(openat(directory.get(), candidate.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      file = std::move(fd);
      nameless = false;
      temporaryName = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool FileReplacement::Open(const std::string& path) {
  const bool namedOnly = state_->namedOnly;
  const bool syncToDisk = state_->syncToDisk;
  state_->Discard();
  state_ = std::make_unique<State>();
  state_->namedOnly = namedOnly;
  state_->syncToDisk = syncToDisk;
  State& s = *state_;
  if (path.empty() || !s.Resolve(path)) return false;
  // A file the caller may not write stays as it is.
  if (s.replaced && faccessat(s.directory.get(), s.name.c_str(), W_OK, 0) != 0) return false;
  if (!namedOnly) {
    // A file without a name in the target's directory: nothing of it can be left behind until
    // it is complete. A new one is made as a plainly created file would be.
    Descriptor fd(openat(s.directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                         s.replaced ? 0600 : kNewFileMode));
    if (fd) {
      s.file = std::move(fd);
      s.nameless = true;
      return true;
    }
  }
  return s.CreateNamed();
}

bool FileReplacement::State::WriteOut(std::string_view contents) {
  const int fd = file.get();
  while (!contents.empty()) {
    const ssize_t written = write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<size_t>(written));
  }
  if (replaced) {
    // The replaced file's owner and group where the caller may give them; the set-user and
    // set-group bits only with the owner and group they were for.
    const struct stat& old = *replaced;
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
      (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (fstat(fd, &now) != 0) return false;
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
    if (now.st_gid != old.st_gid) mode &= ~S_ISGID;
    if (fchmod(fd, mode) != 0) return false;
  } else if (!nameless) {
    // The named temporary was made private; the new file gets what a created one would.
    if (fchmod(fd, kNewFileMode & ~Umask()) != 0) return false;
  }
  return !syncToDisk || fsync(fd) == 0;
}

bool FileReplacement::Commit(std::string_view contents) { return state_->Commit(contents); }

Move FileReplacement::State::Place() {
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  MoveRequest request{self.c_str(), file.get(), directory.get(), nullptr, name.c_str()};
  // A new file appears complete under its name in one step.
  if (!replaced) {
    const Move moved = RunMove(request);
    if (moved != Move::kNameTaken) return moved;
  }
  // Over the file there: under a temporary name first, for the rename.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temporary = TemporaryName(name);
    request.temporary = temporary.c_str();
    const Move moved = MoveInHelper(request);
    if (moved != Move::kNameTaken) return moved;
  }
  return Move::kNotLinked;
}

bool FileReplacement::State::Commit(std::string_view contents) {
  if (!file || !WriteOut(contents)) {
    Discard();
    return false;
  }
  const Move moved = nameless ? Place() : Move::kNotLinked;
  if (moved == Move::kNotRenamed) {
    Discard();
    return false;
  }
  if (moved != Move::kDone) {
    // A system that cannot name the nameless file gets the contents in a named one.
    if (nameless && (!CreateNamed() || !WriteOut(contents))) {
      Discard();
      return false;
    }
    if (renameat(directory.get(), temporaryName.c_str(), directory.get(), name.c_str()) != 0) {
      Discard();
      return false;
    }
    temporaryName.clear();
  }
  file.Reset();
  if (!syncToDisk) return true;
  // The new name reaches the disk with the directory. A failure here changes nothing the caller
  // could act on: the file is in place.
  if (const Descriptor sync(openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      sync) {
    (void)fsync(sync.get());
  }
  return true;
}

}  // namespace platform
