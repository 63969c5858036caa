// The tamrix tool end to end: each verb against the simulated drive it starts, as text and as
// JSON, and the messages and exit status of commands that cannot succeed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "integration/processes.h"
#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/other_user.h"
#include "support/sim_process.h"
#include "tamrix/catalogue/variable_definition.h"

namespace {

using testing_support::Outcome;

// The tool run by the shell with `arguments` (and after `environment`, e.g. "env A=1 ").
Outcome Tamrix(const std::string& arguments, const std::string& environment = "") {
  return testing_support::RunProgram(environment + TAMRIX_CLI_PATH + " " + arguments + " 2>&1");
}

// The tool with neither TAMRIX_PORT nor a configuration file to choose a drive from.
std::string NoDefaultDrive() { return "env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent "; }

// The tool against the simulated drive it starts for the command.
Outcome Sim(const std::string& arguments) { return Tamrix("--sim " + arguments); }
// The same with --json: its standard output alone, the one JSON document.
Outcome SimJson(const std::string& arguments) {
  return testing_support::RunProgram(std::string(TAMRIX_CLI_PATH) + " --sim --json " + arguments +
                                     " 2>/dev/null");
}

using SteadyClock = std::chrono::steady_clock;

// The tool started directly, without a shell, with the signals a terminal leaves it and its
// output thrown away; its process id.
pid_t StartTamrix(std::vector<std::string> arguments) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) signal(number, SIG_DFL);
  if (FILE* sink = std::fopen("/dev/null", "w")) dup2(fileno(sink), STDOUT_FILENO);
  testing_support::ExecProgram(TAMRIX_CLI_PATH, std::move(arguments));
}

