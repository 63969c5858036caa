// The simulated drive's logic-programming channel on its own: register 77's unlock sequence and
// command byte, the rate it follows the client to, the image as raw bytes with its status
// answers, erase, configure and verify, a command from a network interface, and the faults it
// can be given.
#include "sim/logic_programmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/logic_programming.h"
#include "sim/drive.h"
#include "sim/virtual_clock.h"
#include "support/logic_files.h"

namespace {

namespace isp = platform::logic_programming;
using sim::LogicProgrammer;
using sim::Output;
using Memory = LogicProgrammer::Memory;
using Operation = LogicProgrammer::Operation;

std::vector<std::pair<uint8_t, uint32_t>> Plain(const std::vector<Output>& out) {
  std::vector<std::pair<uint8_t, uint32_t>> plain;
  for (const Output& o : out) plain.emplace_back(o.byte, o.delayMs);
  return plain;
}

class LogicProgrammerTest : public ::testing::Test {
 protected:
  LogicProgrammerTest() {
    drive.PowerUp();
    drive.SetClientLine(19200, true);
  }

  // A register write off the line; what the drive sends back.
  std::vector<Output> Write(uint8_t reg, uint8_t value) {
    const uint8_t frame[] = {static_cast<uint8_t>(reg * 2 + 1), value};
    return drive.Receive(frame);
  }
  std::vector<Output> Bytes(const std::vector<uint8_t>& bytes) { return drive.Receive(bytes); }
  // The unlock sequence and `command`, off the line at 19200 baud; what follows the command.
  std::vector<Output> Command(uint8_t command) {
    Write(77, isp::kFirstUnlockByte);
    Write(77, isp::kSecondUnlockByte);
    std::vector<Output> out = Write(77, command);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.front().byte, command) << "the frame's acknowledgement comes first";
    out.erase(out.begin());
    return out;
  }
  // The client follows to the ISP rate and lets the drive get ready.
  void FollowAndWait(uint32_t ms) {
    drive.SetClientLine(115200, true);
    clock.AdvanceUs(uint64_t{ms} * 1000);
  }

  sim::VirtualClock clock;
  sim::Drive drive{clock};
  LogicProgrammer& programmer = drive.Add<LogicProgrammer>();
};

TEST_F(LogicProgrammerTest, TakesACommandOnlyRightAfterBothUnlockBytes) {
  const uint8_t u1 = isp::kFirstUnlockByte;
  const uint8_t u2 = isp::kSecondUnlockByte;
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    std::vector<uint8_t> commands;  // taken as command bytes
    bool isp;
  };
  const Case cases[] = {
      {"the sequence", {{77, u1}, {77, u2}, {77, 3}}, {3}, true},
      {"unlock bytes the wrong way round", {{77, u2}, {77, u1}, {77, 3}}, {}, false},
      {"another byte between", {{77, u1}, {77, 0}, {77, u2}, {77, 3}}, {}, false},
      {"only the second", {{77, u2}, {77, 3}}, {}, false},
      {"the first again starts afresh", {{77, u1}, {77, u1}, {77, u2}, {77, 5}}, {5}, true},
      {"the first in the command's place starts afresh",
       {{77, u1}, {77, u2}, {77, u1}, {77, u2}, {77, 9}}, {9}, true},
      {"other registers do not interrupt", {{77, u1}, {20, 1}, {77, u2}, {77, 3}}, {3}, true},
      {"a command without the enable bit", {{77, u1}, {77, u2}, {77, 0x02}}, {0x02}, false},
      {"two operations at once", {{77, u1}, {77, u2}, {77, 0x07}}, {0x07}, false},
      {"enable alone", {{77, u1}, {77, u2}, {77, 0x01}}, {0x01}, false},
      {"a command needs a new sequence", {{77, u1}, {77, u2}, {77, 0x02}, {77, 3}}, {0x02}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Drive fresh(clock);
    LogicProgrammer& module = fresh.Add<LogicProgrammer>();
    fresh.PowerUp();
    fresh.SetClientLine(19200, true);
    for (const auto& [reg, value] : c.writes) {
      const uint8_t frame[] = {static_cast<uint8_t>(reg * 2 + 1), value};
      fresh.Receive(frame);
    }
    EXPECT_EQ(module.Commands(), c.commands);
    EXPECT_EQ(module.InIspMode(), c.isp);
    EXPECT_EQ(fresh.ListeningBaud(), c.isp ? 115200u : 19200u);
    EXPECT_EQ(fresh.Register(77), c.writes.back().second) << "the register latches every write";
  }
}

