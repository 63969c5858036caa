#include "motor_database_file.h"

#include <cstdio>

#include <tamrix.h>

#include "platform/files.h"

namespace tamrix_cli {

namespace {
constexpr size_t kMotorDatabaseBytes = TAMRIX_MDB_SIZE;
}  // namespace

MotorDatabaseFile ReadMotorDatabaseFile(const std::string& file) {
  const platform::InputFile in = platform::OpenInputFile(file);
  if (!in) return {TAMRIX_ERR_CANNOT_OPEN_FILE, "cannot open " + file, {}};
  // One byte more than the database: a longer file shows as one, without reading the rest of it.
  std::vector<unsigned char> bytes(kMotorDatabaseBytes + 1);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in.get()));
  if (bytes.size() != kMotorDatabaseBytes) {
    return {TAMRIX_ERR_WRONG_QRV_DATA,
            file + " is not a motor database (" + std::to_string(kMotorDatabaseBytes) + " bytes)",
            {}};
  }
  return {1, {}, std::vector<int32_t>(bytes.begin(), bytes.end())};
}

}  // namespace tamrix_cli