// The m7q-sim that `tool` started, once it has started it (within five seconds), else -1.
pid_t SimulatorOf(pid_t tool) {
  const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
  while (SteadyClock::now() < deadline) {
    const std::vector<pid_t> found = testing_support::SimulatorsOf(tool);
    if (!found.empty()) return found.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Whether the process has ended within five seconds. This test process is the subreaper of what
// its children leave behind, so an orphaned simulator is reaped here once it ends.
bool EndsSoon(pid_t pid) {
  const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
  while (SteadyClock::now() < deadline) {
    (void)waitpid(pid, nullptr, WNOHANG);
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(TamrixCli, TheSimulatorEndsWithTheToolHoweverTheToolEnds) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(number));
    const pid_t tool = StartTamrix({"--sim", "monitor", "Velocity", "--samples", "100000"});
    const pid_t simulator = SimulatorOf(tool);
    EXPECT_GT(simulator, 0) << "the tool started no m7q-sim";
    ASSERT_EQ(kill(tool, number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number)
        << "the tool ends by the signal, as without a handler; status " << status;
    if (simulator <= 0) continue;
    EXPECT_TRUE(EndsSoon(simulator)) << "m7q-sim " << simulator << " outlived the tool";
    if (kill(simulator, SIGKILL) == 0) waitpid(simulator, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(TamrixCli, InfoIdentifiesTheSimulatedDrive) {
  const Outcome text = Sim("info");
  ASSERT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("M7Q-B"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("4.2A"), std::string::npos);
  EXPECT_NE(text.out.find("M7QB-000123"), std::string::npos);

  const Outcome json = SimJson("info");
  ASSERT_EQ(json.status, 0) << json.out;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["model"], 31);
  EXPECT_EQ(document["logicVersion"], "4.2A");
  EXPECT_EQ(document["faultCode"], 0);
}

// -v traces every frame on standard error; `info` identifies the drive once, when the session
// opens, and reads only what it adds: a second identification costs 35 more frames (121 in all).
TEST(TamrixCli, TraceShowsEveryFrameAndInfoIdentifiesTheDriveOnce) {
  const Outcome traced = testing_support::RunProgram(std::string(TAMRIX_CLI_PATH) +
                                                     " --sim info -v 2>&1 >/dev/null");
  ASSERT_EQ(traced.status, 0) << traced.out;
  std::istringstream lines(traced.out);
  size_t sent = 0, read = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("simulated drive") != std::string::npos) continue;
    unsigned seconds = 0, milliseconds = 0, first = 0;
    char direction = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%u.%u %c %x", &seconds, &milliseconds, &direction, &first),
              4)
        << line;
    sent += direction == '>';
    read += direction == '<';
  }
  EXPECT_GT(sent, 0u);
  EXPECT_LE(sent, 86u) << "frames sent for info";
  EXPECT_LE(read, sent) << "no more replies than frames";
  EXPECT_EQ(Sim("info").out.find(" > "), std::string::npos) << "no trace without -v";
}

TEST(TamrixCli, GetAndSetInUnitsAndTexts) {
  const Outcome get = SimJson("get kvp OpMode");
  ASSERT_EQ(get.status, 0) << get.out;
  const auto values = nlohmann::json::parse(get.out);
  EXPECT_DOUBLE_EQ(values["KVP"]["value"].get<double>(), 0.032);
  EXPECT_EQ(values["OpMode"]["text"], "SetupS2-1");

  const Outcome set = SimJson("set KVP=0.0515 OpMode=velocity DPoles=6");
  ASSERT_EQ(set.status, 0) << set.out;
  const auto now = nlohmann::json::parse(set.out);
  EXPECT_DOUBLE_EQ(now["KVP"]["value"].get<double>(), 0.052) << "the nearest value the drive holds";
  EXPECT_EQ(now["KVP"]["rounded"], true);
  EXPECT_DOUBLE_EQ(now["KVP"]["requested"].get<double>(), 0.0515);
  EXPECT_EQ(now["OpMode"]["value"], 1);
  EXPECT_EQ(now["OpMode"]["rounded"], false);
  EXPECT_EQ(now["DPoles"]["text"], "6") << "a choice's text before its value";

  const Outcome rounded = Sim("set KVP=0.0515");
  EXPECT_NE(rounded.out.find("0.052 Arms/rad/sec  rounded from 0.0515"), std::string::npos)
      << rounded.out;

  const Outcome offline = Sim("get --offline --node 3 DPoles");
  ASSERT_EQ(offline.status, 0) << offline.out;
  EXPECT_NE(offline.out.find("DPoles"), std::string::npos);
}

// The current limits are a four-step enumeration on logic before 3 and a percentage from it on:
// their texts ("0", "33", "67", "100") are choices only on old logic, and on newer logic a number
// is a percentage however it reads as a text.
TEST(TamrixCli, CurrentLimitsAreChoicesOnlyOnOldLogic) {
  struct {
    const char* logic;
    const char* assignment;
    int status;
    double stored;        // what get then reads; unused when the set is refused
    const char* shown;    // the text it shows, or "" for a number in its unit
  } const cases[] = {
      {"4", "ILmtPlus=80", 0, 80, ""},
      {"4", "ILmtPlus=3", 0, 3, ""},     // 3 %, not the text of step 3
      {"4", "ILmtPlus=100", 0, 100, ""},
      {"2", "ILmtPlus=67", 0, 2, "67"},  // the step whose text is 67
      {"2", "ILmtPlus=80", 2, 0, ""},    // no step reads 80
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("logic ") + c.logic + ": set " + c.assignment);
    testing_support::SimProcess sim({"--logic-version", c.logic});
    ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
    const std::string drive = "--device " + sim.DevicePath() + " --json ";
    const Outcome set = Tamrix(drive + "set " + c.assignment);
    EXPECT_EQ(set.status, c.status) << set.out;
    if (c.status != 0) continue;
    const Outcome get = testing_support::RunProgram(std::string(TAMRIX_CLI_PATH) + " " + drive +
                                                    "get ILmtPlus 2>/dev/null");
    ASSERT_EQ(get.status, 0) << get.out;
    const auto value = nlohmann::json::parse(get.out)["ILmtPlus"];
    EXPECT_DOUBLE_EQ(value["value"].get<double>(), c.stored);
    if (*c.shown) {
      EXPECT_EQ(value["text"], c.shown);
    } else {
      EXPECT_FALSE(value.contains("text")) << value.dump();
      EXPECT_EQ(value["unit"], "%");
    }
  }
}

