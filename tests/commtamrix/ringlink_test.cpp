// The network link against recording stand-ins of the network library: which generation is
// loaded and bound, the calls of connecting, identifying and disconnecting in their order, the
// register operations as node commands, and the statuses of every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "platform/dynamic_library.h"
#include "support/scratch_directory.h"
#include "support/simulated_link.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::SimulatedLinkTest;

// The controls a recording library offers besides the library's own functions.
struct FakeLibrary {
  void Open(const fs::path& path) {
    library = platform::DynamicLibrary::Open(path.string());
    reset = Find<void (*)()>("FakeXqlReset");
    setResult = Find<void (*)(const char*, int32_t)>("FakeXqlSetResult");
    setIdentity = Find<void (*)(uint32_t, uint32_t)>("FakeXqlSetIdentity");
    log = Find<const char* (*)()>("FakeXqlLog");
  }
  template <typename Function>
  Function Find(const char* name) const {
    return library ? reinterpret_cast<Function>(library->Symbol(name)) : nullptr;
  }
  std::unique_ptr<platform::DynamicLibrary> library;
  void (*reset)();
  void (*setResult)(const char*, int32_t);
  void (*setIdentity)(uint32_t, uint32_t);
  const char* (*log)();
};

class RinglinkTest : public SimulatedLinkTest {
 protected:
  void SetUp() override {
    root_ = testing_support::MakeScratchDirectory("ringlink-test");
    const fs::path v3File = root_ / "vrn/QTC/LIB/WINNT/MSVC/RELEASE" / File("xqlvc60");
    const fs::path v4File = root_ / "zpk/Win32" / File("xqlvc100");
    Place(FAKE_XQL_V3_PATH, v3File);
    Place(FAKE_XQL_V4_PATH, v4File);
    SimulatedLinkTest::SetUp();
    // The same files the link loads, so that the test's controls reach the link's libraries.
    v3.Open(v3File);
    v4.Open(v4File);
    v3.reset();
    v4.reset();
  }
  // Windows deletes no file that a process has loaded: the variables go first, so that the link
  // reloaded by the unload finds no network library, and the test lets go of its own handles.
  void TearDown() override {
    install_.reset();
    zpk_.reset();
    SimulatedLinkTest::TearDown();
    v3.library.reset();
    v4.library.reset();
    fs::remove_all(root_);
  }
  // The name the link looks for: xqlvc60.so on Linux, xqlvc60.dll on Windows.
  static std::string File(const char* stem) { return platform::LibraryFileName(stem); }
  // Windows programs here cannot make symbolic links; there each test has a copy of its own.
  static void Place(const char* library, const fs::path& where) {
    fs::create_directories(where.parent_path());
#ifdef _WIN32
    fs::copy_file(library, where);
#else
    fs::create_symlink(library, where);
#endif
  }
  // Loads the link library anew with the installation variables as given (null: unset).
  void Load(const char* installDir, const char* zpkDir) {
    install_.emplace("VRN_INSTALL_DIR", installDir);
    zpk_.emplace("VRN_ZPK_DIR", zpkDir);
    SimulatedLinkTest::SetUp();
  }
  std::string Dir(const char* sub) const { return (root_ / sub).string(); }
  int32_t Open(int32_t node, int32_t controller, int32_t* version = nullptr) {
    return InitRinglink(node, controller, 0, nullptr, 0, version, nullptr, nullptr);
  }

  FakeLibrary v3;
  FakeLibrary v4;
  fs::path root_;
  std::optional<ScopedEnv> install_;
  std::optional<ScopedEnv> zpk_;
};

constexpr const char* kV3Connect =
    "xqlControlCreate(3,2,null,0)\n"
    "xqlControlValidate(control)\n"
    "xqlControlInitMethod(control,03.03)\n"
    "vrnRlNodeCreate(control,5)\n"
    "vrnRlNodeValidate(node)\n"
    "vrnRlNodeCommand(node,{8,0,3,0,0xC0400,0})\n"
    "vrnRlNodeCommand(node,{8,0,3,0,0xC0404,0})\n";

