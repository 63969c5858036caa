// When and from where the link library loads the network library. A program that uses only the
// serial link (the tamrix tool's "list", say) never loads one; the first InitRinglink does, and
// only from an absolute directory: a relative VRN_ZPK_DIR or VRN_INSTALL_DIR would take a library
// from whatever directory the program was started in, where anyone may have put one.
//
// Each case runs in a child process that starts in a scratch directory holding a planted library
// under every name the link looks for, and loads libcommtamrix itself, so that the library's own
// loading is part of what is watched.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "integration/program_run.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunProgram;

void SetOrUnset(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

class NetworkLibraryLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/network-library-loading-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    mark_ = root_ / "loaded";
    for (const char* dir : {"rel", "abs"}) {
      Plant(root_ / dir / "Win32/xqlvc100.so");
      Plant(root_ / dir / "QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so");
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  void Plant(const fs::path& where) {
    fs::create_directories(where.parent_path());
    fs::copy_file(PLANTED_LIBRARY_PATH, where);
  }
  bool Loaded() const { return fs::exists(mark_); }

  // In a child started in the scratch directory with the two variables set as given (null:
  // unset): loads the link library, opens and closes a serial port, then calls InitRinglink.
  // What the child saw, as a line of text, or a reason it could not go on.
  std::string LoadThenUse(const char* zpkDir, const char* installDir) {
    return testing_support::InChildProcess([&] { return InChild(zpkDir, installDir); });
  }

  fs::path root_;
  fs::path mark_;

 private:
  std::string InChild(const char* zpkDir, const char* installDir) {
    if (chdir(root_.c_str()) != 0) return "no scratch directory";
    setenv("PLANTED_LIBRARY_MARK", mark_.c_str(), 1);
    SetOrUnset("VRN_ZPK_DIR", zpkDir);
    SetOrUnset("VRN_INSTALL_DIR", installDir);
    void* link = dlopen(COMMTAMRIX_PATH, RTLD_NOW | RTLD_LOCAL);
    if (link == nullptr) return std::string("libcommtamrix not loaded: ") + dlerror();
    using InitComPort = int32_t (*)(uint32_t, int32_t);
    using InitRinglink = int32_t (*)(int32_t, int32_t, uint8_t, const char*, int32_t, int32_t*,
                                     int32_t*, char*);
    const auto initComPort = reinterpret_cast<InitComPort>(dlsym(link, "InitComPort"));
    const auto initRinglink = reinterpret_cast<InitRinglink>(dlsym(link, "InitRinglink"));
    if (initComPort == nullptr || initRinglink == nullptr) return "functions missing";
    std::string seen = "at load: ";
    seen += Loaded() ? "loaded" : "not loaded";
    (void)initComPort(0, 19200);
    seen += "; serial: ";
    seen += Loaded() ? "loaded" : "not loaded";
    const int32_t status = initRinglink(1, 0, 0, nullptr, 0, nullptr, nullptr, nullptr);
    seen += "; InitRinglink " + std::to_string(status) + ": ";
    seen += Loaded() ? "loaded" : "not loaded";
    return seen;
  }
};

TEST_F(NetworkLibraryLoading, OnlyTheFirstNetworkUseLoadsTheLibrary) {
  const std::string zpk = (root_ / "abs").string();
  const std::string install = (root_ / "abs").string() + "/";
  struct {
    const char* name;
    const char* zpkDir;
    const char* installDir;
  } const cases[] = {
      {"generation 4", zpk.c_str(), nullptr},
      {"generation 3", nullptr, install.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(mark_);
    // The planted library has none of the network functions: the link has no transport (29).
    EXPECT_EQ(LoadThenUse(c.zpkDir, c.installDir),
              "at load: not loaded; serial: not loaded; InitRinglink 29: loaded");
  }
}

TEST_F(NetworkLibraryLoading, ARelativeDirectoryIsNeverSearched) {
  struct {
    const char* zpkDir;
    const char* installDir;
  } const cases[] = {
      {"rel", nullptr},
      {"./rel/", nullptr},
      {nullptr, "rel/"},
      {nullptr, "./rel/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("VRN_ZPK_DIR=") + (c.zpkDir ? c.zpkDir : "unset") +
                 " VRN_INSTALL_DIR=" + (c.installDir ? c.installDir : "unset"));
    fs::remove(mark_);
    EXPECT_EQ(LoadThenUse(c.zpkDir, c.installDir),
              "at load: not loaded; serial: not loaded; InitRinglink 29: not loaded");
  }
}

TEST_F(NetworkLibraryLoading, TheToolsListLoadsNoNetworkLibrary) {
  // The tool as a user runs it from the scratch directory, with a relative directory set.
  const std::string command = "cd '" + root_.string() + "' && PLANTED_LIBRARY_MARK='" +
                              mark_.string() + "' VRN_ZPK_DIR=rel VRN_INSTALL_DIR=rel/ " +
                              TAMRIX_CLI_PATH + " --sim list >/dev/null 2>&1";
  EXPECT_EQ(RunProgram(command).status, 0);
  EXPECT_FALSE(Loaded());
}

}  // namespace
