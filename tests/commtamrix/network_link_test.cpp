// The register commands on the network link, and the network exports while no network library
// can be loaded.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "commtamrix/ringlink.h"
#include "support/simulated_link.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimulatedLinkTest;

// A node that answers from a small register file, or fails, or throws, as told.
class FakeNode final : public commtamrix::NetworkTransport {
 public:
  bool ReadFPGAByte(uint32_t address, uint8_t& value) override {
    lastAddress = address;
    if (throwOnRead) throw std::runtime_error("network library fault");
    value = registerValue;
    return succeed;
  }
  bool WriteFPGAByte(uint32_t address, uint8_t value) override {
    lastAddress = address;
    written = value;
    return succeed;
  }
  bool ReadISPStatus(uint8_t& value) override {
    if (throwOnRead) throw std::runtime_error("network library fault");
    value = ispStatus;
    return succeed;
  }
  bool WriteISPByte(uint8_t value) override {
    written = value;
    return succeed;
  }
  bool succeed = true;
  bool throwOnRead = false;
  uint8_t registerValue = 0x5A;
  uint8_t ispStatus = 0x33;
  uint32_t lastAddress = 0;
  int written = -1;
};

class NetworkLinkTest : public SimulatedLinkTest {
 protected:
  void UseNode(commtamrix::NetworkTransport* node) {
    link().UseNetworkTransport(node, commtamrix::RinglinkGeneration::kV4);
  }
  FakeNode node;
};

TEST_F(NetworkLinkTest, CommandsGoToTheNodeAsGiven) {
  UseNode(&node);
  EXPECT_EQ(GetCommType(), 2);
  uint32_t value = 0, reserved = 9;
  ASSERT_EQ(GetVarFromFPGA(130, &value, &reserved), 1);
  EXPECT_EQ(node.lastAddress, 130u) << "the address is not reduced to 7 bits on the network";
  EXPECT_EQ(value, 0x5Au);
  EXPECT_EQ(reserved, 0u);
  ASSERT_EQ(PutVarToFPGA(12, 0x81), 1);
  EXPECT_EQ(node.written, 0x81);
  uint8_t isp = 0;
  ASSERT_EQ(GetISPStatus(&isp, 1), 1);
  EXPECT_EQ(isp, 0x33);
  uint8_t reply = 0;
  ASSERT_EQ(SendISPByte(0x99, &reply), 1);
  EXPECT_EQ(node.written, 0x99);
  EXPECT_EQ(PutVarToFPGA(128, 0), 4) << "arguments are checked before the link is chosen";
  EXPECT_TRUE(line.Written().empty());
  EXPECT_EQ(CommXQLVersion(nullptr), 0);
  char name[COMMTAMRIX_XQL_VERSION_SIZE] = {};
  CommXQLVersion(name);
  EXPECT_STREQ(name, "V4");
}

TEST_F(NetworkLinkTest, FailingNodeGivesTransportStatuses) {
  uint32_t value = 0, reserved = 0, fpga = 0, data = 0;
  uint8_t byte = 0;
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t failed;
  };
  const Case cases[] = {
      {"read", [&] { return GetVarFromFPGA(1, &value, &reserved); }, 15},
      {"write", [] { return PutVarToFPGA(1, 1); }, 16},
      {"eeprom read", [&] { return GetVarFromEEPROM(1, &fpga, &data); }, 16},
      {"eeprom write", [] { return PutVarToEEPROM(1, 1, 1); }, 16},
      {"erase", [] { return NVErase(); }, 16},
      {"isp status", [&] { return GetISPStatus(&byte, 1); }, 15},
      {"isp byte", [&] { return SendISPByte(1, &byte); }, 16},
  };
  node.succeed = false;
  UseNode(&node);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.failed);
  }
  UseNode(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), 29) << "no transport";
  }
}

