// The Ringlink node server on its own, spoken to in its wire protocol: what each command answers,
// that rejected commands never reach the drive, that clients are served side by side and that one
// sending garbage or going away halfway neither stops nor disturbs the others; and m7q-sim
// --ringlink as a real program.
#include "sim/ringlink_server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/xql/ringlink_wire.h"
#include "support/ringlink_server_thread.h"
#include "support/sim_process.h"

namespace {

using namespace ringlink_wire;
using testing_support::kNoReply;
using testing_support::RinglinkServerThread;
using testing_support::SimProcess;
using testing_support::WireClient;
using Words = std::array<int32_t, kCommandWords>;
using SteadyClock = std::chrono::steady_clock;

constexpr Words kIdentify0 = {8, 0, 3, 0, 0xC0400, 0};
constexpr Words kReadModel = {0, 0, 0, 0, 4, 0};  // register 4, 0xFA in a factory drive
constexpr uint32_t kModel = 0xFA;

// The port m7q-sim --ringlink printed on its first line ("ringlink 127.0.0.1:PORT"); 0 if none.
uint16_t PrintedPort(const SimProcess& sim) {
  const std::string prefix = "ringlink 127.0.0.1:";
  const std::string& line = sim.DevicePath();
  if (line.rfind(prefix, 0) != 0) return 0;
  return static_cast<uint16_t>(std::atoi(line.c_str() + prefix.size()));
}

struct WireCase {
  const char* what;
  int32_t node;
  Words words;
  uint32_t status;
  uint32_t response;
};

TEST(RinglinkServerTest, AnswersEachCommandOfANode) {
  // In order on one connection: the programming-channel rows depend on each other.
  const WireCase cases[] = {
      {"identification, first word", 1, kIdentify0, kOk, 0x0030},
      {"identification, second word", 1, {8, 0, 3, 0, 0xC0404, 0}, kOk, 0x0003},
      {"identification at another address", 1, {8, 0, 3, 0, 0xC0408, 0}, kBadCommand, 0},
      {"register read", 1, kReadModel, kOk, kModel},
      {"register write, echoed", 1, {0, 0, 0, 1, 20, 0x5C}, kOk, 0x5C},
      {"the written register read back", 1, {0, 0, 0, 0, 20, 0}, kOk, 0x5C},
      {"no such node", 2, kIdentify0, kUnknownNode, 0},
      {"register beyond 127", 1, {0, 0, 0, 0, 128, 0}, kBadCommand, 0},
      {"negative register", 1, {0, 0, 0, 0, -1, 0}, kBadCommand, 0},
      {"write of more than a byte", 1, {0, 0, 0, 1, 21, 256}, kBadCommand, 0},
      {"unknown channel", 1, {0, 1, 0, 0, 4, 0}, kBadCommand, 0},
      {"unknown command", 1, {7, 0, 0, 0, 4, 0}, kBadCommand, 0},
      {"unknown direction", 1, {0, 0, 0, 2, 4, 0}, kBadCommand, 0},
      {"sub-command on a register read", 1, {0, 0, 1, 0, 4, 0}, kBadCommand, 0},
      {"programming status, nothing sent yet", 1, {0, 2, 0, 0, 0, 0}, kNothingQueued, 0},
      {"programming byte at an address", 1, {0, 2, 0, 1, 1, 0x08}, kBadCommand, 0},
      {"programming byte: read frame for register 4", 1, {0, 2, 0, 1, 0, 0x08}, kOk, 0},
      {"programming byte: its data byte", 1, {0, 2, 0, 1, 0, 0x55}, kOk, 0},
      {"programming status: the drive's reply", 1, {0, 2, 0, 0, 0, 0}, kOk, kModel},
      {"programming status: nothing more", 1, {0, 2, 0, 0, 0, 0}, kNothingQueued, 0},
  };
  RinglinkServerThread server({1});
  WireClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reply = client.Ask(c.node, c.words);
    ASSERT_NE(reply.status, kNoReply);
    EXPECT_EQ(reply.sequence, client.LastSequence());
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.response, c.response);
  }
  // Only the three register exchanges and the frame on the programming channel reached the drive.
  sim::Drive& drive = server.Node(1);
  ASSERT_EQ(drive.FrameLog().size(), 4u);
  EXPECT_EQ(drive.FrameLog()[1].command, 20 * 2 + 1);
  EXPECT_EQ(drive.Register(20), 0x5C);
  EXPECT_EQ(drive.Register(21), 0);
}

