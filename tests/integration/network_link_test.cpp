// A drive on the simulated Ringlink network, opened through the parameter library with our
// stand-in network library loaded as the real one would be, and worked with as over the serial
// link: registers, EEPROM words, variables in engineering units, closing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"
#include "tamrix.h"
#include "tamrix/library.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::SimProcess;

class NetworkLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/network-link-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "zpk/Win32");
    fs::create_symlink(XQLVC100_PATH, root_ / "zpk/Win32/xqlvc100.so");
    fs::create_directories(root_ / "vrn/QTC/LIB/WINNT/MSVC/RELEASE");
    fs::create_symlink(XQLVC60_PATH, root_ / "vrn/QTC/LIB/WINNT/MSVC/RELEASE/xqlvc60.so");
    zpk_.emplace("VRN_ZPK_DIR", (root_ / "zpk").c_str());
    install_.emplace("VRN_INSTALL_DIR", ((root_ / "vrn").string() + "/").c_str());
    sim_ = std::make_unique<SimProcess>(std::vector<std::string>{"--ringlink", "0", "--node", "3"});
    const std::string line = sim_->DevicePath();  // "ringlink 127.0.0.1:PORT"
    ASSERT_EQ(line.rfind("ringlink 127.0.0.1:", 0), 0u) << line;
    endpoint_ = line.substr(std::string("ringlink ").size());
    port_ = std::atoi(endpoint_.substr(endpoint_.find(':') + 1).c_str());
    controller_.emplace("XQL_CONTROLLER1", endpoint_.c_str());
    // The link library finds the network library when it is loaded.
    commtamrix::ReloadCommTamrix(commtamrix::SystemPlatform());
    tamrix::ReloadLibrary(platform::TheSystemClock());
  }
  void TearDown() override {
    ClosePort();
    commtamrix::ReloadCommTamrix(commtamrix::SystemPlatform());
    sim_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::optional<ScopedEnv> zpk_, install_, controller_;
  std::unique_ptr<SimProcess> sim_;
  std::string endpoint_;
  int port_ = 0;
};

TEST_F(NetworkLinkTest, DriveOnTheNetworkWorksLikeOneOnTheSerialLink) {
  ASSERT_EQ(UsePort2(0, 0, 2, 3, 0, true, "127.0.0.1", port_), 1);
  EXPECT_EQ(GetCommType(), 2);
  char version[TAMRIX_VERSION_TEXT_SIZE] = {};
  XQLVersion_Tamrix(version);
  EXPECT_STREQ(version, "V4");

  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu) << "the factory model byte";
  ASSERT_EQ(PutVarToEEPROM(77, 20, 0x5C), 1);
  uint32_t fpga = 0, data = 0;
  ASSERT_EQ(GetVarFromEEPROM(77, &fpga, &data), 1);
  EXPECT_EQ(fpga, 20u);
  EXPECT_EQ(data, 0x5Cu);

  double kvp = 0;
  ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &kvp), 1);
  EXPECT_DOUBLE_EQ(kvp, 0.032);
  ASSERT_EQ(PutVariableOnline_Tamrix("KVP", 0.0515), 1);
  ASSERT_EQ(GetVariableOnline_Tamrix("KVP", &kvp), 1);
  EXPECT_DOUBLE_EQ(kvp, 0.052);
  int32_t model = 0;
  ASSERT_EQ(GetModelOnline_Tamrix(&model), 1);
  EXPECT_EQ(model, 31);
  char text[TAMRIX_STRING_SIZE] = {};
  ASSERT_EQ(GetStringOnline_Tamrix("VerLW", nullptr, text), 1);
  EXPECT_STREQ(text, "4.2A");

  EXPECT_EQ(ClosePort(), 1);
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 15) << "the node is let go";
}

TEST_F(NetworkLinkTest, GenerationThreeThroughALocalController) {
  int32_t generation = 3;
  ASSERT_EQ(UsePort(0, 0, 2, 3, 1, &generation), 1);
  EXPECT_EQ(generation, 3);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu);
  EXPECT_EQ(ClosePort(), 1);
}

TEST_F(NetworkLinkTest, UnknownNodeAndLostServerShowAtTheFirstCommand) {
  ASSERT_EQ(UsePort2(0, 0, 2, 9, 0, true, "127.0.0.1", port_), 1) << "node 9 is not served";
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 15);
  EXPECT_EQ(PutVarToFPGA(4, 1), 16);

  ASSERT_EQ(UsePort2(0, 0, 2, 3, 0, true, "127.0.0.1", port_), 1);
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  sim_->Stop();
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 15);
  double velocity = 0;
  EXPECT_EQ(GetVariableOnline_Tamrix("Velocity", &velocity), 15);
}

}  // namespace
