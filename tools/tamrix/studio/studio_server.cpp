#include "studio_server.h"

#include <httplib.h>
#include <tamrix.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <thread>

#include "access.h"
#include "commands.h"
#include "output.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

// Every answer: no inline scripts or styles, no framing, no sniffing, nothing cached, and the
// token never passed on in a Referer. No CORS headers: other origins get nothing from here.
const httplib::Headers kEveryResponse = {
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; object-src 'none'; "
     "base-uri 'none'; frame-ancestors 'none'; form-action 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"}};

// As the tool's --json output: whole numbers as integers (an operating mode 2, not 2.0).
void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(IntegersAsIntegers(body).dump(), "application/json");
}

void ReplyError(httplib::Response& res, int status, const std::string& message,
                const std::optional<int32_t>& libraryStatus = std::nullopt) {
  json body = {{"error", message}};
  if (libraryStatus) body["status"] = *libraryStatus;
  if (status == 503) body["connection"] = "not answering";
  Reply(res, status, body);
}

// A failed step as an HTTP status: the drive not answering is the server's trouble (503); a
// refusal by the library or the tool's own checks is the request's (`refused`).
void ReplyFailure(httplib::Response& res, const CommandError& error, int refused = 400) {
  const bool link = error.exit == ExitCode::kLink;
  ReplyError(res, link ? 503 : refused, error.Message(), error.status);
}

// Runs `answer` and turns what it throws into an error reply.
template <class Answer>
void Answering(httplib::Response& res, Answer answer) {
  try {
    answer();
  } catch (const CommandError& error) {
    ReplyFailure(res, error);
  } catch (const std::exception& error) {
    ReplyError(res, 503, std::string("the drive thread gave no answer: ") + error.what());
  }
}

// The value of a PUT body as the text `tamrix set` would have been given.
std::string GivenValue(const std::string& body) {
  const json document = json::parse(body, nullptr, false);
  if (document.is_discarded()) throw UsageError("the body is not valid JSON");
  if (!document.is_object() || !document.contains("value")) {
    throw UsageError("the body must be a JSON object with a \"value\"");
  }
  const json& value = document["value"];
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  throw UsageError("\"value\" must be a number or a value's text");
}

}  // namespace

struct StudioServer::Impl {
  Impl(DriveThread& drive, std::vector<std::string> hosts, std::string token)
      : drive(drive), rules(std::move(hosts), std::move(token)) {}

  DriveThread& drive;
  AccessRules rules;
  httplib::Server server;
  int port = 0;
  std::thread thread;

  RequestFacts Facts(const httplib::Request& req) const {
    RequestFacts facts{req.method, req.path, req.get_header_value("Host"), std::nullopt,
                       req.get_header_value("Authorization"), req.get_header_value("Cookie"),
                       std::nullopt};
    if (req.has_header("Origin")) facts.origin = req.get_header_value("Origin");
    if (req.has_param("token")) facts.queryToken = req.get_param_value("token");
    return facts;
  }