TEST_F(LogicProgrammerTest, ProgramsThePromBlockByBlockAndAcknowledgesEachOnTheSerialLine) {
  const std::vector<uint8_t> image = testing_support::PatternImage(LogicProgrammer::kPromBytes, 1);
  EXPECT_EQ(Plain(Command(3)),
            (std::vector<std::pair<uint8_t, uint32_t>>{{4, 20}, {4, 40}, {1, 60}}))
      << "busy while it erases, then ready";
  EXPECT_TRUE(programmer.InIspMode());
  EXPECT_EQ(drive.ListeningBaud(), 115200u);
  EXPECT_TRUE(Write(4, 0).empty()) << "a frame at 19200 baud is noise now";
  FollowAndWait(60);

  for (size_t block = 0; block < 512; ++block) {
    const std::vector<uint8_t> bytes(image.begin() + static_cast<ptrdiff_t>(block * 512),
                                     image.begin() + static_cast<ptrdiff_t>(block * 512 + 511));
    ASSERT_TRUE(Bytes(bytes).empty()) << "nothing before the block is complete";
    const auto out = Plain(Bytes({image[block * 512 + 511]}));
    if (block < 511) {
      ASSERT_EQ(out, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 2}})) << "block " << block;
    } else {
      EXPECT_EQ(out, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 2}, {4, 22}, {4, 42}, {2, 62}}))
          << "the last block, then busy while it completes, then finished";
    }
  }
  EXPECT_EQ(programmer.Contents(Memory::kProm), image);
  EXPECT_EQ(programmer.ImageBytesReceived(), image.size());
  EXPECT_TRUE(programmer.InIspMode()) << "until the closing byte";
  EXPECT_TRUE(Bytes({0x33}).empty()) << "bytes after the image are not frames";
  EXPECT_TRUE(programmer.InIspMode());
  EXPECT_TRUE(Bytes({0}).empty());
  EXPECT_FALSE(programmer.InIspMode());
  EXPECT_EQ(programmer.Closings(), 1u);
  EXPECT_EQ(drive.ListeningBaud(), 19200u) << "back at the rate it listened at";
  drive.SetClientLine(19200, true);
  EXPECT_EQ(Plain(Write(20, 0x5C)), (std::vector<std::pair<uint8_t, uint32_t>>{{0x5C, 0}}));
}

TEST_F(LogicProgrammerTest, SpiEnableSelectsTheSpiFlashAndItsPages) {
  Write(LogicProgrammer::kSpiRegister, LogicProgrammer::kSpiEnable);
  Command(3);
  EXPECT_EQ(programmer.LastMemory(), Memory::kSpiFlash);
  FollowAndWait(60);
  const std::vector<uint8_t> image =
      testing_support::PatternImage(LogicProgrammer::kSpiFlashBytes, 2);
  size_t acknowledged = 0;
  for (size_t at = 0; at < image.size(); ++at) {
    for (const Output& out : Bytes({image[at]})) {
      if (out.byte == 1 && out.delayMs == 2) {
        ++acknowledged;
        EXPECT_EQ((at + 1) % 256, 0u) << "an acknowledgement ends a page";
      }
    }
  }
  EXPECT_EQ(acknowledged, 2048u);
  EXPECT_EQ(programmer.Contents(Memory::kSpiFlash), image);
  EXPECT_EQ(programmer.Contents(Memory::kProm),
            std::vector<uint8_t>(LogicProgrammer::kPromBytes, 0xFF))
      << "the other memory is untouched";
}

