// The tool's motor database file reader, given the input as the file's bytes. It must take a file
// of exactly 384 bytes as those bytes in position order, and refuse any other length with the
// tool's status and message and no values. The bytes it took then go where `motor check` and
// `motor write` send them: the library's check of a database accepts every value (a value outside
// 0-255 is the reader's fault, only the sum may be wrong), and the drive's copy of them, read back
// with LoadShowData_QRVMDB, shows each field in a buffer of exactly TAMRIX_MOTOR_TEXT_SIZE bytes
// (an overrun stops the run) with the text its encoding gives.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/simulated_drive.h"
#include "motor_database_file.h"
#include "tamrix.h"
#include "tamrix/feedback/motor_database.h"

namespace {

namespace fb = tamrix::feedback;

[[noreturn]] void Contradiction(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "contradiction: %s %s\n", what, detail.c_str());
  std::abort();
}

// "-ddd.ddddd": an optional sign, digits, a point and five decimals.
bool FiveDecimals(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  const size_t point = text.find('.');
  if (point == 0 || point == std::string_view::npos || text.size() - point - 1 != 5) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != point && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The text the field's encoding gives for the bytes, where it can be told without the library's
// own formatting; empty for the floating values, whose form alone is checked.
std::string ExpectedText(const fb::MotorField& field, const uint8_t* bytes) {
  const uint8_t b = bytes[field.position];
  switch (field.kind) {
    case fb::FieldKind::kByte: return std::to_string(b);
    case fb::FieldKind::kYear: return std::to_string(2000 + b);
    case fb::FieldKind::kDoubled: return std::to_string(2 * b);
    case fb::FieldKind::kResistanceLimit:
      if (b > 128) return "0";
      if (b == 0 || b > 64) return std::string(fb::kUndefinedLimit);
      return std::to_string(6810u / (128u / b - 1u));
    case fb::FieldKind::kText: {
      std::string text;
      for (size_t i = 0; i < 16 && bytes[field.position + i] != 0; ++i) {
        text.push_back(static_cast<char>(bytes[field.position + i]));
      }
      return text;
    }
    case fb::FieldKind::kFloat16: return {};
  }
  Contradiction("a field of an unknown kind", std::string(field.name));
}

void CheckShownFields(const uint8_t* bytes) {
  testing_support::SimWorld& world = fuzz::SimulatedDrive();
  // The simulator records every frame and byte; one input's traffic is of no interest to the next,
  // and kept it would grow without end over a long run.
  world.ForgetTraffic();
  if (!world.standard().window().SetBytes(0, std::span<const uint8_t>(bytes, TAMRIX_MDB_SIZE))) {
    Contradiction("the drive's window does not hold a database");
  }
  if (LoadShowData_QRVMDB() != 1) Contradiction("the drive's copy could not be read");
  for (const fb::MotorField& field : fb::MotorFields()) {
    const std::string name(field.name);
    std::unique_ptr<char[]> text(new char[TAMRIX_MOTOR_TEXT_SIZE]);
    if (GetMotorData_QRVMDB(name.c_str(), text.get()) != 1) Contradiction("not shown:", name);
    const std::string shown(text.get());
    const std::string expected = ExpectedText(field, bytes);
    if (field.kind == fb::FieldKind::kFloat16) {
      if (!FiveDecimals(shown) || shown.size() > fb::kLongestFieldText) {
        Contradiction("a floating value shown as", name + " " + shown);
      }
    } else if (shown != expected) {
      Contradiction("a field shown otherwise than its bytes say:",
                    name + " " + shown + " " + expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FreshLibrary(4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile file;
  file.Set(data, size);
  const tamrix_cli::MotorDatabaseFile read = tamrix_cli::ReadMotorDatabaseFile(file.path());
  if (size != TAMRIX_MDB_SIZE) {
    if (read.status != TAMRIX_ERR_WRONG_QRV_DATA || !read.values.empty() ||
        read.message.rfind(file.path() + " is not a motor database: it holds ", 0) != 0) {
      Contradiction("a file of the wrong length read as",
                    std::to_string(read.status) + " " + read.message);
    }
    return 0;
  }
  if (read.status != 1 || !read.message.empty() || read.values.size() != TAMRIX_MDB_SIZE) {
    Contradiction("a database refused:", std::to_string(read.status) + " " + read.message);
  }
  for (size_t i = 0; i < size; ++i) {
    if (read.values[i] != data[i]) Contradiction("a byte read otherwise at", std::to_string(i));
  }
  const int32_t validated =
      fb::ValidateMotorDatabase(fb::MotorDatabaseValues(read.values.data(), TAMRIX_MDB_SIZE));
  if (validated != 1 && validated != TAMRIX_ERR_WRONG_QRV_CHECKSUM) {
    Contradiction("the library's check of the values gave", std::to_string(validated));
  }
  CheckShownFields(data);
  return 0;
}
