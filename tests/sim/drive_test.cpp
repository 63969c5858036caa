// The simulated drive itself: what it replays at power-up, when it stays silent, and how faults
// are named on m7q-sim's command line.
#include <gtest/gtest.h>

#include "sim/drive.h"
#include "sim/eeprom.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"

namespace {

std::vector<uint8_t> Replies(sim::Drive& drive, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> replies;
  for (const auto& out : drive.Receive(bytes)) replies.push_back(out.byte);
  return replies;
}

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.SetClientLine(19200, true); }
  sim::VirtualClock clock;
  sim::StandardDrive standard{clock};
  sim::Drive& drive = standard.drive();
};

TEST_F(DriveTest, PowerUpReplaysProgrammedCellsIntoTheirRegisters) {
  auto& eeprom = standard.eeprom();
  eeprom.SetWord(40, sim::Eeprom::Cell(12, 0x34));
  eeprom.SetWord(41, 0x1800);  // high byte even: not a register cell
  drive.SetRegister(12, 0x99);
  drive.SetRegister(13, 0x99);
  drive.PowerUp();
  EXPECT_EQ(drive.Register(12), 0x34);
  EXPECT_EQ(drive.Register(13), 0x00) << "registers start cleared";
  EXPECT_EQ(drive.Register(4), 31 << 3) << "factory model cell";
  EXPECT_EQ(drive.Register(127), 0x00) << "erased words are not replayed";
  EXPECT_EQ(Replies(drive, {30 * 2, 0x55}), std::vector<uint8_t>{4}) << "logic version";
}

TEST_F(DriveTest, AnswersOneByteForEveryFrame) {
  EXPECT_EQ(Replies(drive, {0x0B, 0xA5, 0x0A, 0x55}), (std::vector<uint8_t>{0xA5, 0xA5}));
  EXPECT_EQ(Replies(drive, {0x0A}), std::vector<uint8_t>{}) << "half a frame";
  EXPECT_EQ(Replies(drive, {0x55}), std::vector<uint8_t>{0xA5});
  ASSERT_EQ(drive.FrameLog().size(), 3u);
  EXPECT_TRUE(drive.FrameLog()[0].IsWrite());
  EXPECT_EQ(drive.FrameLog()[2].Register(), 5);
}

TEST_F(DriveTest, StaysSilentAtTheWrongRateOrParity) {
  drive.SetClientLine(115200, true);
  EXPECT_TRUE(Replies(drive, {0x0A, 0x55}).empty());
  drive.SetClientLine(19200, false);
  EXPECT_TRUE(Replies(drive, {0x0A, 0x55}).empty());
  EXPECT_EQ(drive.IgnoredBytes(), 4u);
  EXPECT_TRUE(drive.FrameLog().empty());
  drive.SetClientLine(19200, true);
  EXPECT_EQ(Replies(drive, {0x0A, 0x55}).size(), 1u);
}

TEST_F(DriveTest, EepromWriteNeedsWriteEnableAndKeepsBusy) {
  auto& eeprom = standard.eeprom();
  // Load data 0x12 for register 9 into word 60 and start a write without enabling writes.
  drive.WriteRegister(17, 0x12);
  drive.WriteRegister(18, 9 * 2 + 1);
  drive.WriteRegister(19, 60);
  drive.WriteRegister(20, 1);
  EXPECT_EQ(eeprom.Word(60), sim::Eeprom::kErased);

  drive.WriteRegister(19, 0xC0);
  drive.WriteRegister(20, 0);
  drive.WriteRegister(19, 60);
  drive.WriteRegister(20, 1);
  EXPECT_EQ(eeprom.Word(60), sim::Eeprom::Cell(9, 0x12));
  EXPECT_EQ(drive.ReadRegister(58) & 4, 0) << "busy right after the write";
  clock.SleepMs(4);
  EXPECT_EQ(drive.ReadRegister(58) & 4, 4);
}

TEST_F(DriveTest, DroppedWriteIsAcknowledgedButNotApplied) {
  drive.Inject({sim::FaultKind::kDropWrite, 1, 1});
  EXPECT_EQ(Replies(drive, {0x0B, 0xA5}).size(), 1u);
  EXPECT_EQ(drive.Register(5), 0);
  Replies(drive, {0x0B, 0xA5});
  EXPECT_EQ(drive.Register(5), 0xA5);
}

TEST(FaultSpec, ReadsKindDelayStartAndCount) {
  struct Case {
    const char* spec;
    bool valid;
    sim::FaultKind kind;
    uint32_t delayMs, from, count;
  };
  const Case cases[] = {
      {"silence", true, sim::FaultKind::kSilence, 0, 1, sim::kForever},
      {"late:400@3x2", true, sim::FaultKind::kLateReply, 400, 3, 2},
      {"hang-up@10", true, sim::FaultKind::kHangUp, 0, 10, sim::kForever},
      {"wrong-byte x1", false, {}, 0, 0, 0},
      {"garbage@2", true, sim::FaultKind::kGarbageByte, 0, 2, sim::kForever},
      {"drop-write", true, sim::FaultKind::kDropWrite, 0, 1, sim::kForever},
      {"eeprom-never-ready", true, sim::FaultKind::kEepromNeverReady, 0, 1, sim::kForever},
      {"late:", false, {}, 0, 0, 0},
      {"silence@0", false, {}, 0, 0, 0},
      {"thunder", false, {}, 0, 0, 0},
      {"", false, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    const auto fault = sim::ParseFault(c.spec);
    ASSERT_EQ(fault.has_value(), c.valid);
    if (!fault) continue;
    EXPECT_EQ(fault->kind, c.kind);
    EXPECT_EQ(fault->delayMs, c.delayMs);
    EXPECT_EQ(fault->fromExchange, c.from);
    EXPECT_EQ(fault->count, c.count);
  }
}

}  // namespace
