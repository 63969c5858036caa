// The platform's files on Windows: an input is opened only when it is a file on a disk, so that a
// pipe, the console or a device neither blocks the reader nor feeds it without end; a replacement
// keeps the replaced file's attributes, and every way a replacement can end leaves the old file or
// the new one and nothing beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/scratch_directory.h"
#include "support/text_files.h"
#include "support/waiting_inputs.h"

namespace {

namespace fs = std::filesystem;

class WindowsFilesTest : public testing::Test {
 protected:
  void SetUp() override { directory_ = testing_support::MakeScratchDirectory("windows-files"); }
  void TearDown() override {
    // Read-only files would stay behind.
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(directory_);
  }
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }
  static void WriteText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(testing_support::WriteText(path, text)) << path;
  }
  static std::string ReadText(const std::string& path) { return testing_support::ReadText(path); }
  // What the directory holds, by name.
  std::vector<std::string> Entries() const { return testing_support::EntryNames(directory_); }

  fs::path directory_;
};

TEST_F(WindowsFilesTest, InputsAreFilesOnADisk) {
  WriteText(Path("plain.txt"), "text");
  const testing_support::Fifo pipe(Path("pipe"));
  struct Case {
    std::string path;
    bool opened;
  };
  std::vector<Case> cases = {{Path("plain.txt"), true}, {Path("missing.txt"), false}, {"", false},
                             {directory_.string(), false}, {pipe.Path(), false}};
  for (const std::string& device : testing_support::kDevices) cases.push_back({device, false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::InputFile file = platform::OpenInputFile(c.path);
    ASSERT_EQ(file != nullptr, c.opened);
    if (!file) continue;
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, file.get()), 4u);
    EXPECT_STREQ(text, "text");
  }
}

// A file being read can be replaced meanwhile, as on Linux: the reader goes on with the old text.
TEST_F(WindowsFilesTest, AFileBeingReadCanBeReplaced) {
  const std::string target = Path("read.txt");
  WriteText(target, "old");
  const platform::InputFile reading = platform::OpenInputFile(target);
  ASSERT_NE(reading, nullptr);
  platform::FileReplacement replacement;
  ASSERT_TRUE(replacement.Open(target));
  ASSERT_TRUE(replacement.Commit("new"));
  EXPECT_EQ(ReadText(target), "new");
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, reading.get()), 3u);
  EXPECT_STREQ(text, "old");
}

// A new file, a file with attributes of its own, and a file that appeared after the replacement
// was prepared: each ends with the new contents, its attributes kept, and nothing beside it.
TEST_F(WindowsFilesTest, AReplacedFileKeepsItsAttributesAndNothingIsLeftBeside) {
  const struct {
    const char* label;
    bool existsAtOpen;
    bool appearsBeforeCommit;
    DWORD attributes;  // of the file there before; what the new one must have
    bool synced = true;  // else the writing out to the disk is left to the system
  } cases[] = {
      {"a new file", false, false, FILE_ATTRIBUTE_ARCHIVE},
      {"a plain file", true, false, FILE_ATTRIBUTE_ARCHIVE},
      {"a hidden file", true, false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {"a file made meanwhile", false, true, FILE_ATTRIBUTE_ARCHIVE},
      {"a new file, not synced", false, false, FILE_ATTRIBUTE_ARCHIVE, false},
      {"a hidden file, not synced", true, false, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string target = Path("target.txt");
    const auto make = [&] {
      WriteText(target, "old");
      ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.attributes));
    };
    if (c.existsAtOpen) make();
    platform::FileReplacement replacement;
    if (!c.synced) replacement.SkipDiskSync();
    ASSERT_TRUE(replacement.Open(target));
    if (c.appearsBeforeCommit) make();
    ASSERT_TRUE(replacement.Commit("contents"));
    EXPECT_EQ(ReadText(target), "contents");
    constexpr DWORD kSeen = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    EXPECT_EQ(GetFileAttributesA(target.c_str()) & kSeen, c.attributes & kSeen);
    EXPECT_EQ(Entries(), std::vector<std::string>{"target.txt"});
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileA(target.c_str()));
  }
}

// A target named relative to the current directory, as a user types it on the command line
// ("params save user.txt"), is replaced there like one given by its full path: a second save
// replaces the file the first one made.
TEST_F(WindowsFilesTest, ATargetNamedRelativeToTheCurrentDirectoryIsReplacedThere) {
  ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), nullptr));
  const fs::path before = fs::current_path();
  fs::current_path(directory_);
  struct Restore {
    fs::path where;
    ~Restore() { fs::current_path(where); }
  } restore{before};
  const struct {
    const char* name;  // as given
    const char* file;  // where it is, below the directory
  } cases[] = {
      {"user.txt", "user.txt"},
      {".\\dot.txt", "dot.txt"},
      {"sub\\deeper.txt", "sub\\deeper.txt"},
      {"sub/../up.txt", "up.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* contents : {"first", "second"}) {
      platform::FileReplacement replacement;
      ASSERT_TRUE(replacement.Open(c.name));
      ASSERT_TRUE(replacement.Commit(contents));
      EXPECT_EQ(ReadText(Path(c.file)), contents);
    }
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dot.txt", "sub", "up.txt", "user.txt"}));
  EXPECT_EQ(testing_support::EntryNames(directory_ / "sub"), std::vector<std::string>{"deeper.txt"});
}

// A replacement that is refused, given up or fails at its last step leaves the old file as it
// was and nothing beside it: a read-only target, a directory in the target's place, one given up
// before its contents were written, and a target made read-only or replaced by a directory after
// the replacement was prepared.
TEST_F(WindowsFilesTest, AReplacementThatFailsLeavesTheOldFileAndNothingElse) {
  const std::string target = Path("kept.txt");
  WriteText(target, "old");
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temporary" : "plain temporary");
    const auto prepared = [&](platform::FileReplacement& replacement, const std::string& path) {
      if (named) replacement.UseNamedTemporary();
      return replacement.Open(path);
    };
    {
      platform::FileReplacement abandoned;
      ASSERT_TRUE(prepared(abandoned, target));
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.txt"}) << "given up";

    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    {
      platform::FileReplacement refused;
      EXPECT_FALSE(prepared(refused, target)) << "a read-only file";
      EXPECT_FALSE(refused.Commit("new"));
    }
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    {
      platform::FileReplacement late;
      ASSERT_TRUE(prepared(late, target));
      ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
      EXPECT_FALSE(late.Commit("new")) << "made read-only meanwhile";
    }
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.txt"}) << "made read-only meanwhile";

    fs::create_directory(Path("folder"));
    {
      platform::FileReplacement refused;
      EXPECT_FALSE(prepared(refused, Path("folder"))) << "a directory";
    }
    {
      platform::FileReplacement late;
      ASSERT_TRUE(prepared(late, Path("later")));
      fs::create_directory(Path("later"));
      EXPECT_FALSE(late.Commit("new")) << "a directory took the name meanwhile";
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "kept.txt", "later"}));
    fs::remove(Path("folder"));
    fs::remove(Path("later"));
  }
}

}  // namespace
