// `tamrix step` end to end against the simulated drive running a motor (--sim --sim-motor): the
// drive set up for a velocity step through its NV (kept in an EEPROM file between the tool's
// runs, as after a power cycle), the step's figures following the gain as a first-order loop's
// do, its plot, its confirmation, and its refusal of a drive with a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/text_files.h"

namespace {

using nlohmann::json;
using testing_support::Outcome;
using testing_support::ReadText;

class TamrixStepRun : public ::testing::Test {
 protected:
  // The tool on the simulated drive with a motor, its EEPROM in this test's file: standard output
  // alone, standard error into `errors`.
  Outcome Run(const std::string& arguments) {
    const std::string errorFile = Path("stderr");
    const Outcome run = testing_support::RunProgram(
        std::string(TAMRIX_CLI_PATH) + " --sim --sim-motor --sim-eeprom " + Path("drive.eeprom") +
        " " + arguments + " 2>" + errorFile + " </dev/null");
    errors = ReadText(errorFile);
    return run;
  }
  std::string Path(const std::string& name) { return files.Path().string() + "/" + name; }

  // The drive's user set with these values, through a parameter file into its NV.
  void SetUpNv(const std::map<std::string, std::string>& values) {
    const std::string file = Path("user.txt");
    ASSERT_EQ(Run("params save " + file).status, 0) << errors;
    std::string text = ReadText(file);
    for (const auto& [name, value] : values) {
      const std::regex line("(^|\n)" + name + " +=[^\r\n]*");
      ASSERT_TRUE(std::regex_search(text, line)) << "no line for " << name;
      text = std::regex_replace(text, line, "$1" + name + " = " + value);
    }
    testing_support::WriteText(file, text);
    ASSERT_EQ(Run("--yes params load --nv " + file + " --no-backup").status, 0) << errors;
  }

  // A velocity step of 1000 rpm with a proportional loop of gain `kvp`; its JSON document.
  json StepWithGain(const std::string& kvp) {
    SetUpNv({{"CmdSrc", "Command_Variable"}, {"SelQRVParam", "Drive"}, {"KVP", kvp},
             {"KVI", "0"}});
    const Outcome run = Run("--yes --json step Command=1000 --record VelFB IFB --duration 0.6 "
                            "--plot " + Path("step.svg"));
    EXPECT_EQ(run.status, 0) << errors;
    return json::parse(run.out);
  }

  testing_support::ScratchDirectory files;
  std::string errors;
};

// τ = J/(KVP·Kt): twice the gain, half the rise time (10-90 % of a first-order lag is τ·ln 9).
TEST_F(TamrixStepRun, RiseTimeFollowsTheGain) {
  const json slow = StepWithGain("0.016");
  const json& velocity = slow["responses"]["VelFB"];
  ASSERT_TRUE(velocity["rise_time_s"].is_number()) << slow.dump(2);
  for (const char* field : {"overshoot_percent", "settling_time_s", "steady_state_error"}) {
    EXPECT_TRUE(velocity[field].is_number()) << field << "\n" << slow.dump(2);
  }
  EXPECT_EQ(slow["step"]["variable"], "Command");
  EXPECT_EQ(slow["step"]["restored"], true) << "the old command goes back";
  EXPECT_LT(std::fabs(velocity["overshoot_percent"].get<double>()), 2.0) << "no integral, no "
                                                                              "overshoot";
  EXPECT_TRUE(slow["responses"]["IFB"]["rise_time_s"].is_null())
      << "the current comes back as the load reaches speed: no step to time";
  const std::string svg = ReadText(Path("step.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("VelFB"), std::string::npos);

  const json fast = StepWithGain("0.032");
  const double ratio = velocity["rise_time_s"].get<double>() /
                       fast["responses"]["VelFB"]["rise_time_s"].get<double>();
  EXPECT_NEAR(ratio, 2.0, 0.3) << slow.dump(2) << "\n" << fast.dump(2);
}

TEST_F(TamrixStepRun, AsksFirst) {
  const Outcome run = Run("step Command=1000");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(errors.find("give --yes"), std::string::npos) << errors;
}

// A drive that comes up faulted (its I²t monitor set to trip at a tenth of an ampere, the loop
// asked for 100 rpm) is not stepped.
TEST_F(TamrixStepRun, RefusesADriveWithAFault) {
  SetUpNv({{"CmdSrc", "Command_Variable"}, {"SelQRVParam", "Drive"}, {"Command", "100"},
           {"I2TTrip", "0.1"}, {"I2TF0", "1"}});
  const Outcome run = Run("--yes step Command=1000");
  EXPECT_EQ(run.status, 4) << errors;
  EXPECT_NE(errors.find("Motor I*I*t Too High"), std::string::npos) << errors;
  EXPECT_NE(errors.find("nothing was written"), std::string::npos) << errors;
}

}  // namespace