  void Routes() {
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      const AccessVerdict verdict = rules.Check(Facts(req));
      if (verdict.status == 0) return httplib::Server::HandlerResponse::Unhandled;
      ReplyError(res, verdict.status, verdict.reason);
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      ReplyError(res, res.status,
                 res.status == 413 ? "the request body is larger than " +
                                         std::to_string(kMaxRequestBody / 1024) + " KiB"
                 : res.status == 404 ? "no such call"
                                     : "the request cannot be answered (" +
                                           std::to_string(res.status) + ")");
    });
    // The address printed carries the token; the page trades it for the cookie and drops it from
    // the address bar.
    server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
      const RequestFacts facts = Facts(req);
      if (rules.CarriesToken(facts)) {
        res.set_header("Set-Cookie", rules.SessionCookie());
        res.set_redirect("/", 303);
        return;
      }
      res.status = facts.queryToken ? 401 : 200;
      res.set_content(facts.queryToken
                          ? "This access token is not valid: open the address that tamrix "
                            "studio printed.\n"
                          : "tamrix studio: the JSON API is under /api/.\n",
                      "text/plain");
    });
    server.Get("/api/drive", [this](const httplib::Request&, httplib::Response& res) {
      Answering(res, [&] {
        json identity = drive.Run([](DriveSession& session) { return DriveIdentity(session); });
        identity["connection"] = "connected";
        Reply(res, 200, identity);
      });
    });
    server.Get("/api/variables", [this](const httplib::Request&, httplib::Response& res) {
      Answering(res, [&] {
        const json described = drive.Run([](DriveSession&) {
          // The catalogue's questions pass over a read that fails (a property unknown, a setting
          // unread), so a silent drive would be asked hundreds of times, each read waiting out
          // its time-out: one read first says whether it answers.
          double logicVersion = 0;
          Check(GetVariableOnline_Tamrix("LogicVer", &logicVersion), "reading LogicVer");
          const std::vector<std::string> names = CatalogueNames();
          const json all = DescribeVariables(names, Place{});
          json list = json::array();
          for (const std::string& name : names) {
            json entry = all[name];
            entry["name"] = name;
            list.push_back(entry);
          }
          return list;
        });
        Reply(res, 200, json{{"variables", described}});
      });
    });
    server.Get(R"(/api/variables/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string given = req.matches[1];
      Answering(res, [&] {
        std::optional<CommandError> unknown;
        const json value = drive.Run([&](DriveSession&) -> json {
          std::string name;
          try {
            name = CanonicalName(given);
          } catch (const CommandError& error) {
            unknown = error;
            return nullptr;
          }
          const ShownValue shown = ReadValue(name, Place{});
          json entry = {{"name", name}, {"value", shown.value}, {"unit", shown.unit}};
          if (shown.text) entry["text"] = *shown.text;
          return entry;
        });
        if (unknown) return ReplyFailure(res, *unknown, 404);
        Reply(res, 200, value);
      });
    });
    server.Put(R"(/api/variables/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string given = req.matches[1];
      Answering(res, [&] {
        const std::string text = GivenValue(req.body);
        // Each refusal with the status that says whose it is: an unknown name 404, a read-only
        // variable 409, a value out of range or not the variable's 400.
        int refused = 400;
        std::optional<CommandError> failure;
        const json written = drive.Run([&](DriveSession&) -> json {
          try {
            refused = 404;
            const std::string name = CanonicalName(given);
            refused = 409;
            Assignment assignment = ReadAssignment(name, text);
            refused = 400;
            CheckRange(assignment);
            WriteValue(assignment.name, assignment.value, Place{});
            json entry = ReadBack(assignment, Place{}).entry;
            entry["name"] = assignment.name;
            return entry;
          } catch (const CommandError& error) {
            failure = error;
            return nullptr;
          }
        });
        if (failure) return ReplyFailure(res, *failure, refused);
        Reply(res, 200, written);
      });
    });
  }
};

StudioServer::StudioServer(DriveThread& drive, const std::string& address, int port,
                           std::string token) {
  // The names a browser may give this server in its Host header: the address it listens on,
  // and localhost, each with the port (known once bound).
  impl_ = std::make_unique<Impl>(drive, std::vector<std::string>{}, "");
  impl_->server.set_default_headers(kEveryResponse);
  impl_->server.set_payload_max_length(kMaxRequestBody);
  const int bound = port == 0 ? impl_->server.bind_to_any_port(address)
                              : (impl_->server.bind_to_port(address, port) ? port : -1);
  if (bound <= 0) {
    throw UsageError("cannot listen on " + address + ":" + std::to_string(port) +
                     " (in use, or not an address of this machine)");
  }
  impl_->port = bound;
  const std::string portText = ":" + std::to_string(bound);
  const std::string named = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  impl_->rules = AccessRules({named + portText, "localhost" + portText}, std::move(token));
  impl_->Routes();
}

StudioServer::~StudioServer() { Stop(); }

int StudioServer::Port() const { return impl_->port; }

void StudioServer::Start() {
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Until the server runs, a stop would not reach it.
  for (int i = 0; i < 200 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void StudioServer::Stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace tamrix_cli
