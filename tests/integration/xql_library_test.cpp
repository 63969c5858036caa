// Our stand-in network libraries as the link loads them: xqlvc60.so (generation 3) and
// xqlvc100.so (generation 4) opened with dlopen and bound by name, against a node server in this
// process or against fake servers that answer badly. Every test runs on both generations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/xql/ringlink_wire.h"
#include "support/ringlink_server_thread.h"
#include "support/scoped_env.h"
#include "xql.h"

namespace {

using testing_support::ConnectLoopback;
using testing_support::ReadFully;
using testing_support::RinglinkServerThread;
using testing_support::ScopedEnv;
using Words = std::array<int32_t, XQL_NODE_COMMAND_WORDS>;
using SteadyClock = std::chrono::steady_clock;

constexpr Words kIdentify0 = {8, 0, 3, 0, 0xC0400, 0};
constexpr Words kIdentify1 = {8, 0, 3, 0, 0xC0404, 0};
constexpr Words kReadModel = {0, 0, 0, 0, 4, 0};  // register 4, 0xFA in a factory drive
constexpr uint32_t kModel = 0xFA;
constexpr Words Read(int32_t address) { return {0, 0, 0, 0, address, 0}; }
constexpr Words Write(int32_t address, int32_t value) { return {0, 0, 0, 1, address, value}; }
constexpr Words kProgrammingStatus = {0, 2, 0, 0, 0, 0};
constexpr Words SendProgramming(int32_t byte) { return {0, 2, 0, 1, 0, byte}; }

constexpr uint32_t kFailedMark = 0x80000000u;

enum class Generation { kV3, kV4 };

struct LibraryInfo {
  const char* path;
  std::set<std::string> functions;  // exactly what the library exports
};

const LibraryInfo& Info(Generation generation) {
  static const LibraryInfo v3{XQLVC60_PATH,
                              {"xqlControlCreate", "xqlControlValidate", "xqlControlInitMethod",
                               "vrnRlNodeCreate", "vrnRlNodeValidate", "vrnRlNodeCommand",
                               "vrnRlNodeDelete", "xqlControlDelete", "xqlMessage"}};
  static const LibraryInfo v4{
      XQLVC100_PATH,
      {"xqlControlCreateVerify", "xqlRinglinkCreate", "xqlRlNodeCreate", "xqlRlNodeCommand",
       "xqlRlNodeValidate", "xqlRlNodeDelete", "xqlControlValidate", "xqlControlDelete",
       "xqlRinglinkDelete", "xqlMessage"}};
  return generation == Generation::kV3 ? v3 : v4;
}

// One generation's functions, bound by name from its library, which stays loaded.
struct Functions {
  XqlControlCreateFn controlCreate = nullptr;
  XqlControlInitMethodFn controlInitMethod = nullptr;
  VrnRlNodeCreateFn v3NodeCreate = nullptr;
  VrnRlNodeValidateFn v3NodeValidate = nullptr;
  VrnRlNodeCommandFn v3NodeCommand = nullptr;
  VrnRlNodeDeleteFn v3NodeDelete = nullptr;
  XqlControlCreateVerifyFn controlCreateVerify = nullptr;
  XqlRinglinkCreateFn ringlinkCreate = nullptr;
  XqlRlNodeCreateFn nodeCreate = nullptr;
  XqlRlNodeCommandFn nodeCommand = nullptr;
  XqlRlNodeValidateFn nodeValidate = nullptr;
  XqlRlNodeDeleteFn nodeDelete = nullptr;
  XqlRinglinkDeleteFn ringlinkDelete = nullptr;
  XqlControlValidateFn controlValidate = nullptr;
  XqlControlDeleteFn controlDelete = nullptr;
  XqlMessageFn message = nullptr;
};

template <typename Fn>
void Bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (fn == nullptr) ADD_FAILURE() << name << " is not in the library";
}

