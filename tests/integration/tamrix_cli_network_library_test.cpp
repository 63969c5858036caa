// The tool when the link finds no network library: the message names the variable that chose the
// generation and every file the link tried, with what is there; and the build tree's lib/xql/
// holds the stand-in libraries in the folders the link looks in, so that it serves as both
// variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration/program_run.h"
#include "support/logic_files.h"

namespace {

namespace fs = std::filesystem;

testing_support::Outcome NetworkInfo(const std::string& environment) {
  return testing_support::RunProgram("env -u VRN_ZPK_DIR -u VRN_INSTALL_DIR -u XQL_CONTROLLER1 " +
                                     environment + " " + TAMRIX_CLI_PATH +
                                     " --network 1 info 2>&1");
}

TEST(TamrixCliNetworkLibrary, TheMessageNamesEveryFileTheLinkTried) {
  const testing_support::ScratchDirectory files;
  const std::string root = files.Path().string();
  fs::create_directories(files.Path() / "broken/Win32");
  files.Write("broken/Win32/xqlvc100.so", "not a library");
  const std::string v4 = root + "/empty/Win32/";
  const struct {
    std::string environment;
    std::string message;
  } cases[] = {
      {"VRN_ZPK_DIR=" + root + "/empty",
       "no network library: VRN_ZPK_DIR is " + root + "/empty; tried " + v4 +
           "xqlvc100.so (no such file), then " + v4 + "xqlvc80.so (no such file)"},
      {"VRN_ZPK_DIR=" + root + "/broken/",
       "tried " + root + "/broken/Win32/xqlvc100.so (there, but it does not load or lacks one of "
       "its generation's functions), then " + root + "/broken/Win32/xqlvc80.so (no such file)"},
      // Generation 3's file follows the directory directly: without its slash it is a sibling.
      {"VRN_INSTALL_DIR=" + root + "/vrn",
       "VRN_INSTALL_DIR is " + root + "/vrn; tried " + root +
           "/vrn./QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so (no such file)"},
      {"VRN_INSTALL_DIR=" + root + "/ VRN_ZPK_DIR=" + root + "/empty",
       "VRN_ZPK_DIR is " + root + "/empty (VRN_INSTALL_DIR is set too; generation 4 goes first)"},
      {"VRN_ZPK_DIR=relative/zpk",
       "VRN_ZPK_DIR is relative/zpk, not a full path: no library is looked for relative to the "
       "current directory"},
      {"VRN_ZPK_DIR=/" + std::string(300, 'z'), "none was tried"},
      {"", "no network library: set VRN_ZPK_DIR or VRN_INSTALL_DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const testing_support::Outcome run = NetworkInfo(c.environment);
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("opening the network link: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

TEST(TamrixCliNetworkLibrary, TheBuildTreesXqlFolderServesAsBothVariables) {
  // <build>/lib/xql/Win32/xqlvc100.so and <build>/lib/xql/QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so.
  const fs::path root = fs::path(XQLVC100_PATH).parent_path().parent_path();
  ASSERT_EQ(fs::path(XQLVC60_PATH), root / "QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so");
  for (const std::string& variable :
       {"VRN_ZPK_DIR=" + root.string(), "VRN_INSTALL_DIR=" + root.string() + "/"}) {
    SCOPED_TRACE(variable);
    // The library is found: the link goes on to the controller, which has no endpoint here.
    const testing_support::Outcome run = NetworkInfo(variable);
    EXPECT_EQ(run.out.find("no network library"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("controller unknown"), std::string::npos) << run.out;
  }
}

}  // namespace
