// Exported feedback-device operations: the generation 1 parameters and motor database, the
// generation 2 image, the generation check, and the motor database's display texts.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "tamrix.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::ExportLock;
using tamrix::Guarded;
using tamrix::Library;
namespace feedback = tamrix::feedback;
namespace fbstatus = tamrix::status;

namespace {

template <typename Call>
int32_t Run(Call call) {
  return Guarded(call, fbstatus::kTransferError);
}

feedback::FeedbackDevice& Device() { return Library().feedback; }

feedback::MotorDatabaseValues Values(const int32_t* values) {
  return feedback::MotorDatabaseValues(values, feedback::kMotorDatabaseSize);
}

void Report(const feedback::MotorDatabaseReport& report, int32_t* retries, int32_t* index,
            int32_t* readValue, int32_t* expected) {
  *retries = report.retries;
  *index = report.index;
  *readValue = report.readValue;
  *expected = report.expected;
}

}  // namespace

extern "C" {

int32_t Read_QRV(const char* name, double* value) {
  if (name == nullptr || value == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    double read = 0.0;
    const int32_t result = Device().memory.ReadParameter(name, read);
    if (result == fbstatus::kOk) *value = read;
    return result;
  });
}

int32_t Write_QRV(const char* name, double value) {
  if (name == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] { return Device().memory.WriteParameter(name, value); });
}

int32_t Read_QRVMDB(int32_t* values) {
  if (values == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    std::array<int32_t, feedback::kMotorDatabaseSize> read{};
    const int32_t result = Device().memory.ReadMotorDatabase(read);
    if (result == fbstatus::kOk) std::copy(read.begin(), read.end(), values);
    return result;
  });
}

int32_t Check_QRVMDB(const int32_t* values, int32_t* retries, int32_t* index, int32_t* readValue,
                     int32_t* expected) {
  if (values == nullptr || retries == nullptr || index == nullptr || readValue == nullptr ||
      expected == nullptr) {
    return fbstatus::kInvalidParameter;
  }
  return Run([&] {
    feedback::MotorDatabaseReport report;
    const int32_t result = Device().memory.CheckMotorDatabase(Values(values), report);
    Report(report, retries, index, readValue, expected);
    return result;
  });
}

int32_t Write_QRVMDB(const int32_t* values) {
  if (values == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] { return Device().memory.WriteMotorDatabase(Values(values)); });
}

int32_t Write_Verify_QRVMDB(const int32_t* values, int32_t* retries, int32_t* failedIndex,
                            int32_t* readBack, int32_t* expected) {
  if (values == nullptr || retries == nullptr || failedIndex == nullptr || readBack == nullptr ||
      expected == nullptr) {
    return fbstatus::kInvalidParameter;
  }
  return Run([&] {
    feedback::MotorDatabaseReport report;
    const int32_t result = Device().memory.WriteVerifyMotorDatabase(Values(values), report);
    Report(report, retries, failedIndex, readBack, expected);
    return result;
  });
}

int32_t Read_QRVFPGA(int32_t* info) {
  if (info == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    feedback::FeedbackMemory::DeviceInformation read{};
    const int32_t result = Device().memory.ReadDeviceInformation(read);
    if (result == fbstatus::kOk) std::copy(read.begin(), read.end(), info);
    return result;
  });
}

int32_t Read_QRV_2_Memory(int32_t* image) {
  if (image == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    return Device().image.ReadImage(std::span<int32_t, feedback::kImageSize>(image,
                                                                             feedback::kImageSize));
  });
}

int32_t Correct_chs(int32_t /*unused*/) {
  return Run([&] { return Device().image.CorrectChecksum(); });
}

int32_t Write_Verify_QRV_2_MDB(const int32_t* values, const int32_t* auxByte,
                               const int32_t* rdsinByte) {
  if (values == nullptr || auxByte == nullptr || rdsinByte == nullptr) {
    return fbstatus::kInvalidParameter;
  }
  return Run([&] {
    return Device().image.WriteVerifyMotorDatabase(Values(values), *auxByte, *rdsinByte);
  });
}

int32_t Check_gen_of_QRV(int32_t* generation, int32_t* rateCode, int32_t* capable) {
  if (generation == nullptr || rateCode == nullptr || capable == nullptr) {
    return fbstatus::kInvalidParameter;
  }
  return Run([&] {
    feedback::GenerationCheck check;
    const int32_t result = Device().image.CheckGeneration(check);
    if (result == fbstatus::kOk) {
      *generation = check.generation;
      *rateCode = check.rateCode;
      *capable = check.capable;
    }
    return result;
  });
}

int32_t Write_Verify_QRVMDB_v2(const int32_t* values, const int32_t* auxByte,
                               const int32_t* rdsinOffset) {
  if (values == nullptr || auxByte == nullptr || rdsinOffset == nullptr) {
    return fbstatus::kInvalidParameter;
  }
  return Run([&] {
    return Device().image.WriteVerifyByGeneration(Values(values), *auxByte, *rdsinOffset);
  });
}

int32_t check_check_sum_all(void) {
  const ExportLock lock;
  return Device().image.ChecksumCorrect() ? 1 : 0;
}

int32_t compute_check_sum_all(void) {
  const ExportLock lock;
  Device().image.ComputeChecksum();
  return fbstatus::kOk;
}

int32_t LoadShowData_QRVMDB(void) {
  return Run([&] { return Device().motorData.Load(); });
}

int32_t GetMotorData_QRVMDB(const char* name, char* text) {
  if (name == nullptr || text == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    std::string shown;
    const int32_t result = Device().motorData.Text(name, shown);
    if (result == fbstatus::kOk) tamrix::CopyText(text, shown);
    return result;
  });
}

int32_t GetDataUnit_QRVMDB(const char* name, char* unit) {
  if (name == nullptr || unit == nullptr) return fbstatus::kInvalidParameter;
  return Run([&] {
    std::string shown;
    const int32_t result = feedback::MotorDatabase::Unit(name, shown);
    if (result == fbstatus::kOk) tamrix::CopyText(unit, shown);
    return result;
  });
}

}  // extern "C"