const Functions& Load(Generation generation) {
  static Functions loaded[2];
  static bool done[2] = {false, false};
  const int index = generation == Generation::kV3 ? 0 : 1;
  Functions& f = loaded[index];
  if (done[index]) return f;
  done[index] = true;
  void* library = dlopen(Info(generation).path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    ADD_FAILURE() << dlerror();
    return f;
  }
  if (generation == Generation::kV3) {
    Bind(library, "xqlControlCreate", f.controlCreate);
    Bind(library, "xqlControlInitMethod", f.controlInitMethod);
    Bind(library, "vrnRlNodeCreate", f.v3NodeCreate);
    Bind(library, "vrnRlNodeValidate", f.v3NodeValidate);
    Bind(library, "vrnRlNodeCommand", f.v3NodeCommand);
    Bind(library, "vrnRlNodeDelete", f.v3NodeDelete);
  } else {
    Bind(library, "xqlControlCreateVerify", f.controlCreateVerify);
    Bind(library, "xqlRinglinkCreate", f.ringlinkCreate);
    Bind(library, "xqlRlNodeCreate", f.nodeCreate);
    Bind(library, "xqlRlNodeCommand", f.nodeCommand);
    Bind(library, "xqlRlNodeValidate", f.nodeValidate);
    Bind(library, "xqlRlNodeDelete", f.nodeDelete);
    Bind(library, "xqlRinglinkDelete", f.ringlinkDelete);
  }
  Bind(library, "xqlControlValidate", f.controlValidate);
  Bind(library, "xqlControlDelete", f.controlDelete);
  Bind(library, "xqlMessage", f.message);
  return f;
}

// A controller, its network (generation 4) and one node, made and used as the link does; the same
// calls for both generations. Statuses are the library's; a create that gives no handle in
// generation 3 counts as -1.
class Client {
 public:
  explicit Client(Generation generation) : generation_(generation), f_(Load(generation)) {}
  ~Client() { Close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int32_t OpenServer(const char* host, int32_t port) {
    XqlControlAddress address{0, host, port};
    return Open(XQL_CONTROL_SERVER, address);
  }
  int32_t OpenLocal(int32_t number) {
    XqlControlAddress address{number, nullptr, 0};
    return Open(XQL_CONTROL_LOCAL, address);
  }
  int32_t Open(int32_t type, XqlControlAddress& address) {
    if (generation_ == Generation::kV3) {
      control_ = f_.controlCreate(type, &address);
      if (control_ == nullptr) return -1;
      return f_.controlInitMethod(control_, "03.03");
    }
    const int32_t status = f_.controlCreateVerify(&control_, type, &address, 0, 0, "04.00", 0);
    if (status != 0) {
      EXPECT_EQ(control_, nullptr);
      return status;
    }
    return f_.ringlinkCreate(&network_, control_, 0);
  }
  int32_t OpenNode(int32_t number) {
    if (generation_ == Generation::kV3) {
      node_ = f_.v3NodeCreate(control_, number);
      return node_ != nullptr ? 0 : -1;
    }
    return f_.nodeCreate(&node_, network_, number);
  }
  int32_t Command(const Words& words, uint32_t& response) {
    Words copy = words;
    response = 0xDEADBEEF;
    return generation_ == Generation::kV3 ? f_.v3NodeCommand(node_, copy.data(), &response)
                                          : f_.nodeCommand(node_, copy.data(), &response);
  }
  // The response, or the status marked by kFailedMark when the command failed, for one-line
  // checks (the responses checked here are all bytes).
  uint32_t Ask(const Words& words) {
    uint32_t response = 0;
    const int32_t status = Command(words, response);
    return status == 0 ? response : kFailedMark | (static_cast<uint32_t>(status) & ~kFailedMark);
  }
  int32_t ValidateControl() { return f_.controlValidate(control_); }
  int32_t ValidateNode() {
    return generation_ == Generation::kV3 ? f_.v3NodeValidate(node_) : f_.nodeValidate(node_);
  }
  // Deletes the controller alone, leaving the node (and network) dangling.
  int32_t DeleteControl() {
    const int32_t status = f_.controlDelete(control_);
    control_ = nullptr;
    return status;
  }
  void Close() {
    if (node_ != nullptr) {
      EXPECT_EQ(generation_ == Generation::kV3 ? f_.v3NodeDelete(node_) : f_.nodeDelete(node_), 0);
    }
    if (network_ != nullptr) {
      EXPECT_EQ(f_.ringlinkDelete(network_), 0);
    }
    if (control_ != nullptr) {
      EXPECT_EQ(f_.controlDelete(control_), 0);
    }
    node_ = network_ = control_ = nullptr;
  }
  void* node() const { return node_; }
  void* control() const { return control_; }

 private:
  Generation generation_;
  const Functions& f_;
  void* control_ = nullptr;
  void* network_ = nullptr;
  void* node_ = nullptr;
};

constexpr bool Failed(uint32_t value) { return (value & kFailedMark) != 0; }

class XqlLibraryTest : public ::testing::TestWithParam<Generation> {
 protected:
  void SetUp() override {
    const Functions& fn = f();
    const bool v3 = GetParam() == Generation::kV3;
    ASSERT_TRUE(fn.controlValidate && fn.controlDelete && fn.message);
    ASSERT_TRUE(!v3 || (fn.controlCreate && fn.controlInitMethod && fn.v3NodeCreate &&
                        fn.v3NodeValidate && fn.v3NodeCommand && fn.v3NodeDelete));
    ASSERT_TRUE(v3 || (fn.controlCreateVerify && fn.ringlinkCreate && fn.nodeCreate &&
                       fn.nodeCommand && fn.nodeValidate && fn.nodeDelete && fn.ringlinkDelete));
  }
  const Functions& f() { return Load(GetParam()); }
};

TEST_P(XqlLibraryTest, ExportsExactlyItsGenerationsFunctions) {
  const std::string command =
      std::string("nm -D --defined-only ") + Info(GetParam()).path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> defined;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    text.erase(text.find_last_not_of(" \n") + 1);
    defined.insert(text.substr(text.find_last_of(' ') + 1));
  }
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(defined, Info(GetParam()).functions);
}