TEST_F(LogicProgrammerTest, VerifyComparesWithoutChangingAndStopsAtAMismatch) {
  const std::vector<uint8_t> image = testing_support::PatternImage(LogicProgrammer::kPromBytes, 3);
  programmer.Load(Memory::kProm, image);
  Command(5);
  FollowAndWait(60);
  EXPECT_EQ(programmer.LastOperation(), Operation::kVerify);
  std::vector<uint8_t> statuses;
  for (const Output& out : Bytes(image)) statuses.push_back(out.byte);
  EXPECT_EQ(statuses.size(), 512u + 3u);
  EXPECT_EQ(statuses.back(), 2);
  EXPECT_EQ(programmer.LastVerifyMatched(), true);
  Bytes({0});

  std::vector<uint8_t> other = image;
  other[3 * 512 + 100] ^= 0x01;
  drive.SetClientLine(19200, true);  // the client is back at the frame rate
  Command(5);
  FollowAndWait(60);
  statuses.clear();
  // Up to the end of block 3, where the client stops on the answer.
  for (const Output& out : Bytes({other.begin(), other.begin() + 4 * 512})) {
    statuses.push_back(out.byte);
  }
  EXPECT_EQ(statuses, (std::vector<uint8_t>{1, 1, 1, 3})) << "block 3 is not accepted";
  EXPECT_EQ(programmer.LastVerifyMatched(), false);
  EXPECT_EQ(programmer.Contents(Memory::kProm), image);
  EXPECT_TRUE(Bytes({0x12, 0xFF}).empty()) << "no more data is taken, nor frames";
  EXPECT_TRUE(programmer.InIspMode());
  EXPECT_TRUE(Bytes({0}).empty());
  EXPECT_FALSE(programmer.InIspMode()) << "after a refused block a zero closes";
}

TEST_F(LogicProgrammerTest, ARejectedBlockIsNotStoredAndStopsTheTransfer) {
  programmer.options().rejectedBlocks = {1};
  Command(3);
  FollowAndWait(60);
  std::vector<uint8_t> image = testing_support::PatternImage(3 * 512, 4);
  std::replace(image.begin(), image.end(), uint8_t{0}, uint8_t{0x5A});  // no zero among them
  std::vector<uint8_t> statuses;
  for (const Output& out : Bytes(image)) statuses.push_back(out.byte);
  EXPECT_EQ(statuses, (std::vector<uint8_t>{1, 3}));
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 512,
                         programmer.Contents(Memory::kProm).begin()));
  EXPECT_EQ(programmer.Contents(Memory::kProm)[600], 0xFF) << "block 1 stays erased";
  EXPECT_EQ(programmer.Contents(Memory::kProm)[1100], 0xFF) << "and nothing after it is taken";
  EXPECT_TRUE(programmer.InIspMode()) << "the third block's bytes were swallowed";
  Bytes({0});
  EXPECT_FALSE(programmer.InIspMode());
}

