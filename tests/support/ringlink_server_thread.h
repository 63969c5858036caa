// A Ringlink node server in the test's own process: factory drives as nodes, served on a loopback
// port by sim::RinglinkServer on a thread of its own, stopped through a pipe. The port listens
// before the thread starts, so clients may connect at once. Also a bare client of the wire
// protocol, for looking at the server without the network library in between.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "sim/ringlink_server.h"
#include "sim/standard_drive.h"
#include "sim/xql/ringlink_wire.h"

namespace testing_support {

class RinglinkServerThread {
 public:
  // Every node gets the same faults, each counting its own exchanges.
  explicit RinglinkServerThread(std::vector<int32_t> nodes = {1},
                                const std::vector<sim::Fault>& faults = {})
      : numbers_(std::move(nodes)) {
    server_ = std::make_unique<sim::RinglinkServer>();
    for (const int32_t number : numbers_) {
      drives_.emplace_back(platform::TheSystemClock());
      for (const auto& fault : faults) drives_.back().drive().Inject(fault);
      EXPECT_TRUE(server_->AddNode(number, drives_.back().drive()));
    }
    std::string error;
    if (!server_->Listen("127.0.0.1", 0, error) || pipe(stop_) != 0) {
      ADD_FAILURE() << "cannot start the node server: " << error;
      return;
    }
    port_ = server_->Port();
    thread_ = std::thread([this] { server_->Run(stop_[0]); });
  }
  ~RinglinkServerThread() {
    Shutdown();
    for (const int fd : stop_) {
      if (fd >= 0) close(fd);
    }
  }
  RinglinkServerThread(const RinglinkServerThread&) = delete;
  RinglinkServerThread& operator=(const RinglinkServerThread&) = delete;

  uint16_t Port() const { return port_; }
  // The drive of a node; look at it only while no command is under way.
  sim::Drive& Node(int32_t number) {
    for (size_t i = 0; i < numbers_.size(); ++i) {
      if (numbers_[i] == number) return drives_[i].drive();
    }
    throw std::out_of_range("no such node");
  }

  // Stops serving, drops every client and closes the port, as if the server had gone.
  void Shutdown() {
    if (thread_.joinable()) {
      const char byte = 0;
      EXPECT_EQ(write(stop_[1], &byte, 1), 1);
      thread_.join();
    }
    server_.reset();
  }

 private:
  std::vector<int32_t> numbers_;
  std::deque<sim::StandardDrive> drives_;
  std::unique_ptr<sim::RinglinkServer> server_;
  int stop_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

// Connects to 127.0.0.1:port; -1 if that fails.
inline int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

// Reads exactly `size` bytes unless the peer closes or `timeoutMs` passes between bytes.
inline size_t ReadFully(int fd, uint8_t* data, size_t size, int timeoutMs = 2000) {
  size_t got = 0;
  while (got < size) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) break;
    const ssize_t n = recv(fd, data + got, size - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

// A client of the wire protocol itself.
inline constexpr uint32_t kNoReply = 0xFFFFFFFF;  // not a status the server sends

class WireClient {
 public:
  explicit WireClient(uint16_t port) : fd_(ConnectLoopback(port)) {}
  ~WireClient() {
    if (fd_ >= 0) close(fd_);
  }
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool SendRaw(const uint8_t* data, size_t size) {
    return send(fd_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
  }
  bool Send(int32_t node, std::array<int32_t, ringlink_wire::kCommandWords> words) {
    ringlink_wire::Request request;
    request.sequence = ++sequence_;
    request.node = node;
    request.words = words;
    const auto bytes = ringlink_wire::Encode(request);
    return SendRaw(bytes.data(), bytes.size());
  }
  // The next reply, or nothing if none could be read in time.
  std::optional<ringlink_wire::Reply> Receive(int timeoutMs = 2000) {
    uint8_t raw[ringlink_wire::kReplyBytes];
    ringlink_wire::Reply reply;
    if (ReadFully(fd_, raw, sizeof raw, timeoutMs) != sizeof raw ||
        !ringlink_wire::Decode(raw, reply)) {
      return std::nullopt;
    }
    return reply;
  }
  // A request and its reply; status kNoReply if none came.
  ringlink_wire::Reply Ask(int32_t node, std::array<int32_t, ringlink_wire::kCommandWords> words) {
    std::optional<ringlink_wire::Reply> reply;
    if (Send(node, words)) reply = Receive();
    return reply.value_or(ringlink_wire::Reply{0, kNoReply, 0});
  }
  // Whether the server closes the connection within two seconds, reading nothing else first.
  bool ClosedByServer() {
    pollfd pfd{fd_, POLLIN, 0};
    uint8_t byte = 0;
    if (poll(&pfd, 1, 2000) != 1) return false;
    const ssize_t n = recv(fd_, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  uint32_t LastSequence() const { return sequence_; }
  int Fd() const { return fd_; }

 private:
  int fd_;
  uint32_t sequence_ = 0;
};

}  // namespace testing_support