TEST_F(NetworkLinkTest, ExceptionInTheNetworkLibraryIsAFailedRead) {
  node.throwOnRead = true;
  UseNode(&node);
  uint32_t value = 7, reserved = 7;
  EXPECT_EQ(GetVarFromFPGA(1, &value, &reserved), 15);
  EXPECT_EQ(value, 7u);
  uint8_t isp = 7;
  EXPECT_EQ(GetISPStatus(&isp, 1), 15);
  EXPECT_EQ(isp, 7);
}

TEST_F(NetworkLinkTest, InitComPortReturnsToTheSerialLink) {
  UseNode(&node);
  EXPECT_EQ(InitComPort(1, 19200), 1);
  EXPECT_EQ(GetCommType(), 1);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu) << "from the drive on the serial line, not the node";
}

struct GenerationCase {
  const char* installDir;
  const char* zpkDir;
  bool passVersion;
  int32_t versionIn;
  int32_t versionOut;
  int32_t maxNodes;
};

TEST_F(NetworkLinkTest, WithoutALibraryTheEnvironmentOnlyChoosesTheGeneration) {
  const GenerationCase cases[] = {
      {nullptr, nullptr, true, 3, 3, 0},
      {"", "", true, 7, 7, 0},
      {"/opt/vrn", nullptr, true, 0, 3, 32},
      {"/opt/vrn", nullptr, false, 0, 0, 32},
      {nullptr, "/opt/zpk", true, 3, 4, 64},
      {"/opt/vrn", "/opt/zpk", true, 3, 3, 64},
      {"/opt/vrn", "/opt/zpk", true, 5, 4, 64},
      {"/opt/vrn", "/opt/zpk", false, 0, 0, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.installDir ? c.installDir : "unset") + " / " +
                 (c.zpkDir ? c.zpkDir : "unset"));
    ScopedEnv install("VRN_INSTALL_DIR", c.installDir);
    ScopedEnv zpk("VRN_ZPK_DIR", c.zpkDir);
    int32_t version = c.versionIn;
    EXPECT_EQ(InitRinglink(1, 0, 0, "", 0, c.passVersion ? &version : nullptr, nullptr, nullptr),
              29);
    EXPECT_EQ(version, c.versionOut);
    EXPECT_EQ(GetCommType(), 1);
    int32_t maxNodes = -1;
    EXPECT_EQ(GetMaxNumRinglinkAxes(&maxNodes), 1);
    EXPECT_EQ(maxNodes, c.maxNodes);
    EXPECT_EQ(KillRinglink(), 1);
    char name[COMMTAMRIX_XQL_VERSION_SIZE] = {};
    CommXQLVersion(name);
    EXPECT_STREQ(name, "None");
  }
  EXPECT_EQ(GetMaxNumRinglinkAxes(nullptr), 8);
}

#ifdef _WIN32
// Windows finds environment variables without regard to the letter case of their names.
TEST_F(NetworkLinkTest, OnWindowsTheInstallationVariablesAreFoundInAnyLetterCase) {
  ScopedEnv install("VRN_INSTALL_DIR", nullptr);
  ScopedEnv zpk("VRN_ZPK_DIR", nullptr);
  ScopedEnv lower("vrn_zpk_dir", "C:\\zpk");
  int32_t maxNodes = -1;
  EXPECT_EQ(GetMaxNumRinglinkAxes(&maxNodes), 1);
  EXPECT_EQ(maxNodes, 64);
}
#endif

TEST_F(NetworkLinkTest, FailedInitRinglinkClearsTheCurrentTransport) {
  UseNode(&node);
  ScopedEnv install("VRN_INSTALL_DIR", nullptr);
  ScopedEnv zpk("VRN_ZPK_DIR", nullptr);
  EXPECT_EQ(InitRinglink(1, 0, 0, "", 0, nullptr, nullptr, nullptr), 29);
  EXPECT_EQ(GetCommType(), 2) << "the link type stays as it was";
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(1, &value, &reserved), 29);
}

}  // namespace
