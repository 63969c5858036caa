// Opening, re-timing, flushing and closing the serial link, and the byte primitives' time-outs.
// The product version is spelt out, an oracle independent of the version macros.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "support/simulated_link.h"

namespace {

using testing_support::ReadFrame;
using testing_support::SimulatedLinkTest;

class SerialLinkTest : public SimulatedLinkTest {};

struct OpenCase {
  const char* what;
  uint32_t port;
  int32_t baud;
  int32_t status;
  int32_t recordedPort;
  bool lineOpen;
};

// Each case starts with COM1 open, so every case also shows that the old port is closed first.
TEST_F(SerialLinkTest, InitComPortOpensRecordsAndCloses) {
  const OpenCase cases[] = {
      {"reopen at 19200", 1, 19200, 1, 1, true},
      {"reopen at 115200", 1, 115200, 1, 1, true},
      {"unaccepted rate closes, records 0", 3, 9600, 1, 0, false},
      {"port 0 closes", 0, 19200, 1, 0, false},
      {"port above 32", 33, 19200, 2, 0, false},
      {"port that does not exist stays recorded", 5, 19200, 2, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(InitComPort(1, 19200), 1);
    ASSERT_TRUE(line.IsOpen());
    EXPECT_EQ(InitComPort(c.port, c.baud), c.status);
    EXPECT_EQ(GetComport(), c.recordedPort);
    EXPECT_EQ(line.IsOpen(), c.lineOpen);
    EXPECT_EQ(GetCommType(), 1);
  }
}

TEST_F(SerialLinkTest, MissingDeviceKeepsTheReasonInErrno) {
  errno = 0;
  EXPECT_EQ(InitComPort(5, 19200), 2);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(SerialLinkTest, InitComPortSetsTheDriveFramingAndTimeouts) {
  OpenLink(115200);
  ASSERT_TRUE(line.AppliedLine());
  const platform::LineSettings& applied = *line.AppliedLine();
  EXPECT_EQ(applied.baud, 115200u);
  EXPECT_EQ(applied.dataBits, 8);
  EXPECT_EQ(applied.parity, platform::Parity::kOdd);
  EXPECT_TRUE(applied.checkParity);
  EXPECT_EQ(applied.stopBits, 1);
  EXPECT_EQ(applied.xonLimit, 0);
  EXPECT_EQ(applied.xoffLimit, 0);
  ASSERT_TRUE(line.AppliedTimeouts());
  EXPECT_EQ(line.AppliedTimeouts()->readPerByteMs, 1u);
  EXPECT_EQ(line.AppliedTimeouts()->readConstantMs, 100u);
  EXPECT_EQ(line.AppliedTimeouts()->writePerByteMs, 10u);
  EXPECT_EQ(line.AppliedTimeouts()->writeConstantMs, 5000u);
}

TEST_F(SerialLinkTest, RefusedLineSettingsCloseThePort) {
  line.RefuseLineSettings(true);
  EXPECT_EQ(InitComPort(1, 19200), 2);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(GetComport(), 1);

  line.RefuseLineSettings(false);
  OpenLink();
  line.RefuseLineSettings(true);
  EXPECT_EQ(ChangeBaudRate(115200), 2);
  EXPECT_FALSE(line.IsOpen());
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 3) << "a closed port cannot be written";
}

TEST_F(SerialLinkTest, ChangeBaudRateRetimesWithoutClosing) {
  EXPECT_EQ(ChangeBaudRate(115200), 2) << "no port open";
  OpenLink();
  EXPECT_EQ(ChangeBaudRate(57600), 1);
  EXPECT_TRUE(line.IsOpen());
  EXPECT_EQ(GetComport(), 1);
  EXPECT_EQ(line.AppliedLine()->baud, 57600u);
  EXPECT_EQ(line.AppliedLine()->xonLimit, 10);
  EXPECT_EQ(line.AppliedLine()->xonChar, 0x11);
  EXPECT_EQ(line.AppliedLine()->xoffChar, 0x13);
  EXPECT_EQ(line.AppliedTimeouts()->readConstantMs, 100u) << "time-outs stay as opened";

  // The drive listens at 19200: at another rate it hears nothing it can answer.
  uint32_t value = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 0);
  EXPECT_EQ(ChangeBaudRate(19200), 1);
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu);
}

TEST_F(SerialLinkTest, FlushPortDiscardsWhatWaits) {
  EXPECT_EQ(FlushPort(), 17);
  OpenLink();
  EXPECT_EQ(FlushPort(), 18);

  // A garbage byte after a reply would be taken for the next reply; flushing removes it.
  drive().Inject({sim::FaultKind::kGarbageByte, 1, 1});
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  clock.AdvanceUs(10'000);
  EXPECT_EQ(FlushPort(), 1);
  EXPECT_EQ(FlushPort(), 18);
  ASSERT_EQ(GetVarFromFPGA(16, &value, &reserved), 1);
  EXPECT_EQ(value, 0x04u) << "the velocity gain, not the garbage byte";
}

TEST_F(SerialLinkTest, GetSleepTimeIsAtLeastOneMillisecond) {
  struct {
    int32_t given;
    int32_t kept;
  } const cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(ChangeGetSleepTime(c.given), c.given);
    EXPECT_EQ(link().Serial().GetSleepTime(), c.kept);
  }
}

