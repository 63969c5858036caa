// A motor database file: the 384 bytes of the QRV feedback device's motor database as the device
// holds them, one byte per position, nothing before or after. `tamrix motor save` writes one;
// `motor check` and `motor write` read one back before they compare or program the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamrix_cli {

// What reading a motor database file gave: status 1 and the 384 bytes as the library's values
// (0-255 each, in position order), or a failure status with the message the tool shows and no
// values.
struct MotorDatabaseFile {
  int32_t status = 0;
  std::string message;
  std::vector<int32_t> values;
};

// Reads `file`. Only a regular file is read, and no more of it than one byte past the database,
// so that neither a FIFO, a device nor an endless file holds the caller. A file that cannot be
// opened gives TAMRIX_ERR_CANNOT_OPEN_FILE ("cannot open FILE: " and the system's reason); one
// that is shorter or longer than the database gives TAMRIX_ERR_WRONG_QRV_DATA ("FILE is not a
// motor database: it holds 383 bytes, a motor database 384").
MotorDatabaseFile ReadMotorDatabaseFile(const std::string& file);

// Why the database's checksum is wrong (the device's rule: the low byte of the sum of all its
// bytes is 0xFF), or empty when it is right. The library refuses such a database too, but only
// once the link is up and the feedback device identified; the tool tells it before.
std::string ChecksumProblem(const std::vector<int32_t>& values, const std::string& file);

}  // namespace tamrix_cli