TEST_P(XqlLibraryTest, IdentifiesANodeAndCarriesItsRegistersAndProgrammingChannel) {
  RinglinkServerThread server({1, 5});
  Client client(GetParam());
  ASSERT_EQ(client.OpenServer("127.0.0.1", server.Port()), 0);
  ASSERT_EQ(client.OpenNode(5), 0);
  EXPECT_EQ(client.ValidateControl(), 0);
  EXPECT_EQ(client.ValidateNode(), 0);
  EXPECT_EQ(client.Ask(kIdentify0), 0x0030u);
  EXPECT_EQ(client.Ask(kIdentify1), 0x0003u);
  EXPECT_EQ(client.Ask(kReadModel), kModel);
  EXPECT_EQ(client.Ask(Write(20, 0x5C)), 0x5Cu);
  EXPECT_EQ(client.Ask(Read(20)), 0x5Cu);
  EXPECT_EQ(server.Node(5).Register(20), 0x5C);
  EXPECT_EQ(server.Node(1).Register(20), 0);
  // Two bytes on the programming channel make a read frame for register 4 on the drive's byte
  // path; its reply waits there for one status read.
  EXPECT_EQ(client.Ask(SendProgramming(4 * 2)), 0u);
  EXPECT_EQ(client.Ask(SendProgramming(0x55)), 0u);
  EXPECT_EQ(client.Ask(kProgrammingStatus), kModel);
  EXPECT_TRUE(Failed(client.Ask(kProgrammingStatus)));
  EXPECT_EQ(client.Ask(kIdentify0), 0x0030u);
}