TEST(RinglinkServerTest, EachNodeIsADriveOfItsOwn) {
  RinglinkServerThread server({3, 4});
  WireClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_EQ(client.Ask(3, {0, 0, 0, 1, 20, 0x11}).status, kOk);
  ASSERT_EQ(client.Ask(4, {0, 0, 0, 1, 20, 0x22}).status, kOk);
  EXPECT_EQ(client.Ask(3, {0, 0, 0, 0, 20, 0}).response, 0x11u);
  EXPECT_EQ(server.Node(4).Register(20), 0x22);
}

TEST(RinglinkServerTest, DropsAClientSendingGarbageAndServesTheOthers) {
  RinglinkServerThread server;
  WireClient before(server.Port());
  WireClient garbage(server.Port());
  ASSERT_TRUE(before.Connected() && garbage.Connected());
  const std::vector<uint8_t> noise(kRequestBytes, 0xE7);
  ASSERT_TRUE(garbage.SendRaw(noise.data(), noise.size()));
  EXPECT_TRUE(garbage.ClosedByServer());
  EXPECT_EQ(before.Ask(1, kIdentify0).response, 0x0030u);
  WireClient after(server.Port());
  EXPECT_EQ(after.Ask(1, kReadModel).response, kModel);
  EXPECT_EQ(server.Node(1).FrameLog().size(), 1u);
}

TEST(RinglinkServerTest, ServesClientsSideBySide) {
  RinglinkServerThread server;
  WireClient slow(server.Port());
  WireClient quick(server.Port());
  ASSERT_TRUE(slow.Connected() && quick.Connected());
  ringlink_wire::Request request;
  request.sequence = 77;
  request.node = 1;
  request.words = kReadModel;
  const auto bytes = Encode(request);
  // Half a request from one client holds up nobody else.
  ASSERT_TRUE(slow.SendRaw(bytes.data(), 10));
  EXPECT_EQ(quick.Ask(1, kIdentify0).response, 0x0030u);
  ASSERT_TRUE(slow.SendRaw(bytes.data() + 10, bytes.size() - 10));
  const auto reply = slow.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->sequence, 77u);
  EXPECT_EQ(reply->response, kModel);
  {
    // A client gone halfway through a request is forgotten.
    WireClient gone(server.Port());
    ASSERT_TRUE(gone.SendRaw(bytes.data(), 20));
  }
  EXPECT_EQ(quick.Ask(1, kReadModel).response, kModel);
  EXPECT_EQ(server.Node(1).FrameLog().size(), 2u);
}

TEST(RinglinkServerTest, HoldsALateReplyBackOnItsOwnConnectionOnly) {
  RinglinkServerThread server({1}, {*sim::ParseFault("late:300@1x1")});
  WireClient late(server.Port());
  WireClient other(server.Port());
  ASSERT_TRUE(late.Connected() && other.Connected());
  const auto sent = SteadyClock::now();
  ASSERT_TRUE(late.Send(1, kReadModel));
  ASSERT_TRUE(late.Send(1, kIdentify0));  // waits behind the late reply
  // Another connection is answered while the late reply is still held.
  EXPECT_EQ(other.Ask(1, kIdentify0).response, 0x0030u);
  EXPECT_LT(SteadyClock::now() - sent, std::chrono::milliseconds(250));
  const auto reply = late.Receive();
  ASSERT_TRUE(reply.has_value());
  EXPECT_GE(SteadyClock::now() - sent, std::chrono::milliseconds(300));
  EXPECT_EQ(reply->sequence, 1u);
  EXPECT_EQ(reply->response, kModel);
  const auto next = late.Receive();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->sequence, 2u);
  EXPECT_EQ(next->response, 0x0030u);
}

TEST(RinglinkServerTest, SimulatorServesNodesOnThePortItPrints) {
  SimProcess sim({"--ringlink", "0", "--node", "2", "--node", "7", "--fault", "silence@2x1"});
  const std::string line = sim.DevicePath();
  const std::string prefix = "ringlink 127.0.0.1:";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  const int port = std::atoi(line.c_str() + prefix.size());
  ASSERT_GT(port, 0);
  WireClient client(static_cast<uint16_t>(port));
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(client.Ask(2, kIdentify0).response, 0x0030u);
  EXPECT_EQ(client.Ask(7, kIdentify0).response, 0x0030u);
  EXPECT_EQ(client.Ask(1, kIdentify0).status, kUnknownNode);
  // Each node counts its own exchanges: the second register exchange of node 2 goes unanswered.
  EXPECT_EQ(client.Ask(2, kReadModel).response, kModel);
  EXPECT_EQ(client.Ask(2, kReadModel).status, kNoAnswer);
  EXPECT_EQ(client.Ask(7, kReadModel).response, kModel);
  EXPECT_EQ(client.Ask(2, kReadModel).response, kModel);
  EXPECT_EQ(sim.Stop(), 0);
}

