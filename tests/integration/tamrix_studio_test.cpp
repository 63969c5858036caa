// tamrix studio as a user starts it: the real tool with its simulated drive, serving on a free
// loopback port, talked to over HTTP. Each access rule is checked from the outside, and each call
// of the JSON API with its main path and its errors.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "integration/processes.h"

namespace {

using nlohmann::json;

// One `tamrix --sim studio --listen 127.0.0.1:0` run, with the address it printed.
class StudioProcess {
 public:
  StudioProcess() {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(TAMRIX_CLI_PATH, TAMRIX_CLI_PATH, "--sim", "studio", "--listen", "127.0.0.1:0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The one line the tool prints once it serves.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    printed_ = line;
    std::smatch match;
    if (std::regex_search(line, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))"))) {
      port_ = std::stoi(match[1]);
      token_ = match[2];
    }
  }
  ~StudioProcess() { Stop(); }

  // Ctrl-C; the wait status.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGINT);
    waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  const std::string& Token() const { return token_; }
  const std::string& Printed() const { return printed_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  int port_ = 0;
  std::string token_, printed_;
};

class StudioTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { studio_ = new StudioProcess(); }
  static void TearDownTestSuite() {
    delete studio_;
    studio_ = nullptr;
  }

  void SetUp() override { ASSERT_GT(studio_->Port(), 0) << "printed: " << studio_->Printed(); }

  static httplib::Client Client() {
    httplib::Client client("127.0.0.1", studio_->Port());
    client.set_read_timeout(30, 0);
    return client;
  }
  static httplib::Headers Authorized(httplib::Headers headers = {}) {
    headers.emplace("Authorization", "Bearer " + studio_->Token());
    return headers;
  }
  // A state-changing call as the studio's own page makes it.
  static httplib::Headers FromPage() {
    return Authorized({{"Origin", "http://" + studio_->Host()}});
  }
  static json Body(const httplib::Result& result) { return json::parse(result->body); }

  static StudioProcess* studio_;
};

StudioProcess* StudioTest::studio_ = nullptr;

TEST_F(StudioTest, PrintsOneAddressWithALongRandomToken) {
  EXPECT_GE(studio_->Token().size(), 32u);  // 128 bits as hexadecimal digits at the least
  StudioProcess other;
  ASSERT_GT(other.Port(), 0) << other.Printed();
  EXPECT_NE(other.Token(), studio_->Token());
  EXPECT_NE(other.Port(), studio_->Port());
}

// Each rule of access, from outside: what the request carries and the status it gets.
TEST_F(StudioTest, AccessRules) {
  const std::string host = studio_->Host();
  const std::string page = "http://" + host;
  const std::string localhost = "localhost:" + std::to_string(studio_->Port());
  const std::string kvp = R"({"value": 0.02})";
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no token", "GET", "/api/drive", {}, 401},
      {"a wrong token", "GET", "/api/drive", {{"Authorization", "Bearer 0123"}}, 401},
      {"a wrong token of the right length", "GET", "/api/drive",
       {{"Authorization", "Bearer " + std::string(studio_->Token().size(), '0')}}, 401},
      {"a wrong cookie", "GET", "/api/drive", {{"Cookie", "tamrix_studio=00"}}, 401},
      {"the token in the query", "GET", "/api/drive?token=" + studio_->Token(), {}, 200},
      {"the token as Bearer", "GET", "/api/drive", Authorized(), 200},
      {"the token in the cookie", "GET", "/api/drive",
       {{"Cookie", "x=1; tamrix_studio=" + studio_->Token()}}, 200},
      {"another Host", "GET", "/api/drive", Authorized({{"Host", "attacker.example:" +
                                                         std::to_string(studio_->Port())}}), 403},
      {"another port in Host", "GET", "/api/drive", Authorized({{"Host", "127.0.0.1:1"}}), 403},
      {"localhost as Host", "GET", "/api/drive", Authorized({{"Host", localhost}}), 200},
      {"a PUT without Origin", "PUT", "/api/variables/KVP", Authorized(), 403},
      {"a PUT from another Origin", "PUT", "/api/variables/KVP",
       Authorized({{"Origin", "http://attacker.example"}}), 403},
      {"a PUT from this server's page", "PUT", "/api/variables/KVP", FromPage(), 200},
      {"a POST without Origin", "POST", "/api/drive", Authorized(), 403},
      {"a DELETE without Origin", "DELETE", "/api/drive", Authorized(), 403},
      {"a PUT with Origin but no token", "PUT", "/api/variables/KVP", {{"Origin", page}}, 401},
  };
  httplib::Client client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Request request;
    request.method = c.method;
    request.path = c.path;
    request.headers = c.headers;
    if (request.method != "GET") {
      request.body = kvp;
      request.set_header("Content-Type", "application/json");
    }
    const httplib::Result result = client.send(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    // Every answer, refused or not: a policy without inline scripts and no CORS headers.
    const std::string policy = result->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    for (const auto& [name, value] : result->headers) {
      EXPECT_NE(name.rfind("Access-Control-", 0), 0u) << name;
    }
    if (c.status >= 400) {
      EXPECT_TRUE(Body(result).contains("error")) << result->body;
    }
  }
}

