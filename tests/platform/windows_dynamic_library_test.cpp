// Loading a library by its full path on Windows: the libraries it needs come from beside it or
// from the program's and the system's folders, never from the current directory, where a library
// of the same name may have been put by anyone.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dynamic_library.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

class WindowsDynamicLibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = testing_support::MakeScratchDirectory("dynamic-library");
    fs::create_directories(root_ / "library");
    fs::create_directories(root_ / "current");
    fs::copy_file(DEPENDENT_LIBRARY_PATH, Library());
    previous_ = fs::current_path();
    fs::current_path(root_ / "current");
  }
  // Wine keeps a library whose load failed open for a while: what cannot be removed yet stays in
  // the prefix's temporary folder.
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string Library() const { return (root_ / "library" / "dependent_library.dll").string(); }
  static std::string DependencyName() {
    return fs::path(PLANTED_DEPENDENCY_PATH).filename().string();
  }

  fs::path root_;
  fs::path previous_;
};

TEST_F(WindowsDynamicLibraryTest, ANeededLibraryIsNotTakenFromTheCurrentDirectory) {
  fs::copy_file(PLANTED_DEPENDENCY_PATH, root_ / "current" / DependencyName());
  EXPECT_EQ(platform::DynamicLibrary::Open(Library()), nullptr);
  EXPECT_EQ(GetModuleHandleA(DependencyName().c_str()), nullptr) << "the planted library ran";
}

TEST_F(WindowsDynamicLibraryTest, ANeededLibraryBesideItIsFound) {
  fs::copy_file(PLANTED_DEPENDENCY_PATH, root_ / "library" / DependencyName());
  {
    const auto library = platform::DynamicLibrary::Open(Library());
    ASSERT_NE(library, nullptr);
    const auto mark = reinterpret_cast<int (*)()>(library->Symbol("DependentLibraryMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark(), 8);
  }
}

}  // namespace
