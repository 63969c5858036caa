// Parameter files that the tamrix tool saves from the simulated drive load back into it: each
// file carries every value it lists as the drive holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "integration/program_run.h"
#include "support/logic_files.h"
#include "support/text_files.h"

namespace {

using testing_support::Outcome;

std::string ReadFile(const std::string& path) { return testing_support::ReadText(path); }

// The line of `name` in a parameter file's text; empty when there is none.
std::string Line(const std::string& text, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(text, found, std::regex("(^|\n)(" + name + " +=[^\r\n]*)"))) return "";
  return found[2];
}

// A manufacturer file lists the user set before its own: saved from the drive's registers or its
// NV, those values are the drive's too, and the file loads back (a divisor of 0 would not).
TEST(TamrixCliParameterFiles, AManufacturerFileSavedFromTheDriveLoadsBack) {
  const testing_support::ScratchDirectory files;
  const std::string dir = files.Path().string();
  const std::string tool = std::string(TAMRIX_CLI_PATH) + " --sim --sim-eeprom " + dir +
                           "/drive.eeprom -q ";
  ASSERT_EQ(testing_support::RunProgram(tool + "params save --nv " + dir + "/user.txt").status, 0);
  const std::string user = ReadFile(dir + "/user.txt");
  for (const char* from : {"", "--nv "}) {
    SCOPED_TRACE(from);
    const std::string file = dir + "/mfg.txt";
    const Outcome save =
        testing_support::RunProgram(tool + "params save --mfg " + from + file + " 2>&1");
    ASSERT_EQ(save.status, 0) << save.out;
    const Outcome load = testing_support::RunProgram(tool + "params load --mfg " + file + " 2>&1");
    EXPECT_EQ(load.status, 0) << load.out;
    for (const char* name : {"FBDivisor", "KVP", "GearIn"}) {
      EXPECT_EQ(Line(ReadFile(file), name), Line(user, name)) << "as the drive holds it";
      EXPECT_FALSE(Line(user, name).empty()) << name;
    }
  }
}

}  // namespace
