// The motor database kept by the QRV feedback device on the motor: shown field by field, saved
// to a file, checked against one and written from one.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <tamrix.h>

#include "backups.h"
#include "commands.h"
#include "file_checks.h"
#include "held_write.h"
#include "motor_database_file.h"
#include "platform/files.h"
#include "output.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

constexpr size_t kMotorDatabaseBytes = TAMRIX_MDB_SIZE;
constexpr const char* kFields[] = {"MNum", "MemVer", "MemSum", "DCWeek", "DCYear", "MPoles",
                                   "DPoles", "MICont", "MIPeak", "Kt", "Ke", "Rll", "Ldll",
                                   "Lqll", "JMtot", "Kdv", "KVPAuto", "MTF0", "MotTLim", "RLim"};

// The file's bytes, or the reader's failure as the command's; "-" is standard input. A database
// whose checksum is wrong is refused here, before any drive is opened.
std::vector<int32_t> ReadDatabaseFile(const std::string& file) {
  const InputFileName source(file);
  MotorDatabaseFile read = ReadMotorDatabaseFile(source.Path());
  const auto named = [&](std::string message) {
    if (source.Path() != file) message.replace(0, source.Path().size(), source.Shown());
    return message;
  };
  if (read.status == TAMRIX_ERR_WRONG_QRV_DATA) throw UsageError(named(std::move(read.message)));
  if (read.status != 1) throw StatusError(read.status, named(std::move(read.message)));
  const std::string checksum = ChecksumProblem(read.values, source.Shown());
  if (!checksum.empty()) throw UsageError(checksum + "; nothing was done");
  return std::move(read.values);
}

}  // namespace

void MotorShow(const ConnectionOptions& connection, const Output& out) {
  // The database is read from the drive's window as it is: nothing of the drive's configuration.
  DriveSession session(connection, kNoSessionRead);
  Check(LoadShowData_QRVMDB(), "reading the motor database");
  json fields = json::object();
  Table table({"field", "value", "unit"});
  for (const char* field : kFields) {
    char text[TAMRIX_MOTOR_TEXT_SIZE] = {};
    char unit[TAMRIX_UNIT_SIZE] = {};
    Check(GetMotorData_QRVMDB(field, text), std::string("showing ") + field);
    GetDataUnit_QRVMDB(field, unit);
    fields[field] = {{"value", text}, {"unit", unit}};
    table.Add({field, text, unit});
  }
  if (out.json) {
    PrintJson(fields);
  } else {
    table.Print();
  }
}

void MotorSave(const ConnectionOptions& connection, const std::string& file, const Output& out) {
  // The reading takes seconds: a file that cannot be written is told before it.
  if (!IsStandardStream(file)) CheckWritable(file);
  DriveSession session(connection, kNoSessionRead);
  std::vector<int32_t> values(kMotorDatabaseBytes);
  // Read from the device itself in its diagnostics mode: a few seconds.
  Progress progress(Progress::DisplayFor(out), "reading the motor database");
  Check(Read_QRVMDB(values.data()), "reading the motor database");
  progress.Done();
  std::string bytes;
  for (int32_t v : values) bytes.push_back(static_cast<char>(v));
  // Replaced as a whole, as the parameter files are: never half written, links kept safe.
  if (IsStandardStream(file)) {
    WriteToStandardOutput(bytes);
    return;
  }
  platform::FileReplacement replacement;
  if (!replacement.Open(file) || !replacement.Commit(bytes)) {
    const std::string problem = WriteProblem(file);
    throw StatusError(TAMRIX_ERR_CANNOT_OPEN_FILE, problem.empty() ? "cannot write " + file : problem);
  }
  if (out.json) {
    PrintJson(json{{"saved", file}});
  } else {
    std::printf("saved the motor database to %s\n", file.c_str());
  }
}

void MotorCheck(const ConnectionOptions& connection, const std::string& file, const Output& out) {
  const std::vector<int32_t> values = ReadDatabaseFile(file);
  DriveSession session(connection);
  int32_t retries = 0, index = 0, read = 0, expected = 0;
  const int32_t status = Check_QRVMDB(values.data(), &retries, &index, &read, &expected);
  if (status == TAMRIX_ERR_QRV_READ_BACK) {
    throw CommandError{ExitCode::kDifference, status, "checking the motor database",
                       "byte " + std::to_string(index) + " of the motor database is " +
                           std::to_string(read) + ", the file has " + std::to_string(expected)};
  }
  Check(status, "checking the motor database");
  if (out.json) {
    PrintJson(json{{"matches", true}, {"retries", retries}});
  } else {
    std::printf("the motor database matches %s\n", file.c_str());
  }
}

void MotorWrite(const ConnectionOptions& connection, const std::string& file,
                std::optional<int32_t> rdsin, int32_t aux, const Output& out) {
  const std::vector<int32_t> values = ReadDatabaseFile(file);
  ConfirmDestructive(out, "replace the motor database in the motor's QRV device with " + file);
  DriveSession session(connection);
  BackUpBeforeOverwrite({BackupKind::kMotorDatabase}, out);
  int32_t generation = 0, rate = 0, capable = 0;
  Check(Check_gen_of_QRV(&generation, &rate, &capable), "identifying the feedback device");
  if (!rdsin) {
    if (generation != 1) {
      throw UsageError("give --rdsin for this feedback device");
    }
    double offset = 0;
    Check(Read_QRV("RDSINOffset", &offset), "reading RDSINOffset");
    rdsin = static_cast<int32_t>(offset);
  }
  // The device is written bit by bit in its diagnostics mode, then read back: about 12 s.
  Progress progress(Progress::DisplayFor(out), "writing the motor database");
  HeldWrite held("writing the motor database", connection.trace, false);
  const int32_t written = Write_Verify_QRVMDB_v2(values.data(), &aux, &*rdsin);
  held.Finish(written);
  Check(written, "writing the motor database");
  progress.Done();
  if (out.json) {
    PrintJson(json{{"written", file}, {"generation", generation}, {"backups", BackupsMadeJson()}});
  } else {
    std::printf("wrote and verified the motor database from %s (device generation %d)\n",
                file.c_str(), generation);
  }
}

}  // namespace tamrix_cli
