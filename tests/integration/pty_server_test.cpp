// The pseudo-terminal server on its own, in this process, against a client on the terminal's
// other side: a client that writes and never reads leaves it a bounded backlog of replies, and a
// drive that keeps no frame log still reports every frame, as m7q-sim serves it.
#include "sim/pty_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/linux_tty.h"
#include "sim/standard_drive.h"

namespace {

// Counts the frames it hears of and notes the most replies the server held unsent meanwhile (on
// the server's thread, as it handles each frame); after the last frame it wants, stops the server.
struct FrameCounter {
  const sim::PtyServer& server;
  uint32_t wanted;
  int stopFd;
  uint32_t heard = 0;
  size_t mostUnsent = 0;
  static void Hear(const sim::FrameRecord&, void* context) {
    auto& counter = *static_cast<FrameCounter*>(context);
    counter.mostUnsent = std::max(counter.mostUnsent, counter.server.UnsentReplies());
    const char byte = 0;
    if (++counter.heard == counter.wanted) {
      EXPECT_EQ(write(counter.stopFd, &byte, 1), 1);
    }
  }
};

TEST(PtyServerTest, AClientThatNeverReadsLeavesABoundedBacklog) {
  // Each read frame is answered with a byte: far more than the terminal's buffers take in.
  constexpr uint32_t kFrames = 1000000;
  sim::StandardDrive standard(platform::TheSystemClock());
  sim::Drive& drive = standard.drive();
  drive.SetFrameLogBound(0);  // as m7q-sim serves it
  sim::PtyServer server(drive);
  std::string error;
  ASSERT_TRUE(server.Open(error)) << error;
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  FrameCounter counter{server, kFrames, stop[1]};
  server.SetFrameObserver(FrameCounter::Hear, &counter);

  const int client = open(server.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(platform::ConfigureTty(client, platform::LineSettings{}));
  std::thread serving([&] { server.Run(stop[0]); });
  std::vector<uint8_t> frames;
  for (uint32_t i = 0; i < kFrames; ++i) frames.insert(frames.end(), {4 * 2, 0x55});
  size_t written = 0;
  while (written < frames.size()) {
    const ssize_t n = write(client, frames.data() + written, frames.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const char byte = 0;
  if (written < frames.size()) {
    EXPECT_EQ(write(stop[1], &byte, 1), 1) << "the test gives up";
  }
  serving.join();  // once the last frame is handled

  EXPECT_EQ(written, frames.size());
  EXPECT_EQ(counter.heard, kFrames);
  EXPECT_EQ(drive.ExchangeCount(), kFrames);
  EXPECT_TRUE(drive.FrameLog().empty());
  EXPECT_LE(counter.mostUnsent, sim::PtyServer::kMostUnsent);
  close(client);
  close(stop[0]);
  close(stop[1]);
}

}  // namespace