// m7q-sim's port where 64 clients are connected together, and where connections that send nothing
// for the idle limit (here one second) are closed: idle ones, and one stuck halfway through a
// request. A client that keeps asking is kept however long it stays.
TEST(RinglinkServerTest, SimulatorServesManyClientsAndClosesIdleOnes) {
  using std::chrono::milliseconds;
  SimProcess sim({"--ringlink", "0", "--idle-timeout", "1"});
  const uint16_t port = PrintedPort(sim);
  ASSERT_NE(port, 0) << sim.DevicePath();
  constexpr size_t kTogether = 64;
  std::vector<std::unique_ptr<WireClient>> clients;
  for (size_t i = 0; i < kTogether; ++i) {
    clients.push_back(std::make_unique<WireClient>(port));
    ASSERT_TRUE(clients.back()->Connected()) << "client " << i;
  }
  for (size_t i = 0; i < kTogether; ++i) {
    EXPECT_EQ(clients[i]->Ask(1, kIdentify0).response, 0x0030u) << "client " << i << " of 64";
  }
  ringlink_wire::Request request;
  request.node = 1;
  request.words = kReadModel;
  const auto bytes = Encode(request);
  WireClient& busy = *clients.front();
  WireClient& stuck = *clients.back();
  ASSERT_TRUE(stuck.SendRaw(bytes.data(), 10));
  // Past the limit, asking every quarter of a second.
  for (const auto until = SteadyClock::now() + milliseconds(1500); SteadyClock::now() < until;) {
    std::this_thread::sleep_for(milliseconds(250));
    ASSERT_EQ(busy.Ask(1, kReadModel).response, kModel) << "a working client is kept";
  }
  for (size_t i = 1; i < kTogether; ++i) {
    EXPECT_TRUE(clients[i]->ClosedByServer()) << "client " << i << " idle for over a second";
  }
  WireClient late(port);
  EXPECT_EQ(late.Ask(1, kReadModel).response, kModel);
  EXPECT_EQ(busy.Ask(1, kIdentify0).response, 0x0030u);
  EXPECT_EQ(sim.Stop(), 0);
}

// Clients that trickle their requests, one byte at a time, fill every place of m7q-sim's port
// and connect again each time they are dropped, while the idle limit (five seconds) would never
// pass for them. A request must be whole a second after its first byte, so each trickling
// connection is dropped long before the idle limit; and a client that comes while every place is
// taken gets the place of one that has done nothing whole: a real client is served at once,
// every time it comes.
TEST(RinglinkServerTest, TricklingClientsDoNotKeepARealClientOut) {
  using std::chrono::milliseconds;
  SimProcess sim({"--ringlink", "0", "--idle-timeout", "5"});
  const uint16_t port = PrintedPort(sim);
  ASSERT_NE(port, 0) << sim.DevicePath();
  constexpr size_t kTricklers = sim::RinglinkServer::kMaxClients;
  std::vector<int> tricklers(kTricklers, -1);
  const auto closedByServer = [](int fd) {
    pollfd pfd{fd, POLLIN, 0};
    uint8_t byte = 0;
    return poll(&pfd, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  };
  const uint8_t kMagicByte = Encode(Request{}).front();
  const auto trickle = [&](int& fd) {
    if (fd >= 0 && !closedByServer(fd) && send(fd, &kMagicByte, 1, MSG_NOSIGNAL) == 1) return 0;
    if (fd >= 0) close(fd);
    fd = testing_support::ConnectLoopback(port);
    if (fd >= 0) (void)send(fd, &kMagicByte, 1, MSG_NOSIGNAL);
    return 1;
  };
  for (int& fd : tricklers) (void)trickle(fd);
  std::atomic<bool> stop{false};
  std::atomic<int> reconnected{0};
  std::thread trickling([&] {
    while (!stop.load()) {
      std::this_thread::sleep_for(milliseconds(200));
      for (int& fd : tricklers) reconnected += trickle(fd);
    }
  });
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE("real client " + std::to_string(visit + 1));
    std::this_thread::sleep_for(milliseconds(visit == 0 ? 300 : 1000));
    const auto start = SteadyClock::now();
    WireClient real(port);
    ASSERT_TRUE(real.Connected());
    EXPECT_EQ(real.Ask(1, kReadModel).response, kModel);
    EXPECT_EQ(real.Ask(1, kIdentify0).response, 0x0030u);
    EXPECT_LT(SteadyClock::now() - start, milliseconds(1500)) << "served at once";
  }
  stop = true;
  trickling.join();
  for (const int fd : tricklers) {
    if (fd >= 0) close(fd);
  }
  // Each of the first trickling connections was dropped within the 2.3 seconds of the visits,
  // long before its idle limit: a request it had begun was not whole in time.
  EXPECT_GE(reconnected.load(), static_cast<int>(kTricklers));
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
