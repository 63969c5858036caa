// A logic update of a drive on the simulated Ringlink network, from end to end: the parameter
// library streams an ISC image through our stand-in network library to m7q-sim --ringlink, whose
// node carries the logic-programming channel (register 77's command, then the image on channel 2,
// the drive's statuses queued on the node), and verifies it there. The network link has no rate
// to switch and no block acknowledgements. (Failures of the drive on the network link are tested
// in process, on virtual time; here the node server's own part is.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "support/logic_files.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"
#include "tamrix.h"
#include "tamrix/library.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::SimProcess;

class NetworkLogicUpdateTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> simArguments) {
    char pattern[] = "/tmp/network-logic-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "zpk/Win32");
    fs::create_symlink(XQLVC100_PATH, root_ / "zpk/Win32/xqlvc100.so");
    zpk_.emplace("VRN_ZPK_DIR", (root_ / "zpk").c_str());
    install_.emplace("VRN_INSTALL_DIR", nullptr);
    simArguments.insert(simArguments.begin(), {"--ringlink", "0", "--node", "3"});
    sim_ = std::make_unique<SimProcess>(simArguments);
    const std::string line = sim_->DevicePath();  // "ringlink 127.0.0.1:PORT"
    ASSERT_EQ(line.rfind("ringlink 127.0.0.1:", 0), 0u) << line;
    port_ = std::atoi(line.substr(line.rfind(':') + 1).c_str());
    commtamrix::ReloadCommTamrix(commtamrix::SystemPlatform());
    tamrix::ReloadLibrary(platform::TheSystemClock());
    SetProgressSink_Tamrix(
        [](uint32_t, uint32_t, int32_t step, int32_t, void* context) {
          static_cast<std::vector<int32_t>*>(context)->push_back(step);
        },
        &steps_);
    ASSERT_EQ(UsePort2(0, 0, 2, 3, 0, true, "127.0.0.1", port_), 1);
  }
  void TearDown() override {
    SetProgressSink_Tamrix(nullptr, nullptr);
    ClosePort();
    commtamrix::ReloadCommTamrix(commtamrix::SystemPlatform());
    sim_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  std::string IscPath(uint32_t seed) {
    return (files_.Write("logic" + std::to_string(seed) + ".isc",
                         testing_support::IscFile(
                             testing_support::PatternImage(testing_support::kIscImage, seed))
                             .Text()));
  }

  fs::path root_;
  std::optional<ScopedEnv> zpk_, install_;
  std::unique_ptr<SimProcess> sim_;
  int port_ = 0;
  std::vector<int32_t> steps_;
  testing_support::ScratchDirectory files_;
};

TEST_F(NetworkLogicUpdateTest, ProgramsAndVerifiesAnIscImageThroughTheNode) {
  // Each pass is a quarter of a million round trips to the node: one to program, one to verify.
  Start({});
  const std::string logic = IscPath(1);
  ASSERT_EQ(HandleISCFile_Tamrix(logic.c_str(), 0, 0), 1);
  ASSERT_EQ(steps_.size(), 542u);
  EXPECT_EQ(steps_.back(), 541);
  steps_.clear();
  EXPECT_EQ(HandleISCFile_Tamrix(logic.c_str(), 1, 0), 1) << "what was programmed verifies";
  EXPECT_EQ(steps_.size(), 542u);
  uint32_t model = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &model, &reserved), 1) << "the node answers register commands again";
  EXPECT_EQ(model, 0xFAu);
}

TEST_F(NetworkLogicUpdateTest, ASilentProgrammingChannelEndsTheUpdateAtTheReadyWait) {
  Start({"--isp-fault", "silent"});
  const std::string logic = IscPath(3);
  EXPECT_EQ(HandleISCFile_Tamrix(logic.c_str(), 0, 0), 16);
  EXPECT_EQ(steps_.back(), 24) << "no ready status: not even the ready wait's step";
  uint32_t model = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(4, &model, &reserved), 1) << "the closing byte left ISP mode";
}

}  // namespace
