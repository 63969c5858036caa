#include "sim/ringlink_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {
namespace {

using ringlink_wire::Reply;
using ringlink_wire::Request;

constexpr uint8_t kGarbage = 0xE7;
constexpr uint8_t kReadData = 0x55;  // the data byte of a read frame, as on the serial line

// Word indices of a node command.
enum { kCommand, kChannel, kSubCommand, kDirection, kAddress, kData };

void SetNoDelay(int fd) {
  const int on = 1;
  (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

RinglinkServer::~RinglinkServer() {
  for (const Node& node : nodes_) {
    if (observer_ != nullptr) node.drive->SetFrameObserver(nullptr, nullptr);
  }
  for (const Client& client : clients_) close(client.fd);
  if (listener_ >= 0) close(listener_);
}

bool RinglinkServer::AddNode(int32_t number, Drive& drive) {
  for (const Node& node : nodes_) {
    if (node.number == number) return false;
  }
  drive.SetClientLine(drive.ListeningBaud(), true);
  nodes_.push_back(Node{number, &drive, this, {}});
  if (observer_ != nullptr) drive.SetFrameObserver(ReportFrame, &nodes_.back());
  return true;
}

void RinglinkServer::SetFrameObserver(void (*observer)(int32_t, const FrameRecord&, void*),
                                      void* context) {
  observer_ = observer;
  observerContext_ = context;
  for (Node& node : nodes_) {
    node.drive->SetFrameObserver(observer != nullptr ? ReportFrame : nullptr, &node);
  }
}

void RinglinkServer::ReportFrame(const FrameRecord& frame, void* context) {
  const Node& node = *static_cast<const Node*>(context);
  node.server->observer_(node.number, frame, node.server->observerContext_);
}

bool RinglinkServer::Listen(const std::string& address, uint16_t port, std::string& error) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  const std::string numeric = address == "localhost" ? "127.0.0.1" : address;
  if (inet_pton(AF_INET, numeric.c_str(), &where.sin_addr) != 1) {
    error = "cannot read listening address \"" + address + "\": expected dotted IPv4";
    return false;
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
      listen(listener_, static_cast<int>(kMaxClients)) != 0) {
    error =
        "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return false;
  }
  socklen_t length = sizeof where;
  (void)getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length);
  port_ = ntohs(where.sin_port);
  address_ = numeric;
  return true;
}

RinglinkServer::Answer RinglinkServer::Execute(const Request& request) {
  Answer answer;
  answer.reply.sequence = request.sequence;
  const auto node = std::find_if(nodes_.begin(), nodes_.end(),
                                 [&](const Node& n) { return n.number == request.node; });
  if (node == nodes_.end()) {
    answer.reply.status = ringlink_wire::kUnknownNode;
    return answer;
  }
  const auto& w = request.words;
  const bool identify = w[kCommand] == ringlink_wire::kIdentifyCommand &&
                        w[kChannel] == ringlink_wire::kRegisterChannel &&
                        w[kSubCommand] == ringlink_wire::kIdentifySubCommand && w[kDirection] == 0;
  if (node->drive->HungUp()) {
    answer.reply.status = ringlink_wire::kNoAnswer;
  } else if (identify && w[kAddress] == ringlink_wire::kIdentityAddress0) {
    answer.reply.response = ringlink_wire::kIdentity0;
  } else if (identify && w[kAddress] == ringlink_wire::kIdentityAddress1) {
    answer.reply.response = ringlink_wire::kIdentity1;
  } else if (w[kCommand] != 0 || w[kSubCommand] != 0 ||
             (w[kDirection] != 0 && w[kDirection] != 1)) {
    answer.reply.status = ringlink_wire::kBadCommand;
  } else if (w[kChannel] == ringlink_wire::kRegisterChannel) {
    answer = ExchangeRegister(*node, request);
  } else if (w[kChannel] == ringlink_wire::kProgrammingChannel) {
    answer = UseProgrammingChannel(*node, request);
  } else {
    answer.reply.status = ringlink_wire::kBadCommand;
  }
  return answer;
}

RinglinkServer::Answer RinglinkServer::ExchangeRegister(Node& node, const Request& request) {
  Answer answer;
  answer.reply.sequence = request.sequence;
  const int32_t address = request.words[kAddress];
  const bool write = request.words[kDirection] == 1;
  const int32_t data = write ? request.words[kData] : kReadData;
  if (address < 0 || address >= int32_t{Drive::kRegisters} || data < 0 || data > 0xFF) {
    answer.reply.status = ringlink_wire::kBadCommand;
    return answer;
  }
  const auto command = static_cast<uint8_t>(address * 2 + (write ? 1 : 0));
  const std::vector<Output> out = node.drive->ReceiveFrame(command, static_cast<uint8_t>(data));
  // Status bytes the drive sends of its own accord on a register command (entering its ISP mode)
  // go out on the logic-programming channel, not with the register's reply.
  for (const Output& sent : node.drive->TakeSent()) node.sentByDrive.push_back(sent.byte);
  if (out.empty()) {
    answer.reply.status = ringlink_wire::kNoAnswer;
    return answer;
  }
  answer.reply.response = out.front().byte;
  answer.delayMs = out.front().delayMs;
  answer.garbage = out.size() > 1;
  return answer;
}

RinglinkServer::Answer RinglinkServer::UseProgrammingChannel(Node& node, const Request& request) {
  Answer answer;
  answer.reply.sequence = request.sequence;
  const int32_t data = request.words[kData];
  if (request.words[kAddress] != 0 || data < 0 || data > 0xFF) {
    answer.reply.status = ringlink_wire::kBadCommand;
  } else if (request.words[kDirection] == 1) {
    const uint8_t byte = static_cast<uint8_t>(data);
    for (const Output& out : node.drive->Receive(std::span<const uint8_t>(&byte, 1))) {
      node.sentByDrive.push_back(out.byte);
    }
  } else if (node.sentByDrive.empty()) {
    answer.reply.status = ringlink_wire::kNothingQueued;
  } else {
    answer.reply.response = node.sentByDrive.front();
    node.sentByDrive.pop_front();
  }
  return answer;
}

void RinglinkServer::Accept() {
  for (;;) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: all taken; anything else: the client has gone already
    if (clients_.size() >= kMaxClients && !DropLongestIdle()) {
      close(fd);
      continue;
    }
    SetNoDelay(fd);
    Client client{};
    client.fd = fd;
    client.lastActive = SteadyClock::now();
    clients_.push_back(client);
  }
}