TEST_F(LogicProgrammerTest, BeforeItIsReadyAZeroClosesAndOtherBytesAreSwallowed) {
  programmer.options().statusIntervalMs = 100;
  Command(3);
  drive.SetClientLine(115200, true);
  clock.AdvanceUs(250'000);  // the ready status goes out at 300 ms
  EXPECT_TRUE(Bytes({0x41, 0x42}).empty());
  EXPECT_TRUE(programmer.InIspMode());
  EXPECT_EQ(programmer.ImageBytesReceived(), 0u);
  Bytes({0});
  EXPECT_FALSE(programmer.InIspMode());

  // Once the ready status has gone out a zero is image data.
  drive.SetClientLine(19200, true);
  Command(3);
  FollowAndWait(300);
  Bytes({0});
  EXPECT_TRUE(programmer.InIspMode());
  EXPECT_EQ(programmer.ImageBytesReceived(), 1u);
}

TEST_F(LogicProgrammerTest, EraseEmptiesTheMemoryAndReportsFinished) {
  programmer.Load(Memory::kProm, testing_support::PatternImage(5000, 5));
  EXPECT_EQ(Plain(Command(9)), (std::vector<std::pair<uint8_t, uint32_t>>{{2, 1520}}));
  EXPECT_EQ(programmer.Contents(Memory::kProm),
            std::vector<uint8_t>(LogicProgrammer::kPromBytes, 0xFF));
  EXPECT_EQ(programmer.LastOperation(), Operation::kErase);
  drive.SetClientLine(115200, true);
  Bytes({0});
  EXPECT_FALSE(programmer.InIspMode());
}

TEST_F(LogicProgrammerTest, ConfigureReloadsAndAnswersFramesAtTheIspRate) {
  EXPECT_TRUE(Command(0x11).empty()) << "no status byte";
  EXPECT_EQ(programmer.Configurations(), 1u);
  EXPECT_FALSE(programmer.InIspMode());
  EXPECT_EQ(drive.ListeningBaud(), 115200u);
  drive.SetClientLine(115200, true);
  EXPECT_EQ(Plain(Write(111, 0)), (std::vector<std::pair<uint8_t, uint32_t>>{{0, 0}}));
}

TEST_F(LogicProgrammerTest, ACommandFromANetworkInterfaceChangesNoRateAndIsNotAcknowledged) {
  const auto networkWrite = [&](uint8_t reg, uint8_t value) {
    return drive.ReceiveFrame(static_cast<uint8_t>(reg * 2 + 1), value);
  };
  networkWrite(77, isp::kFirstUnlockByte);
  networkWrite(77, isp::kSecondUnlockByte);
  const auto reply = networkWrite(77, 3);
  ASSERT_EQ(reply.size(), 1u) << "the frame's reply alone";
  EXPECT_EQ(Plain(drive.TakeSent()),
            (std::vector<std::pair<uint8_t, uint32_t>>{{4, 0}, {4, 0}, {1, 0}}))
      << "queued for the node, without delays";
  EXPECT_EQ(drive.ListeningBaud(), 19200u);
  programmer.options().rejectedBlocks = {7};
  const std::vector<uint8_t> image = testing_support::PatternImage(LogicProgrammer::kPromBytes, 6);
  std::vector<uint8_t> statuses;
  for (const Output& out : Bytes(image)) statuses.push_back(out.byte);
  EXPECT_EQ(statuses, std::vector<uint8_t>{3}) << "the refused block told at the end only";
  Bytes({0});
  EXPECT_FALSE(programmer.InIspMode());
  EXPECT_EQ(drive.ListeningBaud(), 19200u);
}

TEST_F(LogicProgrammerTest, ASilentDriveSendsNothingAndAZeroStillCloses) {
  programmer.options().silent = true;
  EXPECT_TRUE(Command(3).empty());
  EXPECT_TRUE(programmer.InIspMode());
  FollowAndWait(10'000);
  EXPECT_TRUE(Bytes({1, 2, 3}).empty());
  EXPECT_EQ(programmer.ImageBytesReceived(), 0u) << "never ready, so never receiving";
  Bytes({0});
  EXPECT_FALSE(programmer.InIspMode());
}

TEST_F(LogicProgrammerTest, PowerUpEndsTheSessionAndKeepsTheMemory) {
  Command(3);
  FollowAndWait(60);
  const std::vector<uint8_t> block = testing_support::PatternImage(512, 7);
  Bytes(block);
  drive.PowerUp();
  EXPECT_FALSE(programmer.InIspMode());
  EXPECT_EQ(drive.ListeningBaud(), 19200u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), programmer.Contents(Memory::kProm).begin()));
}

TEST(LogicProgrammerFaultTest, ReadsTheSimulatorsFaultOptions) {
  struct Case {
    const char* option;
    bool ok;
    std::set<size_t> rejected;
    bool silent;
    bool finish;
  };
  const Case cases[] = {
      {"reject-block:0", true, {0}, false, true},
      {"reject-block:511", true, {511}, false, true},
      {"no-finish", true, {}, false, false},
      {"silent", true, {}, true, true},
      {"reject-block:", false, {}, false, true},
      {"reject-block:x", false, {}, false, true},
      {"reject-block:3x", false, {}, false, true},
      {"reject", false, {}, false, true},
      {"", false, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    sim::LogicProgrammerOptions options;
    EXPECT_EQ(sim::ApplyProgrammerFault(c.option, options), c.ok);
    EXPECT_EQ(options.rejectedBlocks, c.rejected);
    EXPECT_EQ(options.silent, c.silent);
    EXPECT_EQ(!options.finishAnswer.empty(), c.finish);
  }
}

}  // namespace