// `set` checks every assignment before it writes any: a bad one anywhere leaves the drive as it
// was. The drive keeps its EEPROM in a file, so what was written survives into the next command.
TEST(TamrixCli, SetChecksEveryAssignmentBeforeWritingAny) {
  const testing_support::ScratchDirectory files;
  const std::string eeprom = "--sim-eeprom " + (files.Path() / "drive.eeprom").string() + " ";
  struct {
    const char* assignments;
    int exit;
    const char* message;
  } const cases[] = {
      {"KVP=0.05 KVQ=1", 2, "unknown variable \"KVQ\" (did you mean KVI or KVP?)"},
      {"KVP=0.05 Velocity=5", 2, "Velocity is read-only: nothing was written"},
      {"KVP=0.05 OpMode=sideways", 2, "\"sideways\" is not a value of OpMode (choices: "
                                      "Torque/Current, Velocity, SetupS2-1, Position;"},
      {"KVP=0.05 DPoles=99", 2, "\"99\" is not a value of DPoles"},
      {"KVP=0.05 KVP=500", 4, "checking KVP=500: Data is out of range (0.002 to 126.278 "
                              "Arms/rad/sec); nothing was written"},
      {"KVP=0.05 KVI", 2, "expected VAR=VALUE, not KVI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignments);
    // Written into NV so that a write that should not have happened would show next time.
    const Outcome run = Tamrix(eeprom + "set " + c.assignments);
    EXPECT_EQ(run.status, c.exit) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  // A drive that stops answering between two writes: the first is written, the second not.
  testing_support::SimProcess sim({"--fault", "silence@65"});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const Outcome cut = Tamrix("--device " + sim.DevicePath() + " set KVP=0.05 KVI=20");
  EXPECT_EQ(cut.status, 3) << cut.out;
  EXPECT_NE(cut.out.find("writing KVI: No Response from drive; written: KVP; not written: KVI"),
            std::string::npos)
      << cut.out;
}

TEST(TamrixCli, DescribeTellsRangeChoicesFlagsAndWhyAVariableIsUnused) {
  const Outcome json = SimJson("describe kvp OpMode Velocity");
  ASSERT_EQ(json.status, 0) << json.out;
  const auto described = nlohmann::json::parse(json.out);
  const auto& kvp = described["KVP"];
  EXPECT_EQ(kvp["unit"], "Arms/rad/sec");
  EXPECT_DOUBLE_EQ(kvp["min"].get<double>(), 0.002);
  EXPECT_DOUBLE_EQ(kvp["max"].get<double>(), 126.278);
  EXPECT_DOUBLE_EQ(kvp["default"].get<double>(), 0.032);
  EXPECT_EQ(kvp["readOnly"], false);
  EXPECT_EQ(kvp["userNV"], true);
  EXPECT_EQ(kvp["live"], false);
  // The simulated drive powers up with its mode set by switch S2-1 and QRV parameters selected,
  // where the drive's own velocity loop gain is not used.
  EXPECT_EQ(kvp["enabled"], 0);
  EXPECT_EQ(kvp["settings"]["OpMode"], 2);
  EXPECT_NE(kvp["reason"].get<std::string>().find("OpMode = SetupS2-1"), std::string::npos);
  const auto& choices = described["OpMode"]["choices"];
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_EQ(choices[1], (nlohmann::json{{"index", 1}, {"value", 1}, {"text", "Velocity"}}));
  EXPECT_EQ(described["OpMode"]["enabled"], 1);
  EXPECT_EQ(described["Velocity"]["readOnly"], true);
  EXPECT_EQ(described["Velocity"]["live"], true);

  const Outcome text = Sim("describe KVP OpMode");
  ASSERT_EQ(text.status, 0) << text.out;
  for (const char* line : {"  range    0.002 to 126.278", "  flags    read-write, user set, user NV",
                           "  enabled  no: not used with OpMode = SetupS2-1",
                           "  choices  0: 0 Torque/Current"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  }
  const Outcome unknown = Sim("describe KVPP");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("did you mean"), std::string::npos) << unknown.out;

  const Outcome list = SimJson("list --long");
  ASSERT_EQ(list.status, 0);
  const auto listed = nlohmann::json::parse(list.out);
  for (const auto& variable : listed["variables"]) {
    if (variable["name"] != "KVP") continue;
    EXPECT_DOUBLE_EQ(variable["max"].get<double>(), 126.278);
  }
  EXPECT_NE(Sim("list --long").out.find("min"), std::string::npos);
}

// `ports` talks to no drive; it shows the COM number the environment maps to a device.
TEST(TamrixCli, PortsListsSerialDevicesWithTheirComNumbers) {
  const Outcome plain = Tamrix("--json ports", NoDefaultDrive());
  ASSERT_EQ(plain.status, 0) << plain.out;
  ASSERT_TRUE(nlohmann::json::parse(plain.out)["ports"].is_array());
  if (access("/dev/ttyS0", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/ttyS0 to map";
  const Outcome mapped = Tamrix("--json ports", "env TAMRIX_COM7=/dev/ttyS0 ");
  ASSERT_EQ(mapped.status, 0) << mapped.out;
  bool found = false;
  const auto ports = nlohmann::json::parse(mapped.out);
  for (const auto& port : ports["ports"]) {
    if (port["device"] != "/dev/ttyS0" || !port["opens"].get<bool>()) continue;
    found = true;
    EXPECT_EQ(port["com"], 7);
    EXPECT_EQ(port["mappedBy"], "TAMRIX_COM7");
  }
  if (!found) GTEST_SKIP() << "/dev/ttyS0 is no serial line here";
}

TEST(TamrixCli, ListFaultsMonitorAndRawBytes) {
  const Outcome list = SimJson("list");
  ASSERT_EQ(list.status, 0);
  EXPECT_EQ(nlohmann::json::parse(list.out)["variables"].size(), tamrix::kVariableCount);
  const Outcome faults = SimJson("faults");
  ASSERT_EQ(faults.status, 0);
  const auto history = nlohmann::json::parse(faults.out)["faults"];
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history[0]["fault"], 3);
  const Outcome monitor = SimJson("monitor Velocity --samples 5 --count 2");
  ASSERT_EQ(monitor.status, 0) << monitor.out;
  std::istringstream rounds(monitor.out);
  std::string round;
  size_t count = 0;
  while (std::getline(rounds, round)) {
    EXPECT_TRUE(nlohmann::json::parse(round)["Velocity"].contains("spread")) << round;
    ++count;
  }
  EXPECT_EQ(count, 2u) << monitor.out;
  const Outcome fpga = SimJson("raw fpga 9 0x5A");
  ASSERT_EQ(fpga.status, 0) << fpga.out;
  EXPECT_EQ(nlohmann::json::parse(fpga.out)["value"], 0x5A);
  const Outcome eeprom = SimJson("raw eeprom 3");
  ASSERT_EQ(eeprom.status, 0);
  EXPECT_EQ(nlohmann::json::parse(eeprom.out)["register"], 4);
}

TEST(TamrixCli, FaultsFailWhenTheDriveStopsAnsweringPartWay) {
  // Exchanges of a fresh simulated drive: the session opens in about 40, then each history
  // position takes about 7; 95-98 are the frames of entry 1, index 0, which holds fault 12.
  struct {
    const char* fault;
    const char* what;
  } const cases[] = {
      {"silence@60", "falls silent for good within the first entry"},
      {"silence@95x4", "misses the frames of one position, then answers again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + ": the drive " + c.what);
    testing_support::SimProcess sim({"--fault", c.fault});
    ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
    const Outcome run = Tamrix("--device " + sim.DevicePath() + " --json faults");
    EXPECT_NE(run.status, 0) << "a history with holes is not a history without faults";
    EXPECT_NE(run.out.find("the fault history (entry "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("No Response from drive"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"faults\""), std::string::npos) << "no table printed: " << run.out;
  }
}

TEST(TamrixCli, ParametersGoToAFileAndThroughNonVolatileMemory) {
  char pattern[] = "/tmp/tamrix-cli-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string eeprom = "--sim-eeprom " + dir + "/drive.eeprom ";
  const std::string file = dir + "/user.txt";
  ASSERT_EQ(Sim(eeprom + "params save " + file).status, 0);
  FILE* saved = fopen(file.c_str(), "rb");
  ASSERT_NE(saved, nullptr);
  char header[32] = {};
  ASSERT_NE(fgets(header, sizeof header, saved), nullptr);
  fclose(saved);
  EXPECT_STREQ(header, "Drive--M7Q_Base_Unit \r\n");
  // Edited as a user would: the velocity loop gain doubled.
  ASSERT_EQ(std::system(("sed -i 's/^KVP  *= 0.032000/KVP              = 0.064000/' " + file).c_str()),
            0);
  // Into non-volatile memory: the next command's drive powers up with it.
  const Outcome load = Sim(eeprom + "params load --nv --yes " + file);
  ASSERT_EQ(load.status, 0) << load.out;
  const Outcome after = SimJson(eeprom + "get KVP");
  ASSERT_EQ(after.status, 0) << after.out;
  EXPECT_DOUBLE_EQ(nlohmann::json::parse(after.out)["KVP"]["value"].get<double>(), 0.064);
  const Outcome defaults = Sim(eeprom + "defaults --yes");
  EXPECT_EQ(defaults.status, 0) << defaults.out;
  std::system(("rm -rf " + dir).c_str());
}

TEST(TamrixCli, MotorDatabaseShownSavedAndChecked) {
  const Outcome show = SimJson("motor show");
  ASSERT_EQ(show.status, 0) << show.out;
  const auto fields = nlohmann::json::parse(show.out);
  EXPECT_EQ(fields.size(), 20u);
  EXPECT_FALSE(fields["MNum"]["value"].get<std::string>().empty());
  const std::string file = "/tmp/tamrix-cli-motor.mdb";
  ASSERT_EQ(Sim("motor save " + file).status, 0);
  EXPECT_EQ(Sim("motor check " + file).status, 0);
  EXPECT_NE(Sim("motor check /etc/hostname").status, 0) << "not 384 bytes";
  std::remove(file.c_str());
}

// `motor save` replaces its file as a whole, as the parameter writer does: it does not wait on a
// FIFO in the file's place, a dangling link gets the file it names, and another user's link in a
// shared sticky directory is not followed (that case as root, with nobody).
TEST(TamrixCli, MotorSaveReplacesItsFileAsAWhole) {
  const testing_support::ScratchDirectory files;
  const std::string dir = files.Path().string();
  ASSERT_EQ(mkfifo((dir + "/fifo.mdb").c_str(), 0600), 0);
  const Outcome fifo =
      testing_support::RunProgram("timeout 20 " + std::string(TAMRIX_CLI_PATH) + " --sim motor save " +
                                  dir + "/fifo.mdb 2>&1");
  EXPECT_EQ(fifo.status, 4) << "exit 124: still waiting after 20 s\n" << fifo.out;
  EXPECT_NE(fifo.out.find("cannot write"), std::string::npos) << fifo.out;

  ASSERT_EQ(symlink("saved.mdb", (dir + "/link.mdb").c_str()), 0);
  const Outcome dangling = Sim("motor save " + dir + "/link.mdb");
  EXPECT_EQ(dangling.status, 0) << dangling.out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.mdb"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/saved.mdb"), 384u);

  const std::optional<testing_support::OtherUser> nobody = testing_support::Nobody();
  if (!nobody) GTEST_SKIP() << "needs root and the user nobody, to own another user's link";
  const std::string shared = dir + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string victim = files.Write("victim.txt", "precious");
  ASSERT_EQ(symlink(victim.c_str(), (shared + "/motor.mdb").c_str()), 0);
  ASSERT_EQ(lchown((shared + "/motor.mdb").c_str(), nobody->uid, nobody->gid), 0);
  const Outcome planted = Sim("motor save " + shared + "/motor.mdb");
  EXPECT_EQ(planted.status, 4) << planted.out;
  EXPECT_EQ(std::filesystem::file_size(victim), 8u) << "the victim is as it was";
}

TEST(TamrixCli, UpdateProgramsTheDrivesLogicThenVerifiesIt) {
  testing_support::ScratchDirectory files;
  const std::string isc = files.Write(
      "logic.isc", testing_support::IscFile(testing_support::PatternImage(
                       testing_support::kIscImage, 5)).Text());
  // One simulated drive for both commands, so that the second finds what the first programmed.
  testing_support::SimProcess sim({});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string device = "--device " + sim.DevicePath() + " ";
  // Its progress goes to standard error, its one JSON document to standard output.
  const Outcome json = testing_support::RunProgram(std::string(TAMRIX_CLI_PATH) + " " + device +
                                                   "--json update --yes " + isc + " 2>/dev/null");
  ASSERT_EQ(json.status, 0) << json.out;
  const auto document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["steps"], 542) << "every block and the final wait reported";
  EXPECT_EQ(document["verified"], false);
  const Outcome verify = Tamrix(device + "update --verify " + isc);
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_NE(verify.out.find("verified the drive's logic"), std::string::npos) << verify.out;
  // The drive answers frames at 19200 baud again afterwards.
  EXPECT_EQ(Tamrix(device + "--json get KVP").status, 0);
  // A new simulated drive has empty logic memory: nothing to match.
  const Outcome fresh = Sim("update --verify " + isc);
  EXPECT_NE(fresh.status, 0);
  EXPECT_NE(fresh.out.find("verifying the drive's logic"), std::string::npos) << fresh.out;
}

// The slow operations report their progress on standard error: lines in a log, nothing with
// --quiet; the result on standard output stays as it was.
TEST(TamrixCli, SlowOperationsShowProgressUnlessQuiet) {
  const testing_support::ScratchDirectory files;
  const std::string dir = files.Path().string();
  const std::string isc = files.Write(
      "logic.isc", testing_support::IscFile(testing_support::PatternImage(
                       testing_support::kIscImage, 7)).Text());
  const std::string eeprom = "--sim --sim-eeprom " + dir + "/drive.eeprom ";
  ASSERT_EQ(Tamrix(eeprom + "-q params save " + dir + "/user.txt").status, 0);
  struct {
    std::string arguments;
    const char* task;
    bool counted;  // the library tells how far it is: lines at tenths
    bool quietToo;  // also run with --quiet (the motor database takes 10 s; once is enough)
    size_t seconds;  // at least this many lines saying, a second apart, that it is still at work
  } const cases[] = {
      {"params load --nv --yes " + dir + "/user.txt",
       "writing the user set to the drive's non-volatile memory", false, true, 1},
      {"params save --nv " + dir + "/nv.txt",
       "reading the user set from the drive's non-volatile memory", false, true, 1},
      {"defaults --yes", "loading the user defaults", false, true, 1},
      {"update --yes " + isc, "programming the drive's logic", true, true, 0},
      {"motor save " + dir + "/motor.mdb", "reading the motor database", false, false, 3},
      {"motor write --yes " + dir + "/motor.mdb", "writing the motor database", false, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string task = std::string("tamrix: ") + c.task;
    const Outcome lines = Tamrix(eeprom + c.arguments);
    ASSERT_EQ(lines.status, 0) << lines.out;
    EXPECT_NE(lines.out.find(task + " ...\n"), std::string::npos) << lines.out;
    const size_t done = lines.out.find(task + ": done after ");
    EXPECT_NE(done, std::string::npos) << lines.out;
    EXPECT_EQ(lines.out.find('\r'), std::string::npos) << "no bar drawn in a log";
    size_t seconds = 0;
    for (size_t at = lines.out.find(task + ": "); at < done; at = lines.out.find(task + ": ", at + 1)) {
      ++seconds;
    }
    EXPECT_GE(seconds, c.seconds) << lines.out;
    if (c.counted) {
      for (const char* tenth : {": 10%, ", ": 50%, ", ": 90%, "}) {
        EXPECT_NE(lines.out.find(task + tenth), std::string::npos) << tenth << "\n" << lines.out;
      }
    }
    if (!c.quietToo) continue;
    const Outcome quiet = Tamrix(eeprom + "--quiet " + c.arguments);
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find(c.task), std::string::npos) << quiet.out;
  }
  // A step that fails ends its progress saying so, before the error.
  const Outcome fresh = Sim("update --verify " + isc);
  EXPECT_NE(fresh.status, 0);
  const size_t stopped = fresh.out.find("tamrix: verifying the drive's logic: stopped after ");
  EXPECT_NE(stopped, std::string::npos) << fresh.out;
  EXPECT_LT(stopped, fresh.out.find("tamrix: verifying the drive's logic: ", stopped + 1))
      << fresh.out;
}

// A logic file that is one line without an end, a terabyte of zeros that takes no room on the
// disk, is refused at its first line rather than read through.
TEST(TamrixCli, UpdateRefusesALineWithoutAnEndPromptly) {
  const testing_support::ScratchDirectory files;
  for (const char* name : {"zeros.isc", "zeros.i00"}) {
    SCOPED_TRACE(name);
    const std::string path = files.Zeros(name, uintmax_t{1} << 40);
    const Outcome run = testing_support::RunProgram("timeout 60 " + std::string(TAMRIX_CLI_PATH) +
                                                    " --sim update --yes " + path + " 2>&1");
    EXPECT_EQ(run.status, 4) << "exit 124: still reading after a minute\n" << run.out;
    EXPECT_NE(run.out.find("Wrong file format"), std::string::npos) << run.out;
  }
}

// Files the tool reads are taken only when they are regular files: a FIFO without a writer, or a
// logic file that is a link to an endless device, is refused at once.
TEST(TamrixCli, InputsThatAreNotRegularFilesAreRefusedPromptly) {
  const testing_support::ScratchDirectory files;
  const std::string dir = files.Path().string();
  ASSERT_EQ(mkfifo((dir + "/fifo.isc").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.isc").c_str()), 0);
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"motor check " + dir + "/fifo.isc", "cannot open"},
      {"motor write " + dir + "/fifo.isc", "cannot open"},
      {"update --yes " + dir + "/fifo.isc", "Can't open file"},
      {"update --yes " + dir + "/zero.isc", "Can't open file"},
      {"params load " + dir + "/fifo.isc", "Can't open file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = testing_support::RunProgram("timeout 20 " + std::string(TAMRIX_CLI_PATH) +
                                                    " --sim " + c.arguments + " 2>&1");
    EXPECT_EQ(run.status, 4) << "exit 124: still waiting after 20 s\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// The m7q-sim processes whose parent is `parent`, ended or not (a zombie counts).

// This test process becomes the subreaper of the tools it runs: a simulator a tool did not stop
// and reap itself is handed to this process, alive or as a zombie, until it is reaped here.
// Leftovers() names those and reaps them, so that each case starts clean.
class LeftoverSimulators {
 public:
  LeftoverSimulators() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~LeftoverSimulators() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  size_t Leftovers() const {
    const std::vector<pid_t> left = testing_support::SimulatorsOf(getpid());
    for (const pid_t pid : left) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return left.size();
  }
};

// Without a drive on the command line the tool takes TAMRIX_PORT, then the configuration file,
// and says where the choice came from; a file it cannot read is a usage error, not a guess.
TEST(TamrixCli, TheDriveComesFromTheEnvironmentOrTheConfigurationFile) {
  testing_support::SimProcess sim({});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const testing_support::ScratchDirectory files;
  const auto config = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories(files.Path() / name / "tamrix");
    files.Write(name + "/tamrix/config.toml", text);
    return "XDG_CONFIG_HOME=" + (files.Path() / name).string() + " ";
  };
  const std::string device = config("device", "port = \"" + sim.DevicePath() + "\"\n");
  const std::string fromFile = "(from " + (files.Path() / "device/tamrix/config.toml").string();
  struct {
    std::string environment;
    int exit;
    std::string message;
  } const cases[] = {
      {"TAMRIX_PORT=" + sim.DevicePath() + " XDG_CONFIG_HOME=/nonexistent ", 0,
       sim.DevicePath() + " (from TAMRIX_PORT)"},
      {"-u TAMRIX_PORT " + device, 0, fromFile},
      {"TAMRIX_PORT=/dev/no-such-adapter " + device, 3, "no such device"},
      {"-u TAMRIX_PORT " + config("typo", "prot = 3\n"), 2, "\"prot\" is not a setting"},
      {"-u TAMRIX_PORT " + config("broken", "port = [\n"), 2, "cannot read"},
      {"-u TAMRIX_PORT " + config("slow", "port = 3\nbaud = 9600\n"), 2, "19200 or 115200"},
      {"-u TAMRIX_PORT " + config("empty", "# no port yet\n"), 2, "names no port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    const Outcome run = Tamrix("info", "env " + c.environment);
    EXPECT_EQ(run.status, c.exit) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  // The command line wins over both, and a simulated drive is named once, on standard error.
  const Outcome simulated = Tamrix("--sim get KVP", "env TAMRIX_PORT=/dev/no-such-adapter ");
  ASSERT_EQ(simulated.status, 0) << simulated.out;
  const size_t first = simulated.out.find("simulated drive");
  EXPECT_NE(first, std::string::npos) << simulated.out;
  EXPECT_EQ(simulated.out.find("simulated drive", first + 1), std::string::npos) << simulated.out;
  EXPECT_EQ(SimJson("get KVP").out.find("simulated"), std::string::npos) << "not on stdout";
}

// A drive on the network that cannot be reached: the stand-in network library in place of the
// maker's, m7q-sim serving node 3. The library's message stays as it is; the tool names the cause.
TEST(TamrixCli, NetworkFailuresNameTheirCause) {
  const testing_support::ScratchDirectory files;
  std::filesystem::create_directories(files.Path() / "zpk/Win32");
  std::filesystem::create_symlink(XQLVC100_PATH, files.Path() / "zpk/Win32/xqlvc100.so");
  const std::string library = "VRN_ZPK_DIR=" + (files.Path() / "zpk").string() + " ";
  testing_support::SimProcess sim({"--ringlink", "0", "--node", "3"});
  const std::string& first = sim.DevicePath();
  ASSERT_EQ(first.rfind("ringlink ", 0), 0u) << first;
  const std::string server = first.substr(9);
  struct {
    std::string environment;
    std::string arguments;
    int exit;
    std::string message;
  } const cases[] = {
      {library, "--network 3 --server " + server, 0, "KVP"},
      {library, "--network 4 --server " + server, 3,
       "reading the drive's model: System Error (node not answering: the server at " + server +
           " takes connections, but node 4 did not answer)"},
      {library, "--network 70 --server " + server, 3,
       "System Error (node unknown: this network library numbers its nodes 0-64)"},
      {library, "--network 3 --server 127.0.0.1:1", 3,
       "System Error (server refused: the server at 127.0.0.1:1 refused the connection)"},
      {library, "--network 3 --server drive-host:5000", 3,
       "(server unknown: the server \"drive-host:5000\" is not HOST:PORT with an IPv4 host)"},
      {"-u XQL_CONTROLLER2 " + library, "--network 3 --controller 2", 3,
       "System Error (controller unknown: controller 2 has no endpoint (XQL_CONTROLLER2 is not set))"},
      {library + "XQL_CONTROLLER2=" + server + " ", "--network 3 --controller 2", 0, "KVP"},
      {library + "XQL_CONTROLLER2=" + server + " ", "--network 5 --controller 2", 3,
       "(node not answering: controller 2's server at " + server +
           " takes connections, but node 5 did not answer)"},
      {library + "XQL_CONTROLLER2=127.0.0.1:1 ", "--network 3 --controller 2", 3,
       "(server refused: controller 2's server at 127.0.0.1:1 refused the connection)"},
      {"-u VRN_ZPK_DIR -u VRN_INSTALL_DIR ", "--network 3", 3,
       "opening the network link: no network library: set VRN_ZPK_DIR or VRN_INSTALL_DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + c.arguments);
    const Outcome run = Tamrix(c.arguments + " get KVP", "env " + c.environment);
    EXPECT_EQ(run.status, c.exit) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

TEST(TamrixCli, FailuresSayWhyWithTheirExitStatusAndLeaveNoSimulator) {
  enum Exit { kUsage = 2, kLink = 3, kRefused = 4 };
  struct {
    const char* arguments;
    const char* message;
    int exit;
  } const cases[] = {
      {"--sim get NoSuchVariable", "unknown variable \"NoSuchVariable\"", kUsage},
      {"--sim get KVQ", "(did you mean KVI or KVP?)", kUsage},
      {"--sim set OpMode=sideways", "is not a value of OpMode", kUsage},
      {"--sim set KVP", "expected VAR=VALUE", kUsage},
      {"--sim --baud 9600 get KVP", "19200 or 115200 baud", kUsage},
      {"get KVP --baud 9600 --sim", "19200 or 115200 baud", kUsage},
      {"--sim raw fpga 200", "ADDRESS: Value 200 not in range 0 to 127", kUsage},
      {"--sim raw fpga -1", "not in range 0 to 127", kUsage},
      {"--sim raw fpga 9 256", "not in range 0 to 255", kUsage},
      {"--sim raw eeprom 256", "WORD: Value 256 not in range 0 to 255", kUsage},
      {"--sim update logic.txt", "an .isc or an .i00 file", kUsage},
      {"frobnicate", "\"frobnicate\" is not a verb of tamrix;", kUsage},
      {"--sim infp", "(did you mean info?)", kUsage},
      {"--sim params sav x", "is not a verb of tamrix params (did you mean save?)", kUsage},
      {"info", "no drive chosen: choose a drive with --port N", kUsage},
      {"--port 3 info --sim", "each name a drive: give one", kUsage},
      {"--device /dev/no-such-adapter info", "no such device", kLink},
      {"--port 33 info", "No such communication port", kLink},
      {"--network 3 info", "no network library", kLink},
      {"--sim update --yes /tmp/no-such-logic.isc", "Can't open file", kRefused},
      {"--sim update /tmp/no-such-logic.isc", "replace the drive's logic with /tmp/no-such-logic.isc: "
                                              "give --yes to go ahead (nothing was done)", kUsage},
      {"--sim params load --nv user.txt", "replace the user set in the drive's non-volatile memory: "
                                          "give --yes", kUsage},
      {"--sim defaults --mfg", "put the factory defaults over the manufacturer set", kUsage},
      {"--sim defaults", "put the factory defaults over the user set in the drive's NV: give --yes",
       kUsage},
  };
  const LeftoverSimulators simulators;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Tamrix(std::string(c.arguments), NoDefaultDrive());
    EXPECT_EQ(run.status, c.exit) << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_EQ(simulators.Leftovers(), 0u) << "a simulator outlived the tool";

    // With --json the same failure is one JSON object on standard output.
    const Outcome json = testing_support::RunProgram(
        NoDefaultDrive() + TAMRIX_CLI_PATH + " --json " + c.arguments + " 2>/dev/null");
    EXPECT_EQ(json.status, c.exit);
    const auto document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(document.is_object()) << json.out;
    const auto& error = document["error"];
    const std::string said = error["stage"].get<std::string>().empty()
                                 ? error["text"].get<std::string>()
                                 : error["stage"].get<std::string>() + ": " +
                                       error["text"].get<std::string>();
    EXPECT_NE(said.find(c.message), std::string::npos) << json.out;
    EXPECT_EQ(error["status"].is_number(), c.exit != kUsage) << json.out;
    EXPECT_EQ(simulators.Leftovers(), 0u) << "a simulator outlived the tool";
  }
}

}  // namespace