constexpr const char* kV3Disconnect =
    "vrnRlNodeValidate(node)\n"
    "vrnRlNodeDelete(node)\n"
    "xqlControlValidate(control)\n"
    "xqlControlDelete(control)\n";

TEST_F(RinglinkTest, GenerationThreeThroughALocalController) {
  Load((Dir("vrn") + "/").c_str(), nullptr);
  int32_t version = 0;
  ASSERT_EQ(Open(5, 2, &version), 1);
  EXPECT_EQ(version, 3);
  EXPECT_STREQ(v3.log(), kV3Connect);
  EXPECT_EQ(GetCommType(), 2);
  char name[COMMTAMRIX_XQL_VERSION_SIZE] = {};
  CommXQLVersion(name);
  EXPECT_STREQ(name, "V3");

  v3.reset();
  uint32_t value = 0, reserved = 7;
  ASSERT_EQ(GetVarFromFPGA(130, &value, &reserved), 1);
  EXPECT_EQ(value, 0x5Au);
  EXPECT_EQ(reserved, 0u);
  ASSERT_EQ(PutVarToFPGA(12, 0x81), 1);
  uint8_t byte = 0;
  ASSERT_EQ(SendISPByte(0x3C, &byte), 1);
  ASSERT_EQ(GetISPStatus(&byte, 10), 1);
  EXPECT_STREQ(v3.log(),
               "vrnRlNodeCommand(node,{0,0,0,0,0x82,0})\n"
               "vrnRlNodeCommand(node,{0,0,0,1,0xC,129})\n"
               "vrnRlNodeCommand(node,{0,2,0,1,0x0,60})\n"
               "vrnRlNodeCommand(node,{0,2,0,0,0x0,0})\n");

  v3.reset();
  EXPECT_EQ(KillRinglink(), 1);
  EXPECT_STREQ(v3.log(), kV3Disconnect);
  EXPECT_EQ(GetCommType(), 2) << "the transport stays current";
  CommXQLVersion(name);
  EXPECT_STREQ(name, "V3");

  v3.reset();
  ASSERT_EQ(Open(5, 2), 1);
  EXPECT_STREQ(v3.log(), kV3Connect) << "a new connection after the disconnect";
}

TEST_F(RinglinkTest, GenerationFourThroughAServer) {
  Load((Dir("vrn") + "/").c_str(), Dir("zpk").c_str());
  // Sixteen characters: only fifteen are kept.
  ASSERT_EQ(InitRinglink(7, 9, 1, "192.168.100.200x", 9000, nullptr, nullptr, nullptr), 1);
  EXPECT_STREQ(v4.log(),
               "xqlControlCreateVerify(4,0,192.168.100.200,9000,1,0,04.00,16)\n"
               "xqlRinglinkCreate(control,0)\n"
               "xqlRlNodeCreate(network,7)\n"
               "xqlRlNodeCommand(node,{8,0,3,0,0xC0400,0})\n"
               "xqlRlNodeCommand(node,{8,0,3,0,0xC0404,0})\n");
  EXPECT_STREQ(v3.log(), "") << "both set and no preference: generation 4";
  int32_t maxNodes = 0;
  ASSERT_EQ(GetMaxNumRinglinkAxes(&maxNodes), 1);
  EXPECT_EQ(maxNodes, 64);

  v4.reset();
  ASSERT_EQ(InitRinglink(7, 9, 1, "10.0.0.1", 9000, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(v4.log()).rfind("xqlRlNodeValidate(node)\nxqlRlNodeDelete(node)\n", 0), 0u)
      << "a connected node is disconnected before connecting again";

  int32_t preferred = 3;
  ASSERT_EQ(Open(5, 2, &preferred), 1);
  EXPECT_EQ(preferred, 3);
  char name[COMMTAMRIX_XQL_VERSION_SIZE] = {};
  CommXQLVersion(name);
  EXPECT_STREQ(name, "V3");
}

TEST_F(RinglinkTest, NodesOutsideTheGenerationsRangeAreNotContacted) {
  Load((Dir("vrn") + "/").c_str(), nullptr);
  ASSERT_EQ(Open(40, 1), 1);
  EXPECT_STREQ(v3.log(), "");
  ASSERT_EQ(Open(32, 1), 1);
  EXPECT_NE(std::string(v3.log()), "") << "32 is the highest node";

  Load(nullptr, Dir("zpk").c_str());
  v4.reset();
  ASSERT_EQ(Open(65, 1), 1);
  EXPECT_STREQ(v4.log(), "");
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(1, &value, &reserved), 15) << "generation 4 needs a connected node";
  EXPECT_EQ(PutVarToFPGA(1, 1), 16);
  EXPECT_STREQ(v4.log(), "");
}

