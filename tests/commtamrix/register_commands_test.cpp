// The register commands' exact frames, their argument checks and failure statuses, the EEPROM
// sequences with their waits, and the logic-programming byte channel.
#include <gtest/gtest.h>

#include <functional>

#include "support/simulated_link.h"

namespace {

using testing_support::Frame;
using testing_support::ReadFrame;
using testing_support::SimulatedLinkTest;
using testing_support::WriteFrame;

class RegisterCommandsTest : public SimulatedLinkTest {
 protected:
  void SetUp() override {
    SimulatedLinkTest::SetUp();
    OpenLink();
  }
};

uint32_t gValue = 0;
uint32_t gReserved = 0;

struct FrameCase {
  const char* what;
  std::function<int32_t()> call;
  int32_t status;
  std::vector<Frame> frames;
};

TEST_F(RegisterCommandsTest, SingleRegisterFrames) {
  const FrameCase cases[] = {
      {"read 5", [] { return GetVarFromFPGA(5, &gValue, &gReserved); }, 1, {{0x0A, 0x55}}},
      {"read 130 wraps to 2", [] { return GetVarFromFPGA(130, &gValue, &gReserved); }, 1,
       {{0x04, 0x55}}},
      {"write 5", [] { return PutVarToFPGA(5, 0xA5); }, 1, {{0x0B, 0xA5}}},
      {"write 127", [] { return PutVarToFPGA(127, 0); }, 1, {{0xFF, 0x00}}},
      {"write address 128", [] { return PutVarToFPGA(128, 0); }, 4, {}},
      {"write data 256", [] { return PutVarToFPGA(10, 256); }, 5, {}},
      {"address checked first", [] { return PutVarToFPGA(200, 300); }, 4, {}},
      {"null value", [] { return GetVarFromFPGA(5, nullptr, &gReserved); }, 8, {}},
      {"null reserved", [] { return GetVarFromFPGA(5, &gValue, nullptr); }, 8, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drive().ClearFrameLog();
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(Frames(), c.frames);
  }
}

TEST_F(RegisterCommandsTest, ReadDeliversTheRegisterAndClearsReserved) {
  drive().SetRegister(2, 0x9C);
  uint32_t value = 0, reserved = 77;
  ASSERT_EQ(GetVarFromFPGA(130, &value, &reserved), 1);
  EXPECT_EQ(value, 0x9Cu);
  EXPECT_EQ(reserved, 0u);

  ASSERT_EQ(PutVarToFPGA(9, 0x3C), 1);
  EXPECT_EQ(drive().Register(9), 0x3C);
}

TEST_F(RegisterCommandsTest, SilentDriveLeavesOutputsUnwrittenAfterTheReplyTimeout) {
  drive().Inject({sim::FaultKind::kSilence});
  uint32_t value = 0xDEAD, reserved = 0xBEEF;
  const uint32_t start = NowMs();
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 0);
  EXPECT_GE(NowMs() - start, 300u);
  EXPECT_LE(NowMs() - start, 402u);
  EXPECT_EQ(value, 0xDEADu);
  EXPECT_EQ(reserved, 0xBEEFu);
  EXPECT_EQ(PutVarToFPGA(4, 1), 0) << "a write needs its acknowledgement";
}

TEST_F(RegisterCommandsTest, LateReplyWithinTheTimeoutIsAccepted) {
  drive().Inject({sim::FaultKind::kLateReply, 1, 1, 250});
  uint32_t value = 0, reserved = 0;
  const uint32_t start = NowMs();
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu);
  EXPECT_GE(NowMs() - start, 250u);
}

TEST_F(RegisterCommandsTest, EepromWriteSendsWriteEnableLoadAndStartThenPollsReady) {
  ASSERT_EQ(PutVarToEEPROM(3, 20, 0x7F), 1);
  const std::vector<Frame> frames = Frames();
  const std::vector<Frame> expectedStart = {WriteFrame(19, 0xC0), WriteFrame(20, 0x00),
                                            WriteFrame(17, 0x7F), WriteFrame(18, 0x29),
                                            WriteFrame(19, 0x03), WriteFrame(20, 0x01)};
  ASSERT_GT(frames.size(), expectedStart.size());
  EXPECT_EQ(std::vector<Frame>(frames.begin(), frames.begin() + 6), expectedStart);
  for (size_t i = 6; i < frames.size(); ++i) EXPECT_EQ(frames[i], ReadFrame(58));
  EXPECT_GT(frames.size(), 7u) << "the simulated EEPROM is busy for a few ms after a write";
  EXPECT_EQ(eeprom().Word(3), 0x297F);
}

TEST_F(RegisterCommandsTest, EepromReadWaitsSixMillisecondsThenReadsBothHalves) {
  eeprom().SetWord(9, sim::Eeprom::Cell(20, 0x7F));
  uint32_t fpga = 0, data = 0;
  const uint64_t waitedBefore = clock.WaitedMs();
  ASSERT_EQ(GetVarFromEEPROM(9, &fpga, &data), 1);
  EXPECT_EQ(fpga, 20u);
  EXPECT_EQ(data, 0x7Fu);
  EXPECT_EQ(clock.WaitedMs() - waitedBefore, 6u);
  EXPECT_EQ(Frames(), (std::vector<Frame>{WriteFrame(19, 9), WriteFrame(20, 2), ReadFrame(26),
                                          ReadFrame(27)}));

  ASSERT_EQ(GetVarFromEEPROM(200, &fpga, &data), 1);
  EXPECT_EQ(fpga, 127u) << "an erased word";
  EXPECT_EQ(data, 255u);
}