TEST_F(SerialLinkTest, ReadPortByteOnASilentLineEndsWithinOneReadPastItsLimit) {
  OpenLink();
  const uint32_t start = NowMs();
  EXPECT_EQ(link().Serial().ReadPortByte(300), -1);
  const uint32_t elapsed = NowMs() - start;
  EXPECT_GE(elapsed, 300u);
  EXPECT_LE(elapsed, 401u);
}

TEST_F(SerialLinkTest, ReadPortByteSleepsOnlyAfterTheFirstTenMilliseconds) {
  OpenLink();
  ChangeGetSleepTime(50);
  // One read request waits 101 ms; the pause follows only attempts begun 10 ms or more into the
  // wait: attempts at 0 (no pause), 101 and 252 (each followed by 50 ms), ending at 403.
  const uint32_t start = NowMs();
  EXPECT_EQ(link().Serial().ReadPortByte(300), -1);
  EXPECT_EQ(NowMs() - start, 101u + 101u + 50u + 101u + 50u);
}

TEST_F(SerialLinkTest, WriteIsRefusedWhileOutputIsPending) {
  OpenLink();
  line.HoldOutputQueue(1);
  uint32_t value = 7, reserved = 7;
  const uint32_t start = NowMs();
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 3);
  EXPECT_EQ(PutVarToFPGA(4, 1), 3);
  uint8_t reply = 0;
  EXPECT_EQ(SendISPByte(0, &reply), 3);
  EXPECT_TRUE(line.Written().empty());
  EXPECT_EQ(NowMs(), start) << "a refused write waits for no reply";
  EXPECT_EQ(value, 7u);
}

// A reply shows that the frame before it has left, so pending output can only follow a write
// that nothing answered: after such a write, or a fresh port, the next write still asks and is
// refused.
TEST_F(SerialLinkTest, WriteIsRefusedWhileOutputIsPendingAfterAWriteThatNothingAnswered) {
  struct Case {
    const char* what;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"a frame without a reply",
       [&] {
         drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 1, 1});
         uint32_t value = 0, reserved = 0;
         ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 0);
       }},
      {"a logic-programming byte",
       [&] {
         uint8_t reply = 0;
         ASSERT_EQ(SendISPByte(0x2A, &reply), 1);
       }},
      {"a port opened again",
       [&] { ASSERT_EQ(world.OpenPort(19200), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenLink();
    uint32_t value = 0, reserved = 0;
    ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
    c.before();
    line.HoldOutputQueue(1);
    const size_t written = line.Written().size();
    EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 3);
    EXPECT_EQ(line.Written().size(), written);
    line.HoldOutputQueue(0);
    EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  }
}

TEST_F(SerialLinkTest, EachExchangeIsOneWriteRequestUnderTheBoost) {
  OpenLink();
  uint32_t fpga = 0, data = 0;
  ASSERT_EQ(GetVarFromEEPROM(3, &fpga, &data), 1);
  EXPECT_EQ(line.WriteRequests(), 4u);
  EXPECT_EQ(priority.raises, 4);
  EXPECT_FALSE(priority.raised);
  EXPECT_EQ(observed.boostedWaits, 0) << "the EEPROM read pause runs unboosted";
}

TEST_F(SerialLinkTest, HungUpLineFailsAtOnceAndStaysConsistent) {
  OpenLink();
  drive().Inject({sim::FaultKind::kHangUp, 2});
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  const uint32_t start = NowMs();
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 0);
  EXPECT_LT(NowMs() - start, 5u) << "no byte can come from a line that has gone";
  EXPECT_EQ(PutVarToFPGA(4, 1), 3);
  EXPECT_EQ(FlushPort(), 20);
  EXPECT_EQ(GetComport(), 1);
  EXPECT_EQ(InitComPort(0, 19200), 1);
  EXPECT_FALSE(line.IsOpen());
}

TEST_F(SerialLinkTest, UnloadingGivesTheLastBytes100MsThenClosesThePort) {
  OpenLink();
  const uint32_t start = NowMs();
  world.LoadLink();  // the library unloaded and loaded again on the same drive
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(NowMs() - start, 100u);
  EXPECT_EQ(GetComport(), 0) << "a freshly loaded link has no port";
  EXPECT_EQ(GetCommType(), 1);
}

TEST(CommTamrixIdentity, VersionAndBuildStampHaveTheirForms) {
  char version[COMMTAMRIX_VERSION_SIZE] = "unchanged";
  CommTamrixVersion(version);
  EXPECT_STREQ(version, "1.00.0000");
  char stamp[COMMTAMRIX_COMPILE_TIME_SIZE] = {};
  CommTamrixCompileTime(stamp);
  EXPECT_TRUE(std::regex_match(
      stamp, std::regex(R"([A-Z][a-z]{2} [ 123]\d \d{4} [0-2]\d:[0-5]\d:[0-5]\d)")))
      << stamp;
  CommTamrixVersion(nullptr);
  CommTamrixCompileTime(nullptr);
}

}  // namespace