TEST_F(RinglinkTest, NodeThatIdentifiesWronglyIsLetGo) {
  Load(nullptr, Dir("zpk").c_str());
  v4.setIdentity(0x0030, 0x0004);
  ASSERT_EQ(Open(3, 1), 1);
  const std::string log = v4.log();
  EXPECT_NE(log.find("xqlRlNodeCommand(node,{8,0,3,0,0xC0404,0})\n"
                     "xqlRinglinkDelete(network)\n"
                     "xqlRlNodeValidate(node)\n"),
            std::string::npos)
      << log;
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(1, &value, &reserved), 15);
}

TEST_F(RinglinkTest, FailedConnectStepTearsDownWhatWasCreated) {
  Load(nullptr, Dir("zpk").c_str());
  v4.setResult("xqlRinglinkCreate", 7);
  ASSERT_EQ(Open(3, 1), 1) << "the outcome shows at the first command";
  EXPECT_STREQ(v4.log(),
               "xqlControlCreateVerify(3,1,null,0,1,0,04.00,16)\n"
               "xqlRinglinkCreate(control,0)\n"
               "xqlRinglinkDelete(network)\n"
               "xqlControlValidate(control)\n"
               "xqlControlDelete(control)\n");
  EXPECT_EQ(link().Generation(commtamrix::RinglinkGeneration::kV4).LastError(), 7);

  Load((Dir("vrn") + "/").c_str(), nullptr);
  v3.setResult("xqlControlInitMethod", 0x601);
  ASSERT_EQ(Open(5, 2), 1);
  EXPECT_TRUE(link().Generation(commtamrix::RinglinkGeneration::kV3).IsConnected())
      << "an initialised controller is accepted";
}