TEST_P(XqlLibraryTest, RejectedCommandsFailAndLeaveTheConnectionUp) {
  const struct {
    const char* what;
    int32_t node;
    Words words;
  } cases[] = {
      {"no such node", 9, kIdentify0},
      {"register beyond 127", 1, Read(128)},
      {"write of more than a byte", 1, Write(20, 256)},
      {"unknown channel", 1, {0, 1, 0, 0, 4, 0}},
      {"unknown command", 1, {7, 0, 0, 0, 4, 0}},
  };
  RinglinkServerThread server({1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(GetParam());
    ASSERT_EQ(client.OpenServer(nullptr, server.Port()), 0);  // no host: loopback
    ASSERT_EQ(client.OpenNode(c.node), 0);
    uint32_t response = 0;
    EXPECT_NE(client.Command(c.words, response), 0);
    EXPECT_EQ(response, 0u);
    EXPECT_EQ(client.ValidateControl(), 0);
    EXPECT_EQ(client.ValidateNode() == 0, c.node == 1);
  }
}

// Faults of the node's drive on three reads of register 4 (a failed read as 0).
TEST_P(XqlLibraryTest, FaultsOfTheNodesDriveShowInItsStatuses) {
  const struct {
    const char* fault;
    std::array<uint32_t, 3> reads;
    bool connectedAfter;
  } cases[] = {
      {"silence@2x1", {kModel, 0, kModel}, true},
      {"hang-up@2", {kModel, 0, 0}, true},
      {"wrong-byte@1x1", {0x05, kModel, kModel}, true},
      {"garbage@2x1", {kModel, 0, 0}, false},  // the reply cannot be read: connection dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    RinglinkServerThread server({1}, {*sim::ParseFault(c.fault)});
    Client client(GetParam());
    ASSERT_EQ(client.OpenServer("localhost", server.Port()), 0);
    ASSERT_EQ(client.OpenNode(1), 0);
    for (size_t i = 0; i < c.reads.size(); ++i) {
      const uint32_t got = client.Ask(kReadModel);
      EXPECT_EQ(Failed(got) ? 0 : got, c.reads[i]) << "read " << i + 1;
    }
    EXPECT_EQ(client.ValidateControl() == 0, c.connectedAfter);
  }
}

TEST_P(XqlLibraryTest, ServerGoneFailsEverything) {
  auto server = std::make_unique<RinglinkServerThread>(std::vector<int32_t>{1});
  const uint16_t port = server->Port();
  Client client(GetParam());
  ASSERT_EQ(client.OpenServer("127.0.0.1", port), 0);
  ASSERT_EQ(client.OpenNode(1), 0);
  ASSERT_EQ(client.Ask(kIdentify0), 0x0030u);
  server->Shutdown();
  EXPECT_NE(client.ValidateControl(), 0);
  EXPECT_TRUE(Failed(client.Ask(kIdentify0)));
  EXPECT_NE(client.ValidateNode(), 0);
  Client late(GetParam());
  EXPECT_NE(late.OpenServer("127.0.0.1", port), 0);
}

// A server that takes one request and answers it with whatever `reply` makes of it. Then it keeps
// the connection open until it is destroyed, closes it, or sends the same answer over and over
// for six seconds (three times the library's timeout) before closing it.
class FakeServer {
 public:
  using Reply = std::function<std::vector<uint8_t>(const ringlink_wire::Request&)>;
  enum class Then { kStayOpen, kClose, kRepeat };
  FakeServer(Reply reply, Then then) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) != 0 ||
        pipe(stop_) != 0) {
      ADD_FAILURE() << "cannot listen";
      return;
    }
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this, reply, then] { Serve(reply, then); });
  }
  ~FakeServer() {
    const char byte = 0;
    if (stop_[1] >= 0) {
      EXPECT_EQ(write(stop_[1], &byte, 1), 1);
    }
    if (thread_.joinable()) thread_.join();
    for (const int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  uint16_t Port() const { return port_; }

 private:
  void Serve(const Reply& reply, Then then) {
    pollfd pfd{listener_, POLLIN, 0};
    if (poll(&pfd, 1, 5000) != 1) return;
    const int fd = accept(listener_, nullptr, nullptr);
    uint8_t raw[ringlink_wire::kRequestBytes];
    ringlink_wire::Request request;
    std::vector<uint8_t> bytes;
    if (ReadFully(fd, raw, sizeof raw) == sizeof raw && ringlink_wire::Decode(raw, request)) {
      bytes = reply(request);
      (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    if (then == Then::kRepeat && !bytes.empty()) {
      // In batches far larger than the client takes at a time, so that it never runs dry.
      std::vector<uint8_t> batch;
      for (int i = 0; i < 4096; ++i) batch.insert(batch.end(), bytes.begin(), bytes.end());
      const auto until = SteadyClock::now() + std::chrono::seconds(6);
      while (SteadyClock::now() < until) {
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0 || fds[1].revents != 0) break;
        if ((fds[0].revents & POLLOUT) != 0 &&
            send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) < 0) {
          break;
        }
      }
    } else if (then == Then::kStayOpen) {
      pollfd stop{stop_[0], POLLIN, 0};
      (void)poll(&stop, 1, 10000);
    }
    close(fd);
  }

  int listener_ = -1;
  int stop_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
};

std::vector<uint8_t> Encoded(uint32_t sequence, uint32_t status, uint32_t response) {
  const auto bytes = ringlink_wire::Encode(ringlink_wire::Reply{sequence, status, response});
  return {bytes.begin(), bytes.end()};
}

TEST_P(XqlLibraryTest, BadRepliesFailWithinTheTimeout) {
  using Request = ringlink_wire::Request;
  using Then = FakeServer::Then;
  const struct {
    const char* what;
    FakeServer::Reply reply;
    Then then;
    uint32_t expected;  // the response, or 0 for a failure
    bool connectedAfter;
  } cases[] = {
      {"garbage", [](const Request&) { return std::vector<uint8_t>(16, 0xE7); }, Then::kStayOpen, 0,
       false},
      {"half a reply, then closed",
       [](const Request& r) {
         auto bytes = Encoded(r.sequence, 0, 0x30);
         bytes.resize(7);
         return bytes;
       },
       Then::kClose, 0, false},
      {"a reply to a request not yet made",
       [](const Request& r) { return Encoded(r.sequence + 5, 0, 0x30); }, Then::kStayOpen, 0,
       false},
      {"a status the library does not know",
       [](const Request& r) { return Encoded(r.sequence, 0xFFFFFFFF, 0x30); }, Then::kStayOpen, 0,
       true},
      {"nothing at all", [](const Request&) { return std::vector<uint8_t>(); }, Then::kStayOpen, 0,
       true},
      {"an old reply first, then the right one",
       [](const Request& r) {
         auto bytes = Encoded(r.sequence - 1, 0, 0x11);
         const auto right = Encoded(r.sequence, 0, 0x30);
         bytes.insert(bytes.end(), right.begin(), right.end());
         return bytes;
       },
       Then::kStayOpen, 0x30, true},
      // Each old reply is dropped, but the wait for the right one still ends at the timeout; the
      // stream is still in step, so the connection stays.
      {"old replies without end", [](const Request& r) { return Encoded(r.sequence - 1, 0, 0x11); },
       Then::kRepeat, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer fake(c.reply, c.then);
    Client client(GetParam());
    ASSERT_EQ(client.OpenServer("127.0.0.1", fake.Port()), 0);
    ASSERT_EQ(client.OpenNode(1), 0);
    const auto start = SteadyClock::now();
    const uint32_t got = client.Ask(kIdentify0);
    EXPECT_EQ(Failed(got) ? 0 : got, c.expected);
    EXPECT_LT(SteadyClock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(client.ValidateControl() == 0, c.connectedAfter);
  }
}

TEST_P(XqlLibraryTest, LocalControllerIsTheEndpointInItsVariable) {
  RinglinkServerThread server({1});
  const std::string port = std::to_string(server.Port());
  uint16_t closedPort = 0;
  {
    // A port nothing listens on: one just given up.
    RinglinkServerThread gone;
    closedPort = gone.Port();
  }
  const struct {
    const char* value;  // of XQL_CONTROLLER3; null: unset
    bool opens;
  } cases[] = {
      {nullptr, false},          {"", false}, {"nonsense", false}, {"127.0.0.1:99999", false},
      {"no.such.host:1", false},
  };
  for (const std::string& value : {"127.0.0.1:" + port, ":" + port, port}) {
    SCOPED_TRACE(value);
    ScopedEnv env("XQL_CONTROLLER3", value.c_str());
    Client client(GetParam());
    ASSERT_EQ(client.OpenLocal(3), 0);
    ASSERT_EQ(client.OpenNode(1), 0);
    EXPECT_EQ(client.Ask(kIdentify0), 0x0030u);
    Client other(GetParam());
    EXPECT_NE(other.OpenLocal(4), 0);  // XQL_CONTROLLER4 is not set
  }
  const std::string refused = "127.0.0.1:" + std::to_string(closedPort);
  ScopedEnv env("XQL_CONTROLLER3", refused.c_str());
  Client unreachable(GetParam());
  EXPECT_NE(unreachable.OpenLocal(3), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    ScopedEnv set("XQL_CONTROLLER3", c.value);
    Client client(GetParam());
    EXPECT_NE(client.OpenLocal(3), 0);
    EXPECT_EQ(client.control(), nullptr);
  }
}

TEST_P(XqlLibraryTest, RefusesHandlesItDoesNotHold) {
  RinglinkServerThread server({1});
  uint32_t response = 0;
  int32_t words[XQL_NODE_COMMAND_WORDS] = {8, 0, 3, 0, 0xC0400, 0};
  EXPECT_NE(f().controlValidate(nullptr), 0);
  EXPECT_NE(f().controlDelete(nullptr), 0);
  int32_t notAHandle = 0;
  EXPECT_NE(f().controlValidate(&notAHandle), 0);

  Client client(GetParam());
  ASSERT_EQ(client.OpenServer("127.0.0.1", server.Port()), 0);
  ASSERT_EQ(client.OpenNode(1), 0);
  // A node is not a controller, nor a controller a node.
  EXPECT_NE(f().controlValidate(client.node()), 0);
  if (GetParam() == Generation::kV3) {
    EXPECT_NE(f().v3NodeCommand(client.control(), words, &response), 0);
    EXPECT_NE(f().v3NodeCommand(client.node(), nullptr, &response), 0);
    EXPECT_NE(f().v3NodeCommand(client.node(), words, nullptr), 0);
    EXPECT_NE(f().v3NodeValidate(nullptr), 0);
    EXPECT_NE(f().v3NodeDelete(nullptr), 0);
    EXPECT_EQ(f().v3NodeCreate(nullptr, 1), nullptr);
    EXPECT_EQ(f().v3NodeCreate(client.control(), 33), nullptr);
    const int32_t again = f().controlInitMethod(client.control(), "03.03");
    EXPECT_TRUE(again == 0 || again == XQL_ALREADY_INITIALISED) << again;
    EXPECT_NE(f().controlInitMethod(client.control(), "04.00"), 0);
    EXPECT_NE(f().controlInitMethod(nullptr, "03.03"), 0);
    XqlControlAddress address{0, "127.0.0.1", server.Port()};
    EXPECT_EQ(f().controlCreate(5, &address), nullptr);
    EXPECT_EQ(f().controlCreate(XQL_CONTROL_SERVER, nullptr), nullptr);
  } else {
    EXPECT_NE(f().nodeCommand(client.control(), words, &response), 0);
    EXPECT_NE(f().nodeCommand(client.node(), nullptr, &response), 0);
    EXPECT_NE(f().nodeCommand(client.node(), words, nullptr), 0);
    EXPECT_NE(f().nodeValidate(nullptr), 0);
    EXPECT_NE(f().nodeDelete(nullptr), 0);
    EXPECT_NE(f().ringlinkDelete(nullptr), 0);
    void* handle = &notAHandle;
    EXPECT_NE(f().nodeCreate(&handle, nullptr, 1), 0);
    EXPECT_EQ(handle, nullptr);
    XqlControlAddress address{0, "127.0.0.1", server.Port()};
    EXPECT_NE(f().controlCreateVerify(&handle, XQL_CONTROL_SERVER, &address, 0, 0, "03.03", 0), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_NE(f().controlCreateVerify(&handle, 5, &address, 0, 0, "04.00", 0), 0);
    EXPECT_NE(f().controlCreateVerify(nullptr, XQL_CONTROL_SERVER, &address, 0, 0, "04.00", 0), 0);
    EXPECT_NE(f().ringlinkCreate(&handle, nullptr, 0), 0);
  }
  // Once deleted, a controller is refused, and so is a node made under it, rather than followed.
  void* control = client.control();
  ASSERT_EQ(client.DeleteControl(), 0);
  EXPECT_NE(f().controlValidate(control), 0);
  EXPECT_NE(f().controlDelete(control), 0);
  EXPECT_TRUE(Failed(client.Ask(kIdentify0)));
  EXPECT_NE(client.ValidateNode(), 0);
}

TEST_P(XqlLibraryTest, NamesItsStatuses) {
  RinglinkServerThread server({1});
  Client client(GetParam());
  ASSERT_EQ(client.OpenServer("127.0.0.1", server.Port()), 0);
  ASSERT_EQ(client.OpenNode(2), 0);
  uint32_t response = 0;
  const int32_t unknownNode = client.Command(kIdentify0, response);
  ASSERT_NE(unknownNode, 0);
  std::set<std::string> texts;
  for (const int32_t code : {0, unknownNode, int32_t{XQL_ALREADY_INITIALISED}}) {
    char text[64];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(f().message(code, text), 0) << code;
    ASSERT_NE(std::memchr(text, '\0', sizeof text), nullptr);
    EXPECT_GT(std::strlen(text), 0u);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 3u);
  char text[64] = {};
  EXPECT_NE(f().message(0x12345, text), 0);
  EXPECT_NE(std::strstr(text, "12345"), nullptr) << text;
  EXPECT_EQ(f().message(0, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, XqlLibraryTest,
                         ::testing::Values(Generation::kV3, Generation::kV4), [](const auto& info) {
                           return std::string(info.param == Generation::kV3 ? "V3" : "V4");
                         });

}  // namespace
