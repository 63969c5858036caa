// The simulated EEPROM kept in a file: a restart of the simulator is a power cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

class EepromPersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeScratchDirectory("eeprom-file");
    path_ = (dir_ / "drive.eeprom").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
  sim::VirtualClock clock;
};

TEST_F(EepromPersistenceTest, WordsSurviveARestartAndComeUpInTheRegisters) {
  std::string error;
  {
    sim::StandardDrive first(clock);
    ASSERT_TRUE(first.eeprom().PersistTo(path_, error)) << error;
    EXPECT_EQ(fs::file_size(path_), 512u) << "the factory image is kept at once";
    // A write through the access registers, as the link does it.
    sim::Drive& d = first.drive();
    for (auto [reg, value] : {std::pair{19, 0xC0}, {20, 0}, {17, 0x4D}, {18, 9 * 2 + 1}, {19, 100},
                              {20, 1}}) {
      d.WriteRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
    }
  }
  sim::StandardDrive second(clock);
  ASSERT_TRUE(second.eeprom().PersistTo(path_, error)) << error;
  EXPECT_EQ(second.eeprom().Word(100), sim::Eeprom::Cell(9, 0x4D));
  second.drive().PowerUp();
  EXPECT_EQ(second.drive().Register(9), 0x4D);
  EXPECT_FALSE(fs::exists(path_ + ".new")) << "no temporary is left";
}

TEST_F(EepromPersistenceTest, AFileThatIsNoImageIsRefusedAndKept) {
  {
    std::ofstream bad(path_, std::ios::binary);
    bad << "not an eeprom";
  }
  sim::StandardDrive drive(clock);
  std::string error;
  EXPECT_FALSE(drive.eeprom().PersistTo(path_, error));
  EXPECT_NE(error.find("512"), std::string::npos);
  EXPECT_EQ(fs::file_size(path_), 13u);
}

}  // namespace