TEST_F(RinglinkTest, EachFailedDisconnectStepHasItsStatus) {
  struct {
    const char* function;
    int32_t status;
  } const cases[] = {{"xqlRlNodeValidate", 27}, {"xqlRlNodeDelete", 10},
                     {"xqlControlValidate", 28}, {"xqlControlDelete", 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    Load(nullptr, Dir("zpk").c_str());
    v4.reset();
    ASSERT_EQ(Open(3, 1), 1);
    v4.setResult(c.function, 5);
    EXPECT_EQ(KillRinglink(), c.status);
  }
  EXPECT_EQ(InitComPort(0, 19200), 1);
  EXPECT_EQ(GetCommType(), 1);
}

TEST_F(RinglinkTest, FailingNodeCommandsGiveTransportStatuses) {
  Load(nullptr, Dir("zpk").c_str());
  ASSERT_EQ(Open(3, 1), 1);
  v4.setResult("xqlRlNodeCommand", 3);
  uint32_t value = 9, reserved = 9;
  EXPECT_EQ(GetVarFromFPGA(1, &value, &reserved), 15);
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(PutVarToFPGA(1, 1), 16);
  uint8_t byte = 0;
  EXPECT_EQ(GetISPStatus(&byte, 1), 15);
  EXPECT_EQ(SendISPByte(1, &byte), 16);
  EXPECT_EQ(link().Generation(commtamrix::RinglinkGeneration::kV4).LastError(), 3);
}

TEST_F(RinglinkTest, IncompleteMissingOrUnreachableLibrariesLeaveNoTransport) {
  // A library without one of its functions stays unbound, and the next file is not tried. Each
  // case has a directory of its own: Windows would not delete a file the link still holds.
  Place(FAKE_XQL_V4_INCOMPLETE_PATH, root_ / "incomplete/Win32" / File("xqlvc100"));
  Place(FAKE_XQL_V4_PATH, root_ / "incomplete/Win32" / File("xqlvc80"));
  int32_t version = 0;
  Load(nullptr, Dir("incomplete").c_str());
  EXPECT_EQ(Open(3, 1, &version), 29);
  EXPECT_EQ(version, 4);
  EXPECT_EQ(GetCommType(), 1);

  // The older file serves when the newer one is absent.
  Place(FAKE_XQL_V4_PATH, root_ / "older/Win32" / File("xqlvc80"));
  Load(nullptr, (Dir("older") + "/").c_str());
  EXPECT_EQ(Open(3, 1), 1);

  // A directory whose path would not fit is not loaded at all.
  Load(nullptr, (Dir("zpk") + "/" + std::string(300, 'x')).c_str());
  EXPECT_EQ(Open(3, 1), 29);
  Load("relative-without-slash", nullptr);
  EXPECT_EQ(Open(3, 1), 29);
}

// Whether the process has the library at `path` loaded, without loading it. Windows finds a module
// by its file name.
bool Loaded(const fs::path& path) {
#ifdef _WIN32
  return GetModuleHandleA(path.filename().string().c_str()) != nullptr;
#else
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

// Loading the link library loads no network library: the first use of the network does. The
// older file of generation 4, which no other test here loads, shows when that happens; it is a
// copy, as a link would lead to the file the test itself has loaded.
TEST_F(RinglinkTest, TheNetworkLibraryIsLoadedAtTheFirstNetworkUse) {
  const fs::path older = root_ / "older/Win32" / File("xqlvc80");
  fs::create_directories(older.parent_path());
  fs::copy_file(FAKE_XQL_V4_PATH, older);
  ASSERT_FALSE(Loaded(older));
  Load(nullptr, Dir("older").c_str());
  EXPECT_EQ(GetCommType(), 1);
  EXPECT_FALSE(Loaded(older)) << "loaded with the link library";
  ASSERT_EQ(Open(3, 1), 1);
  EXPECT_TRUE(Loaded(older));
}

// A relative installation directory is never searched, though the library lies where it would
// lead from the current directory: no library is taken from wherever a program happens to run.
// On Windows a path without a drive letter or a share's name is relative, and so is one with a
// drive letter but no separator after it (relative to that drive's current directory).
TEST_F(RinglinkTest, ARelativeInstallationDirectoryIsNeverSearched) {
  struct CurrentDirectory {
    explicit CurrentDirectory(const fs::path& to) : before(fs::current_path()) {
      fs::current_path(to);
    }
    ~CurrentDirectory() { fs::current_path(before); }
    fs::path before;
  } const here(root_);
  Load((Dir("vrn") + "/").c_str(), nullptr);
  ASSERT_EQ(Open(5, 2), 1) << "generation 3 found when its directory is absolute";
  Load(nullptr, Dir("zpk").c_str());
  ASSERT_EQ(Open(5, 2), 1) << "generation 4 found when its directory is absolute";
  std::vector<std::pair<std::string, std::string>> relative = {
      {"vrn/", ""}, {"./vrn/", ""}, {"", "zpk"}, {"", "./zpk"}, {"", "zpk/../zpk"}};
#ifdef _WIN32
  const std::string drive = root_.root_name().string();               // "C:"
  const std::string rooted = (root_.root_directory() / root_.relative_path()).string();
  relative.push_back({"", rooted + "\\zpk"});  // from the root of the current drive
  relative.push_back({rooted + "\\vrn\\", ""});
  relative.push_back({"", drive + "zpk"});       // the drive's current directory
  relative.push_back({"", "zpk\\..\\zpk"});
#endif
  for (const auto& [installDir, zpkDir] : relative) {
    SCOPED_TRACE(installDir + zpkDir);
    Load(installDir.empty() ? nullptr : installDir.c_str(),
         zpkDir.empty() ? nullptr : zpkDir.c_str());
    int32_t version = 0;
    EXPECT_EQ(Open(5, 2, &version), 29);
    EXPECT_EQ(version, installDir.empty() ? 4 : 3) << "the generation is chosen all the same";
  }
}

}  // namespace
