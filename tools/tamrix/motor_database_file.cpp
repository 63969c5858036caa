#include "motor_database_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <tamrix.h>

#include "platform/files.h"

namespace tamrix_cli {

namespace {
constexpr size_t kMotorDatabaseBytes = TAMRIX_MDB_SIZE;
constexpr unsigned kChecksumLowByte = 0xFF;
}  // namespace

MotorDatabaseFile ReadMotorDatabaseFile(const std::string& file) {
  errno = 0;
  const platform::InputFile in = platform::OpenInputFile(file);
  if (!in) {
    const int reason = errno;
    return {TAMRIX_ERR_CANNOT_OPEN_FILE,
            "cannot open " + file + (reason != 0 ? ": " + std::string(std::strerror(reason)) : ""),
            {}};
  }
  // One byte more than the database: a longer file shows as one, without reading the rest of it.
  std::vector<unsigned char> bytes(kMotorDatabaseBytes + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in.get()));
  if (bytes.size() != kMotorDatabaseBytes) {
    const std::string size = bytes.size() > kMotorDatabaseBytes
                                 ? "more than " + std::to_string(kMotorDatabaseBytes) + " bytes"
                                 : std::to_string(bytes.size()) +
                                       (bytes.size() == 1 ? " byte" : " bytes");
    return {TAMRIX_ERR_WRONG_QRV_DATA,
            file + " is not a motor database: it holds " + size + ", a motor database " +
                std::to_string(kMotorDatabaseBytes),
            {}};
  }
  return {1, {}, std::vector<int32_t>(bytes.begin(), bytes.end())};
}

std::string ChecksumProblem(const std::vector<int32_t>& values, const std::string& file) {
  unsigned sum = 0;
  for (int32_t value : values) sum += static_cast<unsigned>(value);
  if ((sum & 0xFF) == kChecksumLowByte) return "";
  char found[8];
  std::snprintf(found, sizeof found, "0x%02X", sum & 0xFF);
  return file + " has a wrong checksum: the low byte of the sum of its bytes is " + found +
         ", of a motor database 0xFF";
}

}  // namespace tamrix_cli
