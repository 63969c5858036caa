// Serves simulated drives as nodes of a Ringlink motion network over TCP, for our stand-in network
// library (sim/xql) to reach them: requests and replies as sim/xql/ringlink_wire.h lays them out.
//
// Each node is a drive of its own. What a node does with a command:
//  - identification answers 0x0030 / 0x0003 from the node's network interface, without the drive;
//  - a register read or write goes to the drive as one whole frame (Drive::ReceiveFrame), so the
//    drive's modules handle it and its faults count it as an exchange: silence and hang-up leave
//    the command unanswered (kNoAnswer; a hung-up node stays silent for good), a late reply holds
//    the reply back on that connection for the fault's delay, wrong-byte inverts the value,
//    garbage replaces the whole reply with garbage bytes, drop-write acknowledges without
//    applying;
//  - a byte sent on the logic-programming channel goes into the drive's byte path (Drive::Receive
//    of that one byte), as it would on the serial line: a module may take it, otherwise it is part
//    of a frame there. Whatever the drive sends back is queued on the node at once (its delays are
//    not kept), and a status read takes the oldest queued byte, or answers kNothingQueued. Bytes
//    the drive sends of its own accord while it handles a register command (Drive::Send: the
//    statuses that follow the ISP command byte) are queued there too.
//
// Up to kMaxClients clients may be connected at once; poll() serves them in turn, one request at a
// time each. A client that sends a request without the request magic is disconnected; one that
// goes away halfway through a request is simply forgotten. A client is disconnected when it lets
// the idle limit pass with nothing sent or received, a held-back reply aside (an idle connection,
// or one that takes no replies), and when a request it has begun is not whole within
// kRequestLimit (or the idle limit, if shorter), however its bytes trickle in: our network
// library sends each request at once. A client that connects while every place is taken takes the
// place of the client that has gone longest without a whole request or a reply (idle, or
// halfway through a request), unless each of them is owed a reply. So connections that do
// nothing, or trickle bytes, cannot keep the places of clients that work. Our network library
// does not connect again by itself: a session it has left idle that long opens its controller
// anew.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/xql/ringlink_wire.h"

namespace sim {

class RinglinkServer {
 public:
  static constexpr size_t kMaxClients = 64;
  static constexpr std::chrono::milliseconds kDefaultIdleLimit{30000};
  // How long a request may take to arrive whole once its first byte has come.
  static constexpr std::chrono::milliseconds kRequestLimit{1000};

  RinglinkServer() = default;
  ~RinglinkServer();
  RinglinkServer(const RinglinkServer&) = delete;
  RinglinkServer& operator=(const RinglinkServer&) = delete;

  // Puts `drive` on the network as node `number`. Its byte path is opened at the rate it listens
  // at, as the node's network interface feeds it directly. False if the number is taken.
  bool AddNode(int32_t number, Drive& drive);

  // Listens on `address` (dotted IPv4 or "localhost"), `port` 0 for a free one. False with a
  // reason in `error` if that is not possible.
  bool Listen(const std::string& address, uint16_t port, std::string& error);
  const std::string& Address() const { return address_; }
  uint16_t Port() const { return port_; }

  // How long a client may send nothing while no reply is owed to it (m7q-sim --idle-timeout).
  void SetIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

  // Serves clients until `stopFd` becomes readable (if given); then drops every client.
  void Run(int stopFd = -1);

  // Frames the node drives handle are reported here as they are handled (m7q-sim --verbose); may
  // be null.
  void SetFrameObserver(void (*observer)(int32_t node, const FrameRecord&, void*), void* context);

 private:
  using SteadyClock = std::chrono::steady_clock;

  struct Node {
    int32_t number;
    Drive* drive;
    RinglinkServer* server;
    std::deque<uint8_t> sentByDrive;  // logic-programming channel, oldest first
  };
  struct Client {
    int fd;
    uint8_t request[ringlink_wire::kRequestBytes];
    size_t received = 0;
    std::vector<uint8_t> reply;  // still to send; no further request is read meanwhile
    SteadyClock::time_point sendAt;
    SteadyClock::time_point lastActive;  // connected, or last sent or received a byte
    SteadyClock::time_point requestBegun;  // the first byte of the request in `request`
    // Since when nothing has moved: neither a byte received or sent, nor a reply held back for it
    // (a reply it does not take counts, so that a client that stops reading is idle too). A
    // request halfway in counts from its first byte: the bytes that trickle after it do not
    // make the client busy.
    SteadyClock::time_point IdleSince() const {
      if (received > 0) return requestBegun;
      return reply.empty() ? lastActive : std::max(lastActive, sendAt);
    }
  };
  struct Answer {
    ringlink_wire::Reply reply;
    uint32_t delayMs = 0;
    bool garbage = false;
  };

  Answer Execute(const ringlink_wire::Request& request);
  Answer ExchangeRegister(Node& node, const ringlink_wire::Request& request);
  Answer UseProgrammingChannel(Node& node, const ringlink_wire::Request& request);
  // The drives' frame observer; `context` is the node.
  static void ReportFrame(const FrameRecord& frame, void* context);
  void Accept();
  // How long `client` may stay as it is: halfway through a request, or otherwise.
  std::chrono::milliseconds LimitFor(const Client& client) const {
    return client.received > 0 ? std::min(idleLimit_, kRequestLimit) : idleLimit_;
  }
  // Makes room for a new client by dropping the one that has gone longest without a whole request
  // or a reply; false when every client is owed a reply.
  bool DropLongestIdle();
  // False when the client is to be dropped.
  bool ReceiveFrom(Client& client);
  bool SendTo(Client& client);

  std::deque<Node> nodes_;
  std::vector<Client> clients_;
  int listener_ = -1;
  std::string address_;
  uint16_t port_ = 0;
  std::chrono::milliseconds idleLimit_ = kDefaultIdleLimit;
  void (*observer_)(int32_t, const FrameRecord&, void*) = nullptr;
  void* observerContext_ = nullptr;
};

}  // namespace sim