bool RinglinkServer::DropLongestIdle() {
  auto longest = clients_.end();
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (!it->reply.empty()) continue;
    if (longest == clients_.end() || it->IdleSince() < longest->IdleSince()) longest = it;
  }
  if (longest == clients_.end()) return false;
  close(longest->fd);
  clients_.erase(longest);
  return true;
}

bool RinglinkServer::ReceiveFrom(Client& client) {
  const ssize_t n =
      recv(client.fd, client.request + client.received, sizeof client.request - client.received, 0);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  client.lastActive = SteadyClock::now();
  if (client.received == 0) client.requestBegun = client.lastActive;
  client.received += static_cast<size_t>(n);
  if (client.received < sizeof client.request) return true;
  client.received = 0;
  Request request;
  if (!ringlink_wire::Decode(client.request, request)) return false;
  const Answer answer = Execute(request);
  if (answer.garbage) {
    client.reply.assign(ringlink_wire::kReplyBytes, kGarbage);
  } else {
    const auto bytes = ringlink_wire::Encode(answer.reply);
    client.reply.assign(bytes.begin(), bytes.end());
  }
  client.sendAt = SteadyClock::now() + std::chrono::milliseconds(answer.delayMs);
  return true;
}

bool RinglinkServer::SendTo(Client& client) {
  const ssize_t n = send(client.fd, client.reply.data(), client.reply.size(), MSG_NOSIGNAL);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  client.lastActive = SteadyClock::now();
  client.reply.erase(client.reply.begin(), client.reply.begin() + n);
  return true;
}

void RinglinkServer::Run(int stopFd) {
  std::vector<pollfd> fds;
  while (listener_ >= 0) {
    // A client with a reply held back is not read from, nor written to, until the reply is due;
    // the others are woken for when they will have been idle too long.
    const auto now = SteadyClock::now();
    int timeoutMs = -1;
    const auto wakeAt = [&](SteadyClock::time_point when) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now);
      const int ms = static_cast<int>(std::max<int64_t>(left.count(), 0));
      timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
    };
    fds.clear();
    fds.push_back({listener_, POLLIN, 0});
    fds.push_back({stopFd, POLLIN, 0});  // poll ignores a negative descriptor
    for (const Client& client : clients_) {
      short events = POLLIN;
      if (!client.reply.empty() && client.sendAt > now) {
        events = 0;
        wakeAt(client.sendAt);
      } else {
        if (!client.reply.empty()) events = POLLOUT;
        wakeAt(client.IdleSince() + LimitFor(client));
      }
      fds.push_back({client.fd, events, 0});
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
    if ((fds[1].revents & POLLIN) != 0) break;
    // Walk the clients as they were polled; those to drop are closed and erased afterwards.
    std::vector<bool> keep(clients_.size(), true);
    for (size_t i = 0; i < clients_.size(); ++i) {
      Client& client = clients_[i];
      const short revents = fds[i + 2].revents;
      if (!client.reply.empty()) {
        if (client.sendAt <= SteadyClock::now()) keep[i] = SendTo(client);
        if ((revents & (POLLERR | POLLHUP)) != 0) keep[i] = false;
      } else if ((revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        keep[i] = ReceiveFrom(client);
      }
      if (SteadyClock::now() - client.IdleSince() >= LimitFor(client)) keep[i] = false;
    }
    size_t kept = 0;
    for (size_t i = 0; i < clients_.size(); ++i) {
      if (keep[i]) {
        clients_[kept++] = clients_[i];
      } else {
        close(clients_[i].fd);
      }
    }
    clients_.resize(kept);
    if ((fds[0].revents & POLLIN) != 0) Accept();
  }
  for (const Client& client : clients_) close(client.fd);
  clients_.clear();
}

}  // namespace sim
