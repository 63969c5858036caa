// The frame trace: what the caller's hook is told of the serial link's bytes, held against what
// the simulated drive logged receiving and answering.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/simulated_link.h"

namespace {

using testing_support::Frame;
using testing_support::ReadFrame;
using testing_support::SimulatedLinkTest;
using testing_support::WriteFrame;

struct TracedBytes {
  bool sent;
  std::vector<uint8_t> bytes;
  uint32_t ms;
};

struct Trace {
  std::vector<TracedBytes> seen;

  static void COMMTAMRIX_CALL Record(void* context, int32_t sent, const uint8_t* bytes,
                                     int32_t length, uint32_t milliseconds) {
    auto* trace = static_cast<Trace*>(context);
    trace->seen.push_back({sent != 0, std::vector<uint8_t>(bytes, bytes + length), milliseconds});
  }

  // The frames written, each as the pair of bytes the drive should have received.
  std::vector<Frame> Sent() const {
    std::vector<Frame> frames;
    for (const auto& t : seen) {
      if (t.sent && t.bytes.size() == 2) frames.emplace_back(t.bytes[0], t.bytes[1]);
    }
    return frames;
  }
  // Every byte read, in order.
  std::vector<uint8_t> Received() const {
    std::vector<uint8_t> bytes;
    for (const auto& t : seen) {
      if (!t.sent) bytes.insert(bytes.end(), t.bytes.begin(), t.bytes.end());
    }
    return bytes;
  }
};

class FrameTraceTest : public SimulatedLinkTest {
 protected:
  void TearDown() override {
    SetFrameHook_CommTamrix(nullptr, nullptr);
    SimulatedLinkTest::TearDown();
  }

  std::vector<uint8_t> DriveReplies() {
    std::vector<uint8_t> replies;
    for (const auto& f : drive().FrameLog()) {
      if (f.reply) replies.push_back(*f.reply);
    }
    return replies;
  }

  Trace trace;
};

TEST_F(FrameTraceTest, ReadAndWriteFramesAreTracedAsTheDriveSawThem) {
  OpenLink();
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  constexpr uint8_t kPlainRegister = 9;
  ASSERT_EQ(PutVarToFPGA(kPlainRegister, 0xA7), 1);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(kPlainRegister, &value, &reserved), 1);
  ASSERT_EQ(value, 0xA7u);

  const std::vector<Frame> expectedFrames = {WriteFrame(kPlainRegister, 0xA7),
                                             ReadFrame(kPlainRegister)};
  EXPECT_EQ(Frames(), expectedFrames);  // the drive's own log, the oracle
  EXPECT_EQ(trace.Sent(), Frames());
  EXPECT_EQ(trace.Received(), DriveReplies());
  ASSERT_EQ(trace.seen.size(), 4u);
  // Out, in, out, in: each frame is followed by its reply, on the link clock.
  for (size_t i = 0; i < trace.seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trace.seen[i].sent, i % 2 == 0);
    if (i > 0) {
      EXPECT_GE(trace.seen[i].ms, trace.seen[i - 1].ms);
    }
  }
  EXPECT_LE(trace.seen.back().ms, NowMs());
}

TEST_F(FrameTraceTest, EepromWordTracesEveryFrameOfItsSequence) {
  OpenLink();
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  ASSERT_EQ(PutVarToEEPROM(12, 40, 0x33), 1);
  uint32_t fpga = 0, data = 0;
  ASSERT_EQ(GetVarFromEEPROM(12, &fpga, &data), 1);
  ASSERT_EQ(data, 0x33u);
  ASSERT_GT(Frames().size(), 6u);
  EXPECT_EQ(trace.Sent(), Frames());
  EXPECT_EQ(trace.Received(), DriveReplies());
}

TEST_F(FrameTraceTest, StrayBytesDiscardedBeforeAFrameAreTracedAsRead) {
  OpenLink();
  // The reply is followed by a garbage byte, which the next frame throws away unread.
  drive().Inject({sim::FaultKind::kGarbageByte, 1, 1});
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
  clock.SleepMs(5);  // the stray byte has arrived by the next frame
  ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
  const std::vector<uint8_t> replies = DriveReplies();
  ASSERT_EQ(replies.size(), 2u);
  const std::vector<uint8_t> received = trace.Received();
  // Reply, the stray byte, reply.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received.front(), replies[0]);
  EXPECT_EQ(received.back(), replies[1]);
  EXPECT_EQ(trace.Sent(), Frames());
}

TEST_F(FrameTraceTest, LogicProgrammingByteIsTracedAlone) {
  OpenLink();
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  uint8_t reply = 0;
  ASSERT_EQ(SendISPByte(0x5A, &reply), 1);
  ASSERT_EQ(trace.seen.size(), 1u);
  EXPECT_TRUE(trace.seen[0].sent);
  EXPECT_EQ(trace.seen[0].bytes, std::vector<uint8_t>{0x5A});
}

TEST_F(FrameTraceTest, RemovedHookAndFreshLibraryTraceNothing) {
  OpenLink();
  uint32_t value = 0, reserved = 0;
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  SetFrameHook_CommTamrix(nullptr, &trace);
  ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
  EXPECT_TRUE(trace.seen.empty());

  // A hook set before the library is loaded again does not survive the load.
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  world.LoadLink();
  OpenLink();
  ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
  EXPECT_TRUE(trace.seen.empty());
}

TEST_F(FrameTraceTest, HookStaysAcrossReopeningThePort) {
  SetFrameHook_CommTamrix(&Trace::Record, &trace);
  OpenLink();
  OpenLink(115200);
  drive().SetListeningBaud(115200);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(30, &value, &reserved), 1);
  EXPECT_EQ(trace.Sent(), std::vector<Frame>{ReadFrame(30)});
}

}  // namespace
