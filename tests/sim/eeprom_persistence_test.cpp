// The simulated EEPROM kept in a file: a restart of the simulator is a power cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Symbolic links planted beside the image are POSIX's.
#ifndef _WIN32
// The link's way of writing an EEPROM word: write enable, then the word's data and address.
void WriteWord(sim::Drive& drive, uint8_t word, uint8_t fpgaRegister, uint8_t value) {
  for (auto [reg, data] : {std::pair{19, 0xC0}, {20, 0}, {17, int{value}},
                           {18, fpgaRegister * 2 + 1}, {19, int{word}}, {20, 1}}) {
    drive.WriteRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(data));
  }
}

// Every write replaces the image through a temporary of its own beside it, which no link planted
// beside the image redirects and which does not stay behind when the image cannot be replaced.
TEST_F(EepromPersistenceTest, EachWriteReplacesTheImageThroughATemporaryOfItsOwn) {
  const std::string victim = (dir_ / "victim").string();
  {
    std::ofstream(victim) << "someone else's";
  }
  // Where the image's temporary used to be written.
  fs::create_symlink(victim, path_ + ".new");
  sim::StandardDrive drive(clock);
  std::string error;
  ASSERT_TRUE(drive.eeprom().PersistTo(path_, error)) << error;
  WriteWord(drive.drive(), 100, 9, 0x4D);
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path_)));
  EXPECT_EQ(fs::file_size(path_), 512u);
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"drive.eeprom", "drive.eeprom.new", "victim"}))
      << "no temporary is left, the planted link is left alone";

  // The image turned into a directory: it cannot be replaced, and nothing is left beside it.
  fs::remove(path_);
  fs::remove(path_ + ".new");
  fs::remove(victim);
  fs::create_directory(path_);
  WriteWord(drive.drive(), 101, 9, 0x4E);
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"drive.eeprom"});
}

#endif

TEST_F(EepromPersistenceTest, AnImageThatCannotBeWrittenIsRefusedAtOnce) {
  sim::StandardDrive drive(clock);
  std::string error;
  const std::string nowhere = (dir_ / "missing" / "drive.eeprom").string();
  EXPECT_FALSE(drive.eeprom().PersistTo(nowhere, error));
  EXPECT_EQ(error, "cannot keep the EEPROM in " + nowhere + ": No such file or directory");
  EXPECT_TRUE(Names(dir_).empty());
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
