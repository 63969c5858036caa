#include "network_causes.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <commtamrix.h>

#include "commtamrix/ringlink.h"
#include "platform/environment.h"

namespace tamrix_cli {
namespace {

constexpr long kConnectSeconds = 2;

enum class Reached { kAccepted, kRefused, kNoAnswer, kNotAnAddress };

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
bool SetNonBlocking(Socket s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
bool Pending() { return WSAGetLastError() == WSAEWOULDBLOCK; }
struct Sockets {
  Sockets() {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Sockets() {
    if (ok) WSACleanup();
  }
  bool ok = false;
};
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
bool SetNonBlocking(Socket s) { return fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK) == 0; }
bool Pending() { return errno == EINPROGRESS; }
struct Sockets {
  bool ok = true;
};
#endif

// Whether anything accepts a TCP connection at HOST:PORT (an IPv4 address or "localhost"),
// within two seconds.
Reached TryConnect(const std::string& endpoint) {
  const size_t colon = endpoint.rfind(':');
  std::string host = colon == std::string::npos ? "" : endpoint.substr(0, colon);
  const std::string port = colon == std::string::npos ? endpoint : endpoint.substr(colon + 1);
  if (host.empty() || host == "localhost") host = "127.0.0.1";
  char* end = nullptr;
  const long number = std::strtol(port.c_str(), &end, 10);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  if (port.empty() || *end != '\0' || number <= 0 || number > 65535 ||
      inet_pton(AF_INET, host.c_str(), &where.sin_addr) != 1) {
    return Reached::kNotAnAddress;
  }
  where.sin_port = htons(static_cast<uint16_t>(number));
  const Sockets sockets;
  if (!sockets.ok) return Reached::kNoAnswer;
  const Socket s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == kNoSocket) return Reached::kNoAnswer;
  Reached reached = Reached::kRefused;
  if (SetNonBlocking(s)) {
    if (connect(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
      reached = Reached::kAccepted;
    } else if (Pending()) {
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      timeval wait{kConnectSeconds, 0};
      if (select(static_cast<int>(s) + 1, nullptr, &writable, nullptr, &wait) <= 0) {
        reached = Reached::kNoAnswer;
      } else {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        reached = error == 0 ? Reached::kAccepted : Reached::kRefused;
      }
    }
  }
  CloseSocket(s);
  return reached;
}

// What the endpoint's answer says, for `who` ("the server", "controller 2's server").
std::string EndpointCause(const std::string& who, const std::string& endpoint, int32_t node) {
  switch (TryConnect(endpoint)) {
    case Reached::kAccepted:
      return "node not answering: " + who + " at " + endpoint + " takes connections, but node " +
             std::to_string(node) + " did not answer";
    case Reached::kRefused:
      return "server refused: " + who + " at " + endpoint + " refused the connection";
    case Reached::kNoAnswer:
      return "server not answering: " + who + " at " + endpoint + " took no connection within " +
             std::to_string(kConnectSeconds) + " s";
    case Reached::kNotAnAddress:
      break;
  }
  return "server unknown: " + who + " \"" + endpoint + "\" is not HOST:PORT with an IPv4 host";
}

// What stands at a library path the link tried and did not take.
std::string WhatIsThere(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "no such file";
  return "there, but it does not load or lacks one of its generation's functions";
}

}  // namespace

std::string MissingNetworkLibrary() {
  using commtamrix::RinglinkGeneration;
  // The tool asks for no generation: with both variables set the link takes generation 4.
  const RinglinkGeneration generation = commtamrix::ChooseGenerationFromEnvironment(nullptr);
  if (generation == RinglinkGeneration::kNone) {
    return "no network library: set VRN_ZPK_DIR or VRN_INSTALL_DIR";
  }
  const std::string variable(commtamrix::DirectoryVariable(generation));
  const std::string directory = platform::EnvironmentValue(variable.c_str()).value_or("");
  std::string text = "no network library: " + variable + " is " + directory;
  if (generation == RinglinkGeneration::kV4 &&
      platform::EnvironmentValue("VRN_INSTALL_DIR").value_or("") != "") {
    text += " (VRN_INSTALL_DIR is set too; generation 4 goes first)";
  }
  const std::vector<std::string> paths = commtamrix::LibraryPaths(generation, directory);
  if (!std::filesystem::path(directory).is_absolute()) {
    return text + ", not a full path: no library is looked for relative to the current directory";
  }
  if (paths.empty()) {
    return text + ": its library's path would be " +
           std::to_string(commtamrix::kLibraryPathBuffer) +
           " characters or more, so none was tried";
  }
  text += "; tried ";
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) text += ", then ";
    text += paths[i] + " (" + WhatIsThere(paths[i]) + ")";
  }
  return text;
}

std::string NetworkFailureCause(const ConnectionOptions& options) {
  const int32_t node = options.networkNode.value_or(0);
  int32_t highest = 0;
  if (GetMaxNumRinglinkAxes(&highest) == 1 && highest > 0 && (node < 0 || node > highest)) {
    return "node unknown: this network library numbers its nodes 0-" + std::to_string(highest);
  }
  if (options.server) return EndpointCause("the server", *options.server, node);
  // A local controller is known by its endpoint in XQL_CONTROLLER<n>.
  const int32_t controller = options.controller.value_or(1);
  const std::string variable = "XQL_CONTROLLER" + std::to_string(controller);
  const char* endpoint = std::getenv(variable.c_str());
  if (endpoint == nullptr || *endpoint == '\0') {
    return "controller unknown: controller " + std::to_string(controller) + " has no endpoint (" +
           variable + " is not set)";
  }
  return EndpointCause("controller " + std::to_string(controller) + "'s server", endpoint, node);
}

}  // namespace tamrix_cli
