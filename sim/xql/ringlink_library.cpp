// Our stand-in for the maker's Ringlink network library, with the functions and arguments of
// include/xql.h. Built from this one source per generation: XQL_GENERATION=3 gives xqlvc60.so
// (xqlvc60.dll on Windows), 4 gives xqlvc100.so (xqlvc100.dll and xqlvc80.dll); each exports only
// its generation's functions, on Windows as stdcall functions under their decorated names. It is
// a real client: a controller holds a TCP connection to a node server (m7q-sim --ringlink), nodes
// are reached through it with the requests of sim/xql/ringlink_wire.h. The sockets are POSIX or
// Winsock ones behind sim/xql/socket_shim.h.
//
// How a controller is reached:
//  - through a server (type XQL_CONTROL_SERVER): address->text (dotted IPv4 or "localhost";
//    null or empty for loopback) at address->port;
//  - as local controller n (type XQL_CONTROL_LOCAL): the endpoint in the environment variable
//    XQL_CONTROLLER<n>, "host:port", ":port" or "port" (the host defaulting to loopback).
// Connecting gives up after two seconds, and so does every exchange, however many old replies
// come meanwhile; a node command whose reply has not come by then fails, and a reply that comes
// later is dropped by its sequence number. A lost connection or a reply that cannot be read
// leaves the controller unconnected for good.
//
// Handles are objects of this library, kept in a table: a handle that is null, deleted or of
// another kind is refused with kBadHandle rather than followed, and a node or network whose
// controller has been deleted is refused the same way. One lock serialises every call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "sim/xql/ringlink_wire.h"
#include "sim/xql/socket_shim.h"
#include "xql.h"

#if XQL_GENERATION != 3 && XQL_GENERATION != 4
#error "XQL_GENERATION must be 3 (xqlvc60) or 4 (xqlvc100)"
#endif

// On Windows the module definition file the build writes names what is exported, and how.
#ifdef _WIN32
#define XQL_EXPORT extern "C"
#else
#define XQL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using SteadyClock = std::chrono::steady_clock;
using ringlink_wire::Reply;
using ringlink_wire::Request;
using socket_shim::kNoSocket;
using socket_shim::Socket;

constexpr auto kTimeout = std::chrono::milliseconds(2000);
// Generation 3 addresses nodes 0-32, generation 4 nodes 0-64.
constexpr int32_t kMaxNode = XQL_GENERATION == 3 ? 32 : 64;
constexpr const char* kMethod = "03.03";
constexpr const char* kVersion = "04.00";

// This library's statuses; 0 is success, and XQL_ALREADY_INITIALISED is a success too.
enum Status : int32_t {
  kOk = 0,
  kBadHandle = 0x701,
  kBadArgument = 0x702,
  kNoEndpoint = 0x703,
  kCannotConnect = 0x704,
  kConnectionLost = 0x705,
  kTimedOut = 0x706,
  kGarbledReply = 0x707,
  kUnknownNode = 0x708,
  kNodeSilent = 0x709,
  kCommandRejected = 0x70A,
  kNothingQueued = 0x70B,
  kWrongVersion = 0x70C,
  kWrongMethod = 0x70D,
  kNotConnected = 0x70E,
};

struct Message {
  int32_t code;
  const char* text;  // under 64 bytes with its terminator
};

constexpr Message kMessages[] = {
    {kOk, "no error"},
    {XQL_ALREADY_INITIALISED, "already initialised"},
    {kBadHandle, "not a live handle of this kind"},
    {kBadArgument, "invalid argument"},
    {kNoEndpoint, "controller endpoint not set (XQL_CONTROLLER<n>)"},
    {kCannotConnect, "cannot connect to the node server"},
    {kConnectionLost, "connection to the node server lost"},
    {kTimedOut, "no reply from the node server in time"},
    {kGarbledReply, "unreadable reply from the node server"},
    {kUnknownNode, "no such node on the network"},
    {kNodeSilent, "the node did not answer"},
    {kCommandRejected, "command rejected by the node"},
    {kNothingQueued, "no byte waiting on the programming channel"},
    {kWrongVersion, "unsupported library version"},
    {kWrongMethod, "unsupported method"},
    {kNotConnected, "controller not connected"},
};

enum class Kind { kControl, kNetwork, kNode };

struct Handle {
  Kind kind;
  uint64_t serial;
  // A node's controller (generation 3) or network (generation 4); a network's controller.
  Handle* parent = nullptr;
  uint64_t parentSerial = 0;
  Socket fd = kNoSocket;  // controller: its connection
  uint32_t sequence = 0;
  bool initialised = false;
  int32_t number = 0;  // node: its number on the network
};