TEST_F(StudioTest, TheTokenInTheAddressBecomesAStrictHttpOnlyCookie) {
  httplib::Client client = Client();
  const httplib::Result exchange = client.Get("/?token=" + studio_->Token());
  ASSERT_TRUE(exchange);
  EXPECT_EQ(exchange->status, 303);
  EXPECT_EQ(exchange->get_header_value("Location"), "/");
  const std::string cookie = exchange->get_header_value("Set-Cookie");
  EXPECT_EQ(cookie.rfind("tamrix_studio=" + studio_->Token() + ";", 0), 0u) << cookie;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  const httplib::Result wrong = client.Get("/?token=" + std::string(64, 'f'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
}

TEST_F(StudioTest, AnOversizedBodyIsRefusedUnread) {
  const std::string big = R"({"value": ")" + std::string(100 * 1024, '1') + "\"}";
  const httplib::Result result =
      Client().Put("/api/variables/KVP", FromPage(), big, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
}

TEST_F(StudioTest, DriveIdentity) {
  const httplib::Result result = Client().Get("/api/drive", Authorized());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body;
  const json drive = Body(result);
  for (const char* field : {"model", "modelText", "logicVersion", "serialNumber", "operatingMode",
                            "operatingModeText", "faultCode", "faultText", "link"}) {
    EXPECT_TRUE(drive.contains(field)) << field << " in " << drive.dump();
  }
  EXPECT_EQ(drive["connection"], "connected");
  EXPECT_FALSE(drive["logicVersion"].get<std::string>().empty());
  EXPECT_EQ(drive["faultCode"], 0);
  EXPECT_TRUE(drive["operatingMode"].is_number_integer()) << drive.dump();
  EXPECT_EQ(drive["faultText"], "No Fault");
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
}

TEST_F(StudioTest, TheCatalogueWithRangesChoicesAndEnabling) {
  const httplib::Result result = Client().Get("/api/variables", Authorized());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200) << result->body.substr(0, 500);
  const json variables = Body(result)["variables"];
  ASSERT_EQ(variables.size(), 159u);
  std::map<std::string, json> byName;
  for (const json& v : variables) byName[v["name"]] = v;
  const json& kvp = byName.at("KVP");
  EXPECT_LT(kvp["min"].get<double>(), kvp["max"].get<double>());
  EXPECT_FALSE(kvp["readOnly"].get<bool>());
  EXPECT_TRUE(kvp["choices"].empty());
  EXPECT_TRUE(byName.at("FaultCode")["readOnly"].get<bool>());
  EXPECT_GT(byName.at("FaultCode")["choices"].size(), 10u);
  // Each entry says whether the drive uses it; a disabled one names its deciding settings.
  int disabled = 0;
  for (const json& v : variables) {
    ASSERT_TRUE(v.contains("enabled") && v.contains("unit") && v.contains("default")) << v.dump();
    if (v["enabled"] == 0) {
      ++disabled;
      EXPECT_FALSE(v["reason"].get<std::string>().empty()) << v.dump();
    }
  }
  EXPECT_GT(disabled, 0);
}

TEST_F(StudioTest, ReadsAndWritesAVariableWithTheToolsChecks) {
  httplib::Client client = Client();
  const httplib::Result written =
      client.Put("/api/variables/kvp", FromPage(), R"({"value": 0.05})", "application/json");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->status, 200) << written->body;
  EXPECT_EQ(Body(written)["name"], "KVP");
  const httplib::Result read = client.Get("/api/variables/KVP", Authorized());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->status, 200) << read->body;
  const double kept = Body(read)["value"];
  EXPECT_NEAR(kept, 0.05, 0.001);
  EXPECT_NEAR(Body(written)["value"].get<double>(), kept, 1e-12);

  // A choice by its text, as `tamrix set` takes it.
  const httplib::Result choice = client.Get("/api/variables/OpMode", Authorized());
  ASSERT_TRUE(choice);
  ASSERT_EQ(choice->status, 200) << choice->body;
  EXPECT_TRUE(Body(choice).contains("text"));

  struct Case {
    const char* what;
    std::string name;
    std::string body;
    int status;
    const char* message;  // a piece of the error
  } cases[] = {
      {"malformed JSON", "KVP", "{\"value\": ", 400, "not valid JSON"},
      {"no value", "KVP", "{\"v\": 1}", 400, "\"value\""},
      {"a value of the wrong kind", "KVP", "{\"value\": true}", 400, "number"},
      {"an unknown variable", "NoSuchVar", "{\"value\": 1}", 404, "NoSuchVar"},
      {"out of range", "KVP", "{\"value\": 1e9}", 400, "nothing was written"},
      {"not one of the choices", "OpMode", "{\"value\": \"Sideways\"}", 400, "not a value"},
      {"a read-only variable", "FaultCode", "{\"value\": 0}", 409, "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result result =
        client.Put("/api/variables/" + c.name, FromPage(), c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << result->body;
    EXPECT_NE(Body(result)["error"].get<std::string>().find(c.message), std::string::npos)
        << result->body;
  }
  // Nothing refused was written.
  const httplib::Result after = client.Get("/api/variables/KVP", Authorized());
  ASSERT_TRUE(after);
  EXPECT_EQ(Body(after)["value"].get<double>(), kept);

  const httplib::Result unknown = client.Get("/api/variables/NoSuchVar", Authorized());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_NE(Body(unknown)["error"].get<std::string>().find("NoSuchVar"), std::string::npos);
}

// A drive that falls silent mid-session gets error replies, not hung requests, and the studio
// answers again once the drive does.
TEST_F(StudioTest, ASilentDriveGivesAnErrorReply) {
  const std::vector<pid_t> simulators = testing_support::SimulatorsOf(studio_->Pid());
  ASSERT_EQ(simulators.size(), 1u);
  ASSERT_EQ(kill(simulators[0], SIGSTOP), 0);
  // Each call: a reply within the client's time-out, and the reply says the drive is silent.
  for (const char* path : {"/api/drive", "/api/variables", "/api/variables/KVP"}) {
    SCOPED_TRACE(path);
    const httplib::Result silent = Client().Get(path, Authorized());
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->status, 503) << silent->body.substr(0, 300);
    EXPECT_EQ(Body(silent)["connection"], "not answering");
  }
  const httplib::Result write =
      Client().Put("/api/variables/KVP", FromPage(), R"({"value": 0.05})", "application/json");
  kill(simulators[0], SIGCONT);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->status, 503) << write->body;
  bool back = false;
  for (int attempt = 0; attempt < 5 && !back; ++attempt) {
    const httplib::Result again = Client().Get("/api/drive", Authorized());
    back = again && again->status == 200;
  }
  EXPECT_TRUE(back);
}

TEST(StudioProcessTest, CtrlCClosesThePortAndStopsTheSimulator) {
  StudioProcess studio;
  ASSERT_GT(studio.Port(), 0) << studio.Printed();
  const pid_t pid = studio.Pid();
  ASSERT_EQ(testing_support::SimulatorsOf(pid).size(), 1u);
  const int status = studio.Stop();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  httplib::Client client("127.0.0.1", studio.Port());
  client.set_connection_timeout(1, 0);
  EXPECT_FALSE(client.Get("/"));
  EXPECT_TRUE(testing_support::SimulatorsOf(pid).empty());
}

TEST(StudioProcessTest, ARemoteAddressNeedsAllowRemote) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    dup2(null, STDOUT_FILENO);
    execl(TAMRIX_CLI_PATH, TAMRIX_CLI_PATH, "--sim", "studio", "--listen", "0.0.0.0:0",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

}  // namespace
