// The platform's files: inputs opened only when they are regular files, and read with waiting;
// the replacement of a file as a whole with either kind of temporary (a nameless one, and the
// named one file systems without nameless files get), what each leaves while it is written and
// after every way a replacement can end.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/logic_files.h"
#include "support/text_files.h"
#include "support/waiting_inputs.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }
  static void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(testing_support::WriteText(path, text)) << path;
  }
  static std::string ReadText(const std::string& path) { return testing_support::ReadText(path); }
  // What the directory holds, by name, with the permission bits of each.
  std::vector<std::pair<std::string, mode_t>> Entries() const {
    std::vector<std::pair<std::string, mode_t>> entries;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      struct stat info {};
      lstat(entry.path().c_str(), &info);
      entries.emplace_back(entry.path().filename().string(), info.st_mode & 07777);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  const testing_support::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.Path();
};

// The two kinds of temporary a replacement can hold its contents in, and a replacement that
// leaves the writing out to the disk to the system, which must replace the file just as whole.
struct Temporary {
  const char* label;
  bool named;
  bool synced = true;
};
constexpr Temporary kTemporaries[] = {{"nameless temporary", false},
                                      {"named temporary", true},
                                      {"nameless temporary, not synced", false, false},
                                      {"named temporary, not synced", true, false}};

void Prepare(platform::FileReplacement& replacement, const Temporary& kind) {
  if (kind.named) replacement.UseNamedTemporary();
  if (!kind.synced) replacement.SkipDiskSync();
}

TEST_F(FilesTest, InputsAreRegularFilesReadWithWaiting) {
  WriteText(Path("plain.txt"), "text");
  const testing_support::Fifo fifo(Path("fifo"));
  ASSERT_EQ(symlink("plain.txt", Path("link.txt").c_str()), 0);
  const struct {
    std::string path;
    bool opened;
  } cases[] = {
      {Path("plain.txt"), true}, {Path("link.txt"), true}, {Path("missing.txt"), false},
      {"", false},               {directory_.string(), false}, {fifo.Path(), false},
      {"/dev/null", false},      {"/dev/zero", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::InputFile file = platform::OpenInputFile(c.path);
    ASSERT_EQ(file != nullptr, c.opened);
    if (!file) continue;
    EXPECT_EQ(fcntl(fileno(file.get()), F_GETFL) & O_NONBLOCK, 0) << "read with waiting";
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 4u);
    EXPECT_STREQ(text, "text");
  }
}

// While the contents are written, the nameless temporary leaves nothing to see; the named one is
// a hidden file only its owner may read. Once in place, the target alone is left, with a new
// file's permission bits (0666 less the umask).
TEST_F(FilesTest, WhatAReplacementLeavesWhileItIsWrittenAndAfter) {
  const mode_t previousMask = umask(027);
  for (const Temporary& kind : kTemporaries) {
    SCOPED_TRACE(kind.label);
    const std::string target = Path("new.txt");
    {
      platform::FileReplacement replacement;
      Prepare(replacement, kind);
      ASSERT_TRUE(replacement.Open(target));
      const auto writing = Entries();
      if (kind.named) {
        ASSERT_EQ(writing.size(), 1u);
        EXPECT_EQ(writing[0].first.rfind(".new.txt.", 0), 0u) << writing[0].first;
        EXPECT_EQ(writing[0].second, 0600u);
      } else {
        EXPECT_TRUE(writing.empty());
      }
      ASSERT_TRUE(replacement.Commit("contents"));
    }
    EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, mode_t>>{{"new.txt", 0640}}));
    EXPECT_EQ(ReadText(target), "contents");
    fs::remove(target);
  }
  umask(previousMask);
}

// A replacement that fails or is given up leaves the old file as it was and nothing beside it:
// given up before its contents were written, a write that the file size limit stops (the child
// that runs it has the limit), and a rename that cannot be made (a directory has taken the
// target's name meanwhile).
TEST_F(FilesTest, AReplacementThatFailsLeavesTheOldFileAndNothingElse) {
  for (const Temporary& kind : kTemporaries) {
    SCOPED_TRACE(kind.label);
    const std::string target = Path("kept.txt");
    WriteText(target, "old");
    const auto before = Entries();
    {
      platform::FileReplacement abandoned;
      Prepare(abandoned, kind);
      ASSERT_TRUE(abandoned.Open(target));
    }
    EXPECT_EQ(Entries(), before) << "given up";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      platform::FileReplacement replacement;
      Prepare(replacement, kind);
      const bool opened = replacement.Open(target);
      _exit(opened && !replacement.Commit(std::string(4096, 'x')) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail";
    EXPECT_EQ(Entries(), before) << "a write stopped by the size limit";
    EXPECT_EQ(ReadText(target), "old");

    {
      platform::FileReplacement replacement;
      Prepare(replacement, kind);
      ASSERT_TRUE(replacement.Open(target));
      fs::remove(target);
      fs::create_directory(target);
      WriteText(target + "/inside", "x");
      EXPECT_FALSE(replacement.Commit("new"));
    }
    const auto after = Entries();
    ASSERT_EQ(after.size(), 1u) << "a rename that cannot be made";
    EXPECT_EQ(after[0].first, "kept.txt");
    fs::remove_all(target);
  }
}

// Only a regular file is replaced: a path that ends at a directory, a FIFO or a device, or that
// names none, is refused before anything is made.
TEST_F(FilesTest, OnlyARegularFileOrANewOneIsReplaced) {
  const testing_support::Fifo fifo(Path("fifo"));
  fs::create_directory(Path("sub"));
  const auto before = Entries();
  for (const std::string& path :
       {std::string(), Path("sub"), Path("sub/"), Path("sub/.."), fifo.Path(),
        std::string("/dev/null"), Path("missing/file.txt")}) {
    SCOPED_TRACE(path);
    platform::FileReplacement replacement;
    EXPECT_FALSE(replacement.Open(path));
    EXPECT_FALSE(replacement.Commit("x"));
  }
  EXPECT_EQ(Entries(), before);
}

}  // namespace
