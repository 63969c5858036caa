// Scratch space for the files of one test, in the system's temporary directory: a new, empty
// directory, or a temporary file.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

// The stem, a dash and six random letters.
inline std::string ScratchName(std::string_view stem) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<size_t> letter(0, kLetters.size() - 1);
  std::string name(stem);
  name += '-';
  for (int i = 0; i < 6; ++i) name += kLetters[letter(entropy)];
  return name;
}

inline constexpr int kScratchAttempts = 100;

// A directory no other there has: the stem, a dash and a random suffix.
inline std::filesystem::path MakeScratchDirectory(std::string_view stem) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const std::filesystem::path path = base / ScratchName(stem);
    // create_directory is false, without an error, when the name is taken.
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("no scratch directory in " + base.string());
}

// A new file open for reading and writing, removed when it is closed; null when none can be made.
// On Windows the C library's tmpfile puts its files in the root of the current drive, whose
// names programs running side by side share.
inline std::FILE* OpenTemporaryFile() {
#ifdef _WIN32
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    const std::filesystem::path path = base / ScratchName("file");
    const int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0) return _fdopen(fd, "w+b");
  }
  return nullptr;
#else
  return std::tmpfile();
#endif
}

}  // namespace testing_support
