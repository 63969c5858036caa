// The tamrix tool where a new user stumbles: the port numbers it refuses and where the refusal
// comes from, the names it suggests, the rate of the simulated drive, the ports it lists, the
// warning for a variable the drive does not use, and JSON numbers as a script reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/sim_process.h"
#include "support/text_files.h"

namespace {

using testing_support::Outcome;
using testing_support::ReadText;

// The tool with neither TAMRIX_PORT nor a configuration file to choose a drive from, unless the
// case sets them.
const std::string kNoDefaultDrive = "env -u TAMRIX_PORT XDG_CONFIG_HOME=/nonexistent ";

class TamrixUsability : public ::testing::Test {
 protected:
  // Standard output alone; standard error into `errors`. `environment` goes before the program.
  Outcome Run(const std::string& arguments, const std::string& environment = kNoDefaultDrive) {
    const std::string errorFile = files.Path().string() + "/stderr";
    const Outcome run = testing_support::RunProgram(environment + TAMRIX_CLI_PATH + " " +
                                                    arguments + " 2>" + errorFile);
    errors = ReadText(errorFile);
    return run;
  }

  testing_support::ScratchDirectory files;
  std::string errors;
};

// COM port 0 does not exist (the link library takes 0 to mean "close the port"): wherever the
// number comes from, it is a usage error that names its source and the range, not a failure of
// the link to a port that was never opened.
TEST_F(TamrixUsability, PortZeroIsAUsageErrorWhereverItComesFrom) {
  std::filesystem::create_directories(files.Path() / "config/tamrix");
  const std::string configFile = files.Write("config/tamrix/config.toml", "port = 0\n");
  // The configuration file's reader names the key and every form a port may take there.
  const std::string noPortZero = ": there is no COM port 0 (COM port numbers run from 1 to 32)";
  struct {
    std::string environment;
    std::string arguments;
    std::string said;
  } const cases[] = {
      {kNoDefaultDrive, "--port 0 info", "--port 0" + noPortZero},
      {kNoDefaultDrive, "info --port 0", "--port 0" + noPortZero},
      {"env XDG_CONFIG_HOME=/nonexistent TAMRIX_PORT=0 ", "info", "TAMRIX_PORT=0" + noPortZero},
      {"env -u TAMRIX_PORT XDG_CONFIG_HOME=" + (files.Path() / "config").string() + " ", "info",
       configFile + ": port = 0 is not a COM port number: 1-32, or a device path in quotes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + c.arguments);
    const Outcome run = Run(c.arguments, c.environment);
    EXPECT_EQ(run.status, 2) << errors;
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Output error"), std::string::npos) << errors;
  }
}

// A name with two letters swapped is offered back with the names one letter away, before any
// drive is opened.
TEST_F(TamrixUsability, SwappedLettersAreSuggested) {
  const Outcome run = Run("get KPV");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(errors.find("unknown variable \"KPV\" (did you mean KPP or KVP?)"), std::string::npos)
      << errors;
}

// `list --names` gives the catalogue's names, for completion and scripts, without any drive.
TEST_F(TamrixUsability, ListNamesNeedsNoDrive) {
  const Outcome run = Run("list --names");
  ASSERT_EQ(run.status, 0) << errors;
  const std::vector<std::string> names = testing_support::Lines(run.out);
  EXPECT_GE(names.size(), 150u);
  for (const char* name : {"KVP", "ILmtPlus", "VelFB", "OpMode"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  EXPECT_EQ(errors, "") << "no drive, simulated or not, was opened";
  const auto json = nlohmann::json::parse(Run("--json list --names").out);
  EXPECT_EQ(json["names"].size(), names.size());
}

// The simulated drive listens at the rate the tool talks at: at any other it would stay silent,
// as a real drive does.
TEST_F(TamrixUsability, TheSimulatedDriveListensAtTheRateGiven) {
  for (const char* baud : {"19200", "115200"}) {
    SCOPED_TRACE(baud);
    const Outcome run = Run("--sim --baud " + std::string(baud) + " --json get KVP");
    ASSERT_EQ(run.status, 0) << errors;
    EXPECT_GT(nlohmann::json::parse(run.out)["KVP"]["value"].get<double>(), 0) << run.out;
  }
}

// `ports` lists every device a TAMRIX_COM<n> maps, whatever its name, as --port n would open it:
// the simulated drive's pseudo-terminal, and a mapping to nothing with the reason it does not open.
TEST_F(TamrixUsability, PortsListsTheDevicesTheEnvironmentMaps) {
  testing_support::SimProcess sim({});
  ASSERT_FALSE(sim.DevicePath().empty()) << "m7q-sim did not start";
  const std::string missing = files.Path().string() + "/no-such-adapter";
  const Outcome run = Run("--json ports", kNoDefaultDrive + "TAMRIX_COM7=" + sim.DevicePath() +
                                              " TAMRIX_COM9=" + missing + " ");
  ASSERT_EQ(run.status, 0) << errors;
  struct {
    std::string device;
    int com;
    bool opens;
  } const cases[] = {{sim.DevicePath(), 7, true}, {missing, 9, false}};
  const auto ports = nlohmann::json::parse(run.out)["ports"];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const auto port = std::find_if(ports.begin(), ports.end(),
                                   [&](const auto& p) { return p["device"] == c.device; });
    ASSERT_NE(port, ports.end()) << run.out;
    EXPECT_EQ((*port)["com"], c.com);
    EXPECT_EQ((*port)["mappedBy"], "TAMRIX_COM" + std::to_string(c.com));
    EXPECT_EQ((*port)["opens"], c.opens);
    EXPECT_EQ((*port)["problem"].get<std::string>().empty(), c.opens) << *port;
  }
}

// A value written to a variable the drive does not use now is still written, with a warning on
// standard error that names the settings deciding it, as `describe` shows them. What counts is
// the drive's state once the whole command is written: a setting among the assignments may enable
// the variable.
TEST_F(TamrixUsability, SetWarnsOfAVariableTheDriveDoesNotUseNow) {
  // The simulated drive is in operating mode SetupS2-1 with its QRV parameters selected.
  struct {
    const char* assignments;
    std::vector<std::string> warned;  // each with the deciding settings
    std::vector<std::string> quiet;
  } const cases[] = {
      {"ILmtPlus=80 KVI=1",
       {"ILmtPlus is not enabled in the drive's present state (not used with SelQRVParam = QRV, "
        "FBSrc = Base Unit Feedback); it was written all the same"},
       {"KVI"}},
      {"KPP=1",
       {"KPP is not enabled in the drive's present state (not used with OpMode = SetupS2-1)"},
       {}},
      {"KPP=1 OpMode=Position", {}, {"KPP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignments);
    const Outcome run = Run("--sim --json set " + std::string(c.assignments));
    ASSERT_EQ(run.status, 0) << errors;
    const auto written = nlohmann::json::parse(run.out);
    for (const std::string& warning : c.warned) {
      EXPECT_NE(errors.find("tamrix: warning: " + warning), std::string::npos) << errors;
    }
    for (const std::string& name : c.quiet) {
      EXPECT_EQ(errors.find("warning: " + name + " "), std::string::npos) << errors;
    }
    if (c.warned.empty()) {
      EXPECT_EQ(errors.find("warning"), std::string::npos) << errors;
    }
    const std::string assignments = c.assignments;
    EXPECT_EQ(written.size(), std::count(assignments.begin(), assignments.end(), '=') + 0u)
        << "every assignment written: " << run.out;
  }
  const auto limit = nlohmann::json::parse(Run("--sim --json set ILmtPlus=80").out);
  EXPECT_EQ(limit["ILmtPlus"]["value"], 80) << "the warned value is in the drive";
}

// The paths, below `at`, of the numbers in `document` that are whole numbers written with a
// fraction ("2.0"), which a script reads as a float.
void CollectWholeFloats(const nlohmann::json& document, const std::string& at,
                        std::vector<std::string>& found) {
  if (document.is_number_float()) {
    const double value = document.get<double>();
    if (value == static_cast<double>(static_cast<int64_t>(value))) found.push_back(at);
  } else if (document.is_object()) {
    for (const auto& [key, item] : document.items()) CollectWholeFloats(item, at + "/" + key, found);
  } else if (document.is_array()) {
    for (size_t i = 0; i < document.size(); ++i) {
      CollectWholeFloats(document[i], at + "/" + std::to_string(i), found);
    }
  }
}

// Every --json output writes a whole number as an integer: an operating mode is 2, not 2.0.
TEST_F(TamrixUsability, JsonOutputsWriteWholeNumbersAsIntegers) {
  const char* const commands[] = {
      "info",
      "get OpMode FaultCode KVP ILmtPlus",
      "set OpMode=Velocity ILmtPlus=80",
      "describe OpMode ILmtPlus KVP",
      "list --long",
      "faults",
      "raw fpga 4",
      "motor show",
      "params diff drive nv",
      "monitor VelFB OpMode --count 3",
      "monitor VelFB --count 2 --samples 2",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    const Outcome run = Run("--sim --json " + std::string(command));
    ASSERT_EQ(run.status, 0) << errors;
    // The monitor writes a document a line; every other verb one document.
    std::vector<nlohmann::json> documents;
    if (std::string(command).rfind("monitor", 0) == 0) {
      std::istringstream lines(run.out);
      for (std::string line; std::getline(lines, line);) documents.push_back(nlohmann::json::parse(line));
    } else {
      documents.push_back(nlohmann::json::parse(run.out));
    }
    std::vector<std::string> found;
    for (const auto& document : documents) CollectWholeFloats(document, "", found);
    EXPECT_EQ(found, std::vector<std::string>{}) << run.out;
  }
  const auto info = nlohmann::json::parse(Run("--sim --json info").out);
  EXPECT_TRUE(info["operatingMode"].is_number_integer()) << info;
  EXPECT_TRUE(info["faultCode"].is_number_integer()) << info;
}

}  // namespace
