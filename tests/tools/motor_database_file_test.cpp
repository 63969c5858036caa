// The tool's motor database files: exactly the device's 384 bytes are taken, as values in
// position order; a file of any other length, and anything that is not a regular file, is refused
// with the tool's status and message, and a reader is never kept waiting.
#include "motor_database_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <tamrix.h>

#include "support/scratch_directory.h"
#include "support/waiting_inputs.h"

namespace {

namespace fs = std::filesystem;

class MotorDatabaseFileTest : public testing::Test {
 protected:
  void SetUp() override { root_ = testing_support::MakeScratchDirectory("motor-database-file"); }
  void TearDown() override { fs::remove_all(root_); }

  std::string Path(const char* name) const { return (root_ / name).string(); }
  std::string Write(const char* name, const std::vector<unsigned char>& bytes) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Bytes that differ from position to position and take every value, 0x00 and 0xFF included, so
  // that a byte read as a signed char or out of place shows.
  static std::vector<unsigned char> Image(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(255 - (i * 7) % 256);
    return bytes;
  }

  fs::path root_;
};

TEST_F(MotorDatabaseFileTest, ExactlyTheDevicesBytesAreTakenInPositionOrder) {
  const std::vector<unsigned char> image = Image(TAMRIX_MDB_SIZE);
  const tamrix_cli::MotorDatabaseFile read =
      tamrix_cli::ReadMotorDatabaseFile(Write("good.mdb", image));
  ASSERT_EQ(read.status, 1) << read.message;
  EXPECT_EQ(read.message, "");
  EXPECT_EQ(read.values, std::vector<int32_t>(image.begin(), image.end()));
}

TEST_F(MotorDatabaseFileTest, AFileOfAnyOtherLengthIsNotAMotorDatabase) {
  // The message says the file's size and the database's, never one as if it were the other.
  const struct {
    size_t size;
    const char* holds;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {TAMRIX_MDB_SIZE - 1, "383 bytes"},
      {TAMRIX_MDB_SIZE + 1, "more than 384 bytes"},
      {2 * TAMRIX_MDB_SIZE, "more than 384 bytes"},
      {1 << 20, "more than 384 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = Write("other.mdb", Image(c.size));
    const tamrix_cli::MotorDatabaseFile read = tamrix_cli::ReadMotorDatabaseFile(path);
    EXPECT_EQ(read.status, TAMRIX_ERR_WRONG_QRV_DATA);
    EXPECT_EQ(read.message, path + " is not a motor database: it holds " + c.holds +
                                ", a motor database 384");
    EXPECT_TRUE(read.values.empty());
  }
}

TEST_F(MotorDatabaseFileTest, TheChecksumIsTheLowByteOfTheSumOfAllBytes) {
  std::vector<int32_t> values(TAMRIX_MDB_SIZE, 0);
  values.back() = 0xFF;
  EXPECT_EQ(tamrix_cli::ChecksumProblem(values, "a.mdb"), "");
  values[0] = 1;
  EXPECT_EQ(tamrix_cli::ChecksumProblem(values, "a.mdb"),
            "a.mdb has a wrong checksum: the low byte of the sum of its bytes is 0x00, of a "
            "motor database 0xFF");
}

TEST_F(MotorDatabaseFileTest, WhatIsNotARegularFileCannotBeOpened) {
  fs::create_directory(root_ / "folder");
  // A FIFO without a writer (a pipe without data on Windows) would keep a careless reader waiting.
  const testing_support::Fifo fifo(Path("fifo.mdb"));
  std::vector<std::string> paths = testing_support::kDevices;
  paths.insert(paths.end(), {Path("missing.mdb"), Path("folder"), fifo.Path()});
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::optional<tamrix_cli::MotorDatabaseFile> read =
        testing_support::WithinTime<tamrix_cli::MotorDatabaseFile>(
            [&] { return tamrix_cli::ReadMotorDatabaseFile(path); }, std::chrono::seconds(5),
            [&] { fifo.Release(); });
    ASSERT_TRUE(read.has_value()) << "still waiting after 5 s";
    EXPECT_EQ(read->status, TAMRIX_ERR_CANNOT_OPEN_FILE);
    // With the system's reason where it gave one ("cannot open PATH: No such file or directory").
    EXPECT_EQ(read->message.rfind("cannot open " + path, 0), 0u) << read->message;
    EXPECT_TRUE(read->values.empty());
  }
}

}  // namespace