TEST_F(RegisterCommandsTest, EepromArgumentsAreCheckedBeforeAnythingIsSent) {
  uint32_t fpga = 0, data = 0;
  const FrameCase cases[] = {
      {"write to word 256", [] { return PutVarToEEPROM(256, 0, 0); }, 4, {}},
      {"write for register 128", [] { return PutVarToEEPROM(0, 128, 0); }, 4, {}},
      {"write data 300", [] { return PutVarToEEPROM(0, 0, 300); }, 5, {}},
      {"addresses before data", [] { return PutVarToEEPROM(0, 128, 300); }, 4, {}},
      {"read word 256", [&] { return GetVarFromEEPROM(256, &fpga, &data); }, 4, {}},
      {"read with null outputs", [&] { return GetVarFromEEPROM(0, nullptr, &data); }, 8, {}},
      {"erase word 256", [] { return NVEraseUnit(256); }, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drive().ClearFrameLog();
    EXPECT_EQ(c.call(), c.status);
    EXPECT_EQ(Frames(), c.frames);
  }
}

TEST_F(RegisterCommandsTest, ErasesSendNoWriteEnable) {
  eeprom().SetWord(7, sim::Eeprom::Cell(4, 1));
  eeprom().SetWord(8, sim::Eeprom::Cell(5, 2));
  ASSERT_EQ(NVEraseUnit(7), 1);
  std::vector<Frame> frames = Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], WriteFrame(19, 7));
  EXPECT_EQ(frames[1], WriteFrame(20, 3));
  EXPECT_EQ(frames.back(), ReadFrame(58));
  EXPECT_EQ(eeprom().Word(7), sim::Eeprom::kErased);
  EXPECT_NE(eeprom().Word(8), sim::Eeprom::kErased);

  drive().ClearFrameLog();
  ASSERT_EQ(NVErase(), 1);
  frames = Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], WriteFrame(19, 0x80));
  EXPECT_EQ(frames[1], WriteFrame(20, 0));
  EXPECT_EQ(eeprom().Word(8), sim::Eeprom::kErased);
}

TEST_F(RegisterCommandsTest, EepromThatNeverGetsReadyGivesSixAfter128Ms) {
  drive().Inject({sim::FaultKind::kEepromNeverReady});
  const std::function<int32_t()> operations[] = {
      [] { return PutVarToEEPROM(1, 2, 3); }, [] { return NVEraseUnit(1); },
      [] { return NVErase(); }};
  for (const auto& operation : operations) {
    const uint32_t start = NowMs();
    EXPECT_EQ(operation(), 6);
    const uint32_t elapsed = NowMs() - start;
    EXPECT_GE(elapsed, 128u);
    EXPECT_LE(elapsed, 140u) << "status reads follow each other without pauses";
  }
}

TEST_F(RegisterCommandsTest, FirstFailingStepEndsAnEepromWrite) {
  for (uint32_t failing = 1; failing <= 7; ++failing) {
    SCOPED_TRACE(failing);
    drive().ClearFaults();
    drive().ClearFrameLog();
    drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + failing, 1});
    EXPECT_EQ(PutVarToEEPROM(3, 20, 0x7F), 0);
    EXPECT_EQ(Frames().size(), failing) << "nothing is sent after the failing step";
  }
}

TEST_F(RegisterCommandsTest, EepromReadFailingAtTheHighByteHasSetOnlyTheData) {
  eeprom().SetWord(5, sim::Eeprom::Cell(20, 0x11));
  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 4, 1});
  uint32_t fpga = 0xAA, data = 0xBB;
  EXPECT_EQ(GetVarFromEEPROM(5, &fpga, &data), 0);
  EXPECT_EQ(data, 0x11u);
  EXPECT_EQ(fpga, 0xAAu);
}

TEST_F(RegisterCommandsTest, IspByteIsSentBareWithoutWaiting) {
  EXPECT_EQ(SendISPByte(0x00, nullptr), 5);
  EXPECT_TRUE(line.Written().empty());

  uint8_t reply = 0x42;
  const uint32_t start = NowMs();
  EXPECT_EQ(SendISPByte(0x00, &reply), 1);
  EXPECT_EQ(line.Written(), std::vector<uint8_t>{0x00});
  EXPECT_LT(NowMs() - start, 2u) << "only the byte's own wire time";
  EXPECT_EQ(reply, 0x42) << "nothing is written through the reply pointer";
  EXPECT_EQ(priority.raises, 1);
}

TEST_F(RegisterCommandsTest, IspStatusWaitsForTheCallersTimeoutAndSendsNothing) {
  uint8_t status = 0x42;
  const uint32_t start = NowMs();
  EXPECT_EQ(GetISPStatus(&status, 6000), 0);
  EXPECT_GE(NowMs() - start, 6000u);
  EXPECT_LE(NowMs() - start, 6102u);
  EXPECT_EQ(status, 0x42);
  EXPECT_TRUE(line.Written().empty());
  EXPECT_EQ(GetISPStatus(nullptr, 10), 8);

  // A byte that is already waiting is the status.
  drive().Inject({sim::FaultKind::kGarbageByte, 1});
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(0, &value, &reserved), 1);
  EXPECT_EQ(GetISPStatus(&status, 100), 1);
  EXPECT_EQ(status, 0xE7);
}

}  // namespace
