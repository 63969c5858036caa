// The pseudo-terminal server on its own, in this process, against a client on the terminal's
// other side: a client that writes and never reads leaves it a bounded backlog of replies, and a
// drive that keeps no frame log still reports every frame, as m7q-sim serves it, and a drive that
// is slow over a frame still takes the logic image that its ready status asked for.
#include "sim/pty_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/linux_tty.h"
#include "platform/logic_programming.h"
#include "sim/drive_module.h"
#include "sim/logic_programmer.h"
#include "sim/standard_drive.h"

namespace {

// The server answering on a thread of its own, with a client on the terminal's other side at the
// link's line settings. It stops and joins the server when it goes, so that a failed assertion
// ends its own test and not the whole run.
class ServedTerminal {
 public:
  explicit ServedTerminal(sim::PtyServer& server) : server_(server) {}
  ~ServedTerminal() {
    Stop();
    for (const int fd : {client_, stop_[0], stop_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  ServedTerminal(const ServedTerminal&) = delete;
  ServedTerminal& operator=(const ServedTerminal&) = delete;

  // Creates the terminal and opens the client's side of it.
  void Open() {
    std::string error;
    ASSERT_TRUE(server_.Open(error)) << error;
    ASSERT_EQ(pipe(stop_), 0);
    client_ = open(server_.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(client_, 0);
    ASSERT_TRUE(platform::ConfigureTty(client_, platform::LineSettings{}));
  }
  void Serve() {
    serving_ = std::thread([this] { server_.Run(stop_[0]); });
  }
  // Waits for the server to stop of its own accord (through StopFd).
  void Join() {
    if (serving_.joinable()) serving_.join();
  }
  // Stops the server now.
  void Stop() {
    if (!serving_.joinable()) return;
    const char byte = 0;
    EXPECT_EQ(write(stop_[1], &byte, 1), 1);
    serving_.join();
  }
  int Client() const { return client_; }
  int StopFd() const { return stop_[1]; }

 private:
  sim::PtyServer& server_;
  int client_ = -1;
  int stop_[2] = {-1, -1};
  std::thread serving_;
};

// Writes until every byte is written or the terminal takes no more; how many were written.
size_t WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

std::optional<uint8_t> ReadByte(int fd, int timeoutMs) {
  pollfd pfd{fd, POLLIN, 0};
  uint8_t byte = 0;
  if (poll(&pfd, 1, timeoutMs) != 1 || read(fd, &byte, 1) != 1) return std::nullopt;
  return byte;
}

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
  ServedTerminal terminal(server);
  ASSERT_NO_FATAL_FAILURE(terminal.Open());
  FrameCounter counter{server, kFrames, terminal.StopFd()};
  server.SetFrameObserver(FrameCounter::Hear, &counter);
  terminal.Serve();

  std::vector<uint8_t> frames;
  for (uint32_t i = 0; i < kFrames; ++i) frames.insert(frames.end(), {4 * 2, 0x55});
  const size_t written = WriteAll(terminal.Client(), frames);
  if (written < frames.size()) {
    terminal.Stop();  // the test gives up
  } else {
    terminal.Join();  // once the last frame is handled
  }

  EXPECT_EQ(written, frames.size());
  EXPECT_EQ(counter.heard, kFrames);
  EXPECT_EQ(drive.ExchangeCount(), kFrames);
  EXPECT_TRUE(drive.FrameLog().empty());
  EXPECT_LE(counter.mostUnsent, sim::PtyServer::kMostUnsent);
}

// The machine's clock, which the test can move on as though the drive spent that time.
class HeldUpClock final : public platform::Clock {
 public:
  uint32_t TickMs() override { return platform::TheSystemClock().TickMs() + extraMs_.load(); }
  void SleepMs(uint32_t ms) override { platform::TheSystemClock().SleepMs(ms); }
  void WaitMs(uint32_t ms) override { platform::TheSystemClock().WaitMs(ms); }
  void Spend(uint32_t ms) { extraMs_ += ms; }

 private:
  std::atomic<uint32_t> extraMs_{0};
};

// Ahead of the drive's other modules, takes its time over every register write.
class SlowRegisterWrites final : public sim::DriveModule {
 public:
  SlowRegisterWrites(HeldUpClock& clock, uint32_t ms) : clock_(clock), ms_(ms) {}
  bool Write(sim::Drive& /*drive*/, uint8_t /*address*/, uint8_t /*value*/) override {
    clock_.Spend(ms_);
    return false;
  }

 private:
  HeldUpClock& clock_;
  uint32_t ms_;
};

// The ready status comes after a drive that took 50 ms over the program command; the image bytes
// the client sends the moment it sees that status are the image, and its first block is
// acknowledged. (Reply delays counted from when the frame arrived had the status out before the
// drive's own reckoning of it, and the block's first bytes were dropped as stray.)
TEST(PtyServerTest, ADriveSlowOverTheProgramCommandTakesTheImageAfterItsReadyStatus) {
  HeldUpClock clock;
  sim::Drive drive(clock);
  drive.Add<SlowRegisterWrites>(clock, 50);
  const auto& programmer = drive.Add<sim::LogicProgrammer>();
  drive.PowerUp();
  sim::PtyServer server(drive);
  ServedTerminal terminal(server);
  ASSERT_NO_FATAL_FAILURE(terminal.Open());
  terminal.Serve();
  const int client = terminal.Client();

  namespace isp = platform::logic_programming;
  constexpr uint8_t kWriteIsp = (isp::kIspRegister << 1) | 1;
  constexpr uint8_t kProgram = 0x03;  // enable and program
  for (const uint8_t value : {isp::kFirstUnlockByte, isp::kSecondUnlockByte, kProgram}) {
    ASSERT_EQ(WriteAll(client, {kWriteIsp, value}), 2u);
    EXPECT_EQ(ReadByte(client, 2000), value) << "the write's acknowledgement";
  }
  platform::LineSettings isp115200;
  isp115200.baud = sim::LogicProgrammer::kIspBaud;
  ASSERT_TRUE(platform::ConfigureTty(client, isp115200));
  std::optional<uint8_t> status;
  do {
    status = ReadByte(client, 2000);
  } while (status == sim::LogicProgrammer::kBusy);
  ASSERT_EQ(status, sim::LogicProgrammer::kReady);
  const std::vector<uint8_t> block(sim::LogicProgrammer::kPromBlock, 0x5A);
  ASSERT_EQ(WriteAll(client, block), block.size());
  EXPECT_EQ(ReadByte(client, 2000), sim::LogicProgrammer::kReady) << "the block's acknowledgement";

  terminal.Stop();
  EXPECT_EQ(programmer.ImageBytesReceived(), sim::LogicProgrammer::kPromBlock);
}

}  // namespace