// Every live handle by address. What the host has not deleted is freed when the library goes.
class Registry {
 public:
  ~Registry() {
    for (auto& [address, handle] : handles_) {
      if (handle->fd != kNoSocket) socket_shim::Close(handle->fd);
      delete handle;
    }
  }
  Handle* Add(Kind kind, Handle* parent) {
    auto* handle = new Handle{kind, ++serials_};
    if (parent != nullptr) {
      handle->parent = parent;
      handle->parentSerial = parent->serial;
    }
    handles_[handle] = handle;
    return handle;
  }
  Handle* Find(const void* address, Kind kind) const {
    const auto found = handles_.find(address);
    return found != handles_.end() && found->second->kind == kind ? found->second : nullptr;
  }
  // The parent, as long as it is the one the handle was made under and has not been deleted.
  Handle* Parent(const Handle& handle, Kind kind) const {
    Handle* parent = Find(handle.parent, kind);
    return parent != nullptr && parent->serial == handle.parentSerial ? parent : nullptr;
  }
  bool Remove(const void* address, Kind kind) {
    Handle* handle = Find(address, kind);
    if (handle == nullptr) return false;
    if (handle->fd != kNoSocket) socket_shim::Close(handle->fd);
    handles_.erase(address);
    delete handle;
    return true;
  }

 private:
  std::unordered_map<const void*, Handle*> handles_;
  uint64_t serials_ = 0;
};

std::mutex gLock;
Registry gRegistry;

