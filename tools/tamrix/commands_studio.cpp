// tamrix studio: the drive served to a browser on this machine, as a JSON API (studio/).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "commands_studio.h"
#include "interrupt_watch.h"
#include "studio/access.h"
#include "studio/drive_thread.h"
#include "studio/studio_server.h"

#include <CLI/CLI.hpp>

namespace tamrix_cli {
namespace {

constexpr int kDefaultPort = 8642;

struct Listen {
  std::string address = "127.0.0.1";
  int port = kDefaultPort;
};

// ADDR:PORT, the port 0-65535 (0: any free port). An IPv6 address goes in brackets.
Listen ParseListen(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    throw UsageError("--listen takes ADDR:PORT, not " + text);
  }
  Listen listen;
  listen.address = text.substr(0, colon);
  if (listen.address.front() == '[' && listen.address.back() == ']') {
    listen.address = listen.address.substr(1, listen.address.size() - 2);
  }
  const std::string port = text.substr(colon + 1);
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) > 65535) {
    throw UsageError("--listen: the port must be 0-65535, not " + port);
  }
  listen.port = std::stoi(port);
  return listen;
}

bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

void Studio(const ConnectionOptions& connection, const std::optional<std::string>& listenText,
            bool allowRemote) {
  const Listen listen = listenText ? ParseListen(*listenText) : Listen{};
  if (!IsLoopback(listen.address)) {
    if (!allowRemote) {
      throw UsageError("--listen " + listen.address +
                       " is reachable from other machines: give --allow-remote as well to mean it");
    }
    std::fprintf(stderr,
                 "tamrix: warning: the studio listens on %s: anyone who can reach this machine "
                 "and has the token can change the drive\n",
                 listen.address.c_str());
  }
  // A browser that goes away mid-answer must not end the tool.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string token = NewAccessToken();
  {
    DriveThread drive(connection);
    InterruptWatch watch;
    StudioServer server(drive, listen.address, listen.port, token);
    server.Start();
    const std::string host = listen.address.find(':') != std::string::npos
                                 ? "[" + listen.address + "]" : listen.address;
    std::printf("tamrix studio: open http://%s:%d/?token=%s (Ctrl-C ends it)\n", host.c_str(),
                server.Port(), token.c_str());
    std::fflush(stdout);
    while (!InterruptWatch::Interrupted()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.Stop();
  }
  // The port is closed and a simulator the session started is stopped: the tool ends as Ctrl-C
  // ends it elsewhere.
  EndByInterrupt(nullptr);
}

}  // namespace

void AddStudioVerb(CLI::App& app, Globals& g) {
  static std::optional<std::string> listen;
  static bool allowRemote = false;
  auto* studio = app.add_subcommand(
      "studio", "Serve the drive to a browser on this machine (a JSON API under /api/)");
  studio->add_option("--listen", listen,
                     "ADDR:PORT to serve on (default 127.0.0.1:8642; port 0: any free port)");
  studio->add_flag("--allow-remote", allowRemote,
                   "Allow a --listen address that other machines can reach");
  studio->callback([&g] { Studio(g.connection, listen, allowRemote); });
}

}  // namespace tamrix_cli