int MsLeft(SteadyClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` can be read from or written to, or until `deadline`: true when it can. An
// error or hang-up counts as ready; it shows in the read or write that follows.
bool WaitFor(Socket fd, socket_shim::Direction direction, SteadyClock::time_point deadline) {
  for (;;) {
    switch (socket_shim::Wait(fd, direction, MsLeft(deadline))) {
      case socket_shim::Waited::kReady: return true;
      case socket_shim::Waited::kInterrupted: break;
      case socket_shim::Waited::kTimedOut:
      case socket_shim::Waited::kFailed: return false;
    }
  }
}

bool ParsePort(const std::string& text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool MakeAddress(const char* host, uint16_t port, sockaddr_in& where) {
  where = {};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  std::string numeric = host == nullptr ? "" : host;
  if (numeric.empty() || numeric == "localhost") numeric = "127.0.0.1";
  return inet_pton(AF_INET, numeric.c_str(), &where.sin_addr) == 1;
}

// XQL_CONTROLLER<number> as "host:port", ":port" or "port".
bool EndpointOfController(int32_t number, sockaddr_in& where) {
  if (number < 0) return false;
  const std::string name = "XQL_CONTROLLER" + std::to_string(number);
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return false;
  const std::string text = value;
  const size_t colon = text.rfind(':');
  const std::string host = colon == std::string::npos ? "" : text.substr(0, colon);
  uint16_t port = 0;
  return ParsePort(colon == std::string::npos ? text : text.substr(colon + 1), port) &&
         MakeAddress(host.c_str(), port, where);
}

// A connected, non-blocking socket, or kNoSocket with the reason in `status`.
Socket Connect(const sockaddr_in& where, int32_t& status) {
  status = kCannotConnect;
  const Socket fd = socket_shim::OpenStream();
  if (fd == kNoSocket) return kNoSocket;
  const auto deadline = SteadyClock::now() + kTimeout;
  bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
  if (!connected && socket_shim::ConnectPending() &&
      WaitFor(fd, socket_shim::Direction::kWrite, deadline)) {
    connected = socket_shim::SocketError(fd) == 0;
  }
  if (!connected) {
    socket_shim::Close(fd);
    return kNoSocket;
  }
  socket_shim::NoDelay(fd);
  status = kOk;
  return fd;
}

int32_t OpenController(int32_t type, const XqlControlAddress* address, Handle*& control) {
  control = nullptr;
  if (address == nullptr) return kBadArgument;
  sockaddr_in where{};
  if (type == XQL_CONTROL_SERVER) {
    if (address->port <= 0 || address->port > 65535) return kBadArgument;
    if (!MakeAddress(address->text, static_cast<uint16_t>(address->port), where)) {
      return kBadArgument;
    }
  } else if (type == XQL_CONTROL_LOCAL) {
    if (!EndpointOfController(address->number, where)) return kNoEndpoint;
  } else {
    return kBadArgument;
  }
  int32_t status = kOk;
  const Socket fd = Connect(where, status);
  if (fd == kNoSocket) return status;
  control = gRegistry.Add(Kind::kControl, nullptr);
  control->fd = fd;
  return kOk;
}

void Disconnect(Handle& control) {
  if (control.fd != kNoSocket) socket_shim::Close(control.fd);
  control.fd = kNoSocket;
}

// Whether the controller's connection is still up: the server has not closed it.
bool StillConnected(Handle& control) {
  if (control.fd == kNoSocket) return false;
  const long n = socket_shim::PeekByte(control.fd);
  if (n > 0 || (n < 0 && socket_shim::WouldBlock())) return true;
  Disconnect(control);
  return false;
}

enum class Transfer { kDone, kTimedOut, kClosed };

Transfer SendAll(Socket fd, const uint8_t* data, size_t size, SteadyClock::time_point deadline) {
  while (size > 0) {
    const long n = socket_shim::SendSome(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && socket_shim::WouldBlock()) {
      if (!WaitFor(fd, socket_shim::Direction::kWrite, deadline)) return Transfer::kTimedOut;
    } else {
      return Transfer::kClosed;
    }
  }
  return Transfer::kDone;
}

// `received` counts what came, so that a reply cut short can be told from none at all.
Transfer ReceiveAll(Socket fd, uint8_t* data, size_t size, size_t& received,
                    SteadyClock::time_point deadline) {
  received = 0;
  while (received < size) {
    const long n = socket_shim::ReceiveSome(fd, data + received, size - received);
    if (n > 0) {
      received += static_cast<size_t>(n);
    } else if (n < 0 && socket_shim::WouldBlock()) {
      if (!WaitFor(fd, socket_shim::Direction::kRead, deadline)) return Transfer::kTimedOut;
    } else {
      return Transfer::kClosed;
    }
  }
  return Transfer::kDone;
}

int32_t StatusFromServer(uint32_t status) {
  switch (status) {
    case ringlink_wire::kOk: return kOk;
    case ringlink_wire::kUnknownNode: return kUnknownNode;
    case ringlink_wire::kNoAnswer: return kNodeSilent;
    case ringlink_wire::kNothingQueued: return kNothingQueued;
    default: return kCommandRejected;
  }
}

// One request and its reply on the controller's connection.
int32_t Exchange(Handle& control, int32_t node, const int32_t* words, uint32_t& response) {
  if (!StillConnected(control)) return kNotConnected;
  Request request;
  request.sequence = ++control.sequence;
  request.node = node;
  for (size_t i = 0; i < ringlink_wire::kCommandWords; ++i) request.words[i] = words[i];
  const auto deadline = SteadyClock::now() + kTimeout;
  const auto bytes = ringlink_wire::Encode(request);
  switch (SendAll(control.fd, bytes.data(), bytes.size(), deadline)) {
    case Transfer::kDone: break;
    case Transfer::kTimedOut: Disconnect(control); return kTimedOut;  // a request cut short
    case Transfer::kClosed: Disconnect(control); return kConnectionLost;
  }
  for (;;) {
    uint8_t raw[ringlink_wire::kReplyBytes];
    size_t received = 0;
    const Transfer transfer = ReceiveAll(control.fd, raw, sizeof raw, received, deadline);
    if (transfer == Transfer::kTimedOut) {
      // With nothing of the reply read the stream is still in step; a late reply is dropped
      // by its sequence number. Half a reply cannot be recovered from.
      if (received > 0) Disconnect(control);
      return kTimedOut;
    }
    if (transfer == Transfer::kClosed) {
      Disconnect(control);
      return kConnectionLost;
    }
    Reply reply;
    if (!ringlink_wire::Decode(raw, reply)) {
      Disconnect(control);
      return kGarbledReply;
    }
    if (reply.sequence == request.sequence) {
      const int32_t status = StatusFromServer(reply.status);
      if (status == kOk) response = reply.response;
      return status;
    }
    // An older reply the previous command gave up on is dropped; a newer one cannot be.
    if (static_cast<int32_t>(request.sequence - reply.sequence) <= 0) {
      Disconnect(control);
      return kGarbledReply;
    }
    // Old replies that keep coming must not hold the command past its deadline: the reads above
    // wait only when nothing has come yet. The stream is still in step, so the connection stays.
    if (SteadyClock::now() >= deadline) return kTimedOut;
  }
}

// The controller a node is reached through, if the node and everything above it is live.
Handle* ControllerOf(const Handle& node) {
#if XQL_GENERATION == 3
  return gRegistry.Parent(node, Kind::kControl);
#else
  const Handle* network = gRegistry.Parent(node, Kind::kNetwork);
  return network == nullptr ? nullptr : gRegistry.Parent(*network, Kind::kControl);
#endif
}

int32_t NodeCommand(void* handle, int32_t* command, uint32_t* response) {
  std::lock_guard lock(gLock);
  Handle* node = gRegistry.Find(handle, Kind::kNode);
  if (node == nullptr) return kBadHandle;
  if (command == nullptr || response == nullptr) return kBadArgument;
  *response = 0;
  Handle* control = ControllerOf(*node);
  if (control == nullptr) return kBadHandle;
  uint32_t value = 0;
  const int32_t status = Exchange(*control, node->number, command, value);
  if (status == kOk) *response = value;
  return status;
}

// A node is valid when it is live, its controller is connected and the node identifies itself.
int32_t NodeValidate(void* handle) {
  std::lock_guard lock(gLock);
  Handle* node = gRegistry.Find(handle, Kind::kNode);
  if (node == nullptr) return kBadHandle;
  Handle* control = ControllerOf(*node);
  if (control == nullptr) return kBadHandle;
  const int32_t identify[ringlink_wire::kCommandWords] = {
      ringlink_wire::kIdentifyCommand,    ringlink_wire::kRegisterChannel,
      ringlink_wire::kIdentifySubCommand, 0,
      ringlink_wire::kIdentityAddress0,   0};
  uint32_t identity = 0;
  const int32_t status = Exchange(*control, node->number, identify, identity);
  if (status != kOk) return status;
  return identity == ringlink_wire::kIdentity0 ? kOk : kCommandRejected;
}

int32_t DeleteHandle(void* handle, Kind kind) {
  std::lock_guard lock(gLock);
  return gRegistry.Remove(handle, kind) ? kOk : kBadHandle;
}

}  // namespace

XQL_EXPORT int32_t XQL_CALL xqlControlValidate(void* control) {
  std::lock_guard lock(gLock);
  Handle* handle = gRegistry.Find(control, Kind::kControl);
  if (handle == nullptr) return kBadHandle;
  return StillConnected(*handle) ? kOk : kNotConnected;
}

XQL_EXPORT int32_t XQL_CALL xqlControlDelete(void* control) {
  return DeleteHandle(control, Kind::kControl);
}

// Writes the text for `code` into `text` (at least 64 bytes); 0 for a code of this library,
// non-zero for any other, which still gets a text naming the number.
XQL_EXPORT int32_t XQL_CALL xqlMessage(int32_t code, char* text) {
  for (const Message& message : kMessages) {
    if (message.code == code) {
      if (text != nullptr) std::snprintf(text, 64, "%s", message.text);
      return kOk;
    }
  }
  if (text != nullptr) std::snprintf(text, 64, "unknown status 0x%X", static_cast<unsigned>(code));
  return kBadArgument;
}

#if XQL_GENERATION == 3

XQL_EXPORT void* XQL_CALL xqlControlCreate(int32_t type, XqlControlAddress* address) {
  std::lock_guard lock(gLock);
  Handle* control = nullptr;
  return OpenController(type, address, control) == kOk ? control : nullptr;
}

XQL_EXPORT int32_t XQL_CALL xqlControlInitMethod(void* control, const char* method) {
  std::lock_guard lock(gLock);
  Handle* handle = gRegistry.Find(control, Kind::kControl);
  if (handle == nullptr) return kBadHandle;
  if (method == nullptr || std::strcmp(method, kMethod) != 0) return kWrongMethod;
  if (handle->initialised) return XQL_ALREADY_INITIALISED;
  handle->initialised = true;
  return kOk;
}

XQL_EXPORT void* XQL_CALL vrnRlNodeCreate(void* control, int32_t node) {
  std::lock_guard lock(gLock);
  Handle* parent = gRegistry.Find(control, Kind::kControl);
  if (parent == nullptr || parent->fd == kNoSocket || node < 0 || node > kMaxNode) return nullptr;
  Handle* handle = gRegistry.Add(Kind::kNode, parent);
  handle->number = node;
  return handle;
}

XQL_EXPORT int32_t XQL_CALL vrnRlNodeValidate(void* node) { return NodeValidate(node); }

XQL_EXPORT int32_t XQL_CALL vrnRlNodeCommand(void* node, int32_t* command, uint32_t* response) {
  return NodeCommand(node, command, response);
}

XQL_EXPORT int32_t XQL_CALL vrnRlNodeDelete(void* node) { return DeleteHandle(node, Kind::kNode); }

static_assert(std::is_same_v<decltype(&xqlControlCreate), XqlControlCreateFn>);
static_assert(std::is_same_v<decltype(&xqlControlInitMethod), XqlControlInitMethodFn>);
static_assert(std::is_same_v<decltype(&vrnRlNodeCreate), VrnRlNodeCreateFn>);
static_assert(std::is_same_v<decltype(&vrnRlNodeValidate), VrnRlNodeValidateFn>);
static_assert(std::is_same_v<decltype(&vrnRlNodeCommand), VrnRlNodeCommandFn>);
static_assert(std::is_same_v<decltype(&vrnRlNodeDelete), VrnRlNodeDeleteFn>);

#else  // generation 4

// `a`, `b` and `c` are passed through by the link and mean nothing to this stand-in.
XQL_EXPORT int32_t xqlControlCreateVerify(void** control, int32_t type, XqlControlAddress* address,
                                          int32_t /*a*/, int32_t /*b*/, const char* version,
                                          int32_t /*c*/) {
  std::lock_guard lock(gLock);
  if (control == nullptr) return kBadArgument;
  *control = nullptr;
  if (version == nullptr || std::strcmp(version, kVersion) != 0) return kWrongVersion;
  Handle* handle = nullptr;
  const int32_t status = OpenController(type, address, handle);
  *control = handle;
  return status;
}

XQL_EXPORT int32_t XQL_CALL xqlRinglinkCreate(void** network, void* control, int32_t /*flags*/) {
  std::lock_guard lock(gLock);
  if (network == nullptr) return kBadArgument;
  *network = nullptr;
  Handle* parent = gRegistry.Find(control, Kind::kControl);
  if (parent == nullptr) return kBadHandle;
  if (parent->fd == kNoSocket) return kNotConnected;
  *network = gRegistry.Add(Kind::kNetwork, parent);
  return kOk;
}

XQL_EXPORT int32_t XQL_CALL xqlRlNodeCreate(void** node, void* network, int32_t number) {
  std::lock_guard lock(gLock);
  if (node == nullptr) return kBadArgument;
  *node = nullptr;
  Handle* parent = gRegistry.Find(network, Kind::kNetwork);
  if (parent == nullptr || gRegistry.Parent(*parent, Kind::kControl) == nullptr) return kBadHandle;
  if (number < 0 || number > kMaxNode) return kBadArgument;
  Handle* handle = gRegistry.Add(Kind::kNode, parent);
  handle->number = number;
  *node = handle;
  return kOk;
}

XQL_EXPORT int32_t XQL_CALL xqlRlNodeCommand(void* node, int32_t* command, uint32_t* response) {
  return NodeCommand(node, command, response);
}

XQL_EXPORT int32_t XQL_CALL xqlRlNodeValidate(void* node) { return NodeValidate(node); }

XQL_EXPORT int32_t XQL_CALL xqlRlNodeDelete(void* node) { return DeleteHandle(node, Kind::kNode); }

XQL_EXPORT int32_t XQL_CALL xqlRinglinkDelete(void* network) {
  return DeleteHandle(network, Kind::kNetwork);
}

static_assert(std::is_same_v<decltype(&xqlControlCreateVerify), XqlControlCreateVerifyFn>);
static_assert(std::is_same_v<decltype(&xqlRinglinkCreate), XqlRinglinkCreateFn>);
static_assert(std::is_same_v<decltype(&xqlRlNodeCreate), XqlRlNodeCreateFn>);
static_assert(std::is_same_v<decltype(&xqlRlNodeCommand), XqlRlNodeCommandFn>);
static_assert(std::is_same_v<decltype(&xqlRlNodeValidate), XqlRlNodeValidateFn>);
static_assert(std::is_same_v<decltype(&xqlRlNodeDelete), XqlRlNodeDeleteFn>);
static_assert(std::is_same_v<decltype(&xqlRinglinkDelete), XqlRinglinkDeleteFn>);

#endif

static_assert(std::is_same_v<decltype(&xqlControlValidate), XqlControlValidateFn>);
static_assert(std::is_same_v<decltype(&xqlControlDelete), XqlControlDeleteFn>);
static_assert(std::is_same_v<decltype(&xqlMessage), XqlMessageFn>);
