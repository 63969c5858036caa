#include "tamrix/feedback/feedback_memory.h"

#include <cmath>
#include <limits>

#include "tamrix/access/register_map.h"
#include "tamrix/feedback/diagnostics.h"
#include "tamrix/feedback/microwire_port.h"
#include "tamrix/feedback/qrv_parameters.h"

namespace tamrix::feedback {
namespace {

constexpr uint8_t kFirstDatabaseWord = 64;
constexpr size_t kWordPairs = kMotorDatabaseSize / 2;
constexpr uint32_t kWordReadPauseMs = 10;
constexpr uint32_t kRetryPauseMs = 2000;
constexpr uint32_t kComparePauseMs = 100;
constexpr uint32_t kFirstInformationByte = 509;

// Word k of the database: byte 2k in the low half, byte 2k + 1 in the high half.
uint16_t DatabaseWord(MotorDatabaseValues values, size_t k) {
  return static_cast<uint16_t>(values[2 * k + 1] * 256 + values[2 * k]);
}

// A value taken as the integer it holds, truncated toward zero; values past the int32 range (and
// NaN) become a value no parameter accepts.
int64_t Truncated(double value) {
  if (!(std::fabs(value) < 1e12)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

// The write and verify of one parameter's words; the port is open and writes are enabled.
int32_t WriteParameterWords(MicrowirePort& port, DeviceLink& link, const QrvParameter& parameter,
                            int64_t v) {
  if (!parameter.tenBits) {
    if (v < 0 || v > 255) return status::kOutOfRange;
    const uint16_t word = SettingWord(parameter.reg, static_cast<uint32_t>(v));
    int32_t result = port.WriteWord(parameter.word, word);
    if (result != status::kOk) return result;
    link.Sleep(kWordReadPauseMs);
    uint32_t readBack = 0;
    (void)port.ReadWord(parameter.word, readBack);
    (void)port.ReadWord(parameter.word, readBack);
    return readBack == word ? status::kOk : status::kTransferError;
  }
  if (v < 0 || v > 1023) return status::kOutOfRange;
  const auto value = static_cast<uint32_t>(v);
  const uint16_t high = SettingWord(parameter.reg, value / 4);
  const uint16_t low = SettingWord(static_cast<uint8_t>(parameter.reg - 1), (value % 4) * 64);
  const uint8_t words[2] = {parameter.word, static_cast<uint8_t>(parameter.word - 1)};
  const uint16_t contents[2] = {high, low};
  for (int i = 0; i < 2; ++i) {
    const int32_t result = port.WriteWord(words[i], contents[i]);
    if (result != status::kOk) return result;
    uint32_t readBack = 0;
    (void)port.ReadWord(words[i], readBack);
    if (readBack != contents[i]) return status::kTransferError;
  }
  return status::kOk;
}

}  // namespace

int32_t FeedbackMemory::ReadParameter(std::string_view name, double& value) {
  const QrvParameter* parameter = FindQrvParameter(name);
  if (parameter == nullptr) return status::kInvalidParameter;
  int32_t result = EnterDiagnostics(link_);
  if (result != status::kOk) return result;
  MicrowirePort port(link_, shadow22_);
  result = port.Open();
  if (result != status::kOk) return result;
  uint32_t word = 0;
  result = port.ReadWord(parameter->word, word);
  uint32_t read = word & 0xFF;
  if (result == status::kOk && parameter->tenBits) {
    uint32_t below = 0;
    result = port.ReadWord(static_cast<uint8_t>(parameter->word - 1), below);
    read = read * 4 + ((below >> 6) & 0x03);
  }
  // A word that could not be read is that failure, not a value.
  (void)port.Release();
  if (result != status::kOk) return result;
  result = LeaveDiagnostics(link_);
  if (result == status::kOk) value = read;
  return result;
}

int32_t FeedbackMemory::WriteParameter(std::string_view name, double value) {
  const QrvParameter* parameter = FindQrvParameter(name);
  if (parameter == nullptr) return status::kInvalidParameter;
  const bool fastAllowed = FastRateSwitchAllows(link_);
  int32_t result = EnterDiagnostics(link_);
  if (result != status::kOk) return result;
  LinkRate rate(link_);
  (void)rate.GoFast(fastAllowed);
  link_.SleepFlushSleep(kRatePauseMs);
  MicrowirePort port(link_, shadow22_);
  result = port.Open();
  if (result != status::kOk) return result;
  result = port.WriteEnable();
  if (result == status::kOk) {
    result = WriteParameterWords(port, link_, *parameter, Truncated(value));
  }
  (void)port.WriteDisable();
  (void)port.Release();
  if (result != status::kOk) return result;
  result = LeaveDiagnostics(link_);
  if (result != status::kOk) return result;
  (void)rate.ReturnToNormal();
  link_.SleepFlushSleep(kRatePauseMs);
  return status::kOk;
}

int32_t FeedbackMemory::ReadCopy(std::array<uint8_t, kMotorDatabaseSize>& bytes, uint32_t pauseMs) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (pauseMs > 0) link_.Sleep(pauseMs);
    const int32_t result = registers_.ReadMtrByteLow(static_cast<uint32_t>(i), bytes[i]);
    if (result != status::kOk) return result;
  }
  return status::kOk;
}

int32_t FeedbackMemory::ReadMotorDatabase(std::array<int32_t, kMotorDatabaseSize>& values) {
  link_.SleepFlushSleep(kWordReadPauseMs);
  std::array<uint8_t, kMotorDatabaseSize> bytes{};
  int32_t result = ReadCopy(bytes, kWordReadPauseMs);
  if (result != status::kOk) return result;
  if (!MotorDatabaseSumCorrect<uint8_t>(bytes)) {
    // The drive may just be refreshing its copy: once more, after a while.
    link_.SleepFlushSleep(kRetryPauseMs);
    result = ReadCopy(bytes, kWordReadPauseMs);
    if (result != status::kOk) return result;
    if (!MotorDatabaseSumCorrect<uint8_t>(bytes)) return status::kWrongQrvChecksum;
  }
  for (size_t i = 0; i < bytes.size(); ++i) values[i] = bytes[i];
  link_.SleepFlushSleep(kWordReadPauseMs);
  return status::kOk;
}

int32_t FeedbackMemory::CheckMotorDatabase(MotorDatabaseValues values,
                                           MotorDatabaseReport& report) {
  report = MotorDatabaseReport{};
  int32_t result = ValidateMotorDatabase(values);
  if (result != status::kOk) return result;
  link_.SleepFlushSleep(kComparePauseMs);
  for (size_t i = 0; i < kMotorDatabaseSize; ++i) {
    uint8_t byte = 0;
    result = registers_.ReadMtrByteLow(static_cast<uint32_t>(i), byte);
    if (result != status::kOk) return result;
    if (byte == values[i]) continue;
    link_.SleepFlushSleep(kRetryPauseMs);
    ++report.retries;
    result = registers_.ReadMtrByteLow(static_cast<uint32_t>(i), byte);
    if (result != status::kOk) return result;
    if (byte != values[i]) {
      report.index = static_cast<int32_t>(i);
      report.readValue = byte;
      report.expected = values[i];
      return status::kQrvReadBackDiffers;
    }
  }
  return status::kOk;
}

int32_t FeedbackMemory::WriteMotorDatabase(MotorDatabaseValues values) {
  int32_t result = ValidateMotorDatabase(values);
  if (result != status::kOk) return result;
  result = EnterDiagnostics(link_);
  if (result != status::kOk) return result;
  MicrowirePort port(link_, shadow22_);
  result = port.Open();
  if (result != status::kOk) return result;
  result = port.WriteEnable();
  for (size_t k = 0; k < kWordPairs && result == status::kOk; ++k) {
    result = port.WriteWord(static_cast<uint8_t>(kFirstDatabaseWord + k), DatabaseWord(values, k));
  }
  (void)port.WriteDisable();
  (void)port.Release();
  if (result != status::kOk) return result;
  result = LeaveDiagnostics(link_);
  if (result != status::kOk) return result;
  for (size_t i = 0; i < kMotorDatabaseSize; ++i) {
    uint8_t byte = 0;
    result = registers_.ReadMtrByteLow(static_cast<uint32_t>(i), byte);
    if (result != status::kOk) return result;
    if (byte != values[i]) return status::kQrvReadBackDiffers;
  }
  return status::kOk;
}

int32_t FeedbackMemory::WriteVerifyMotorDatabase(MotorDatabaseValues values,
                                                 MotorDatabaseReport& report) {
  const bool fastAllowed = FastRateSwitchAllows(link_);
  report = MotorDatabaseReport{};
  int32_t result = ValidateMotorDatabase(values);
  if (result != status::kOk) return result;
  result = EnterDiagnostics(link_);
  if (result != status::kOk) result = EnterDiagnostics(link_);
  if (result != status::kOk) return result;
  LinkRate rate(link_);
  (void)rate.GoFast(fastAllowed);
  link_.SleepFlushSleep(kRatePauseMs);

  // Only the pairs that differ from what the drive holds are written.
  std::array<uint8_t, kMotorDatabaseSize> copy{};
  result = ReadCopy(copy, 0);
  if (result != status::kOk) return result;

  MicrowirePort port(link_, shadow22_);
  result = port.Open();
  if (result != status::kOk) return result;
  result = port.WriteEnable();
  if (result != status::kOk) {
    (void)port.Release();
    return result;
  }
  link_.SleepFlushSleep(kRatePauseMs);

  // Ends the write of pair k with `outcome`, the device write-protected and the port released.
  const auto fail = [&](size_t k, int32_t outcome) {
    (void)port.WriteDisable();
    (void)port.Release();
    report.index = static_cast<int32_t>(k);
    return outcome;
  };
  for (size_t k = 0; k < kWordPairs; ++k) {
    if (copy[2 * k] == values[2 * k] && copy[2 * k + 1] == values[2 * k + 1]) continue;
    const uint16_t word = DatabaseWord(values, k);
    const auto address = static_cast<uint8_t>(kFirstDatabaseWord + k);
    const int32_t low = values[2 * k];
    const auto index = static_cast<int32_t>(k);
    result = port.WriteWord(address, word);
    if (result != status::kOk) result = port.WriteWord(address, word);
    if (result != status::kOk) return fail(k, (result * 1000 + low) * 1000 + index);
    uint32_t readBack = 0;
    (void)port.ReadWord(address, readBack);
    report.readValue = static_cast<int32_t>(readBack);
    if (readBack == word) continue;

    link_.SleepFlushSleep(kRetryPauseMs);
    ++report.retries;
    result = port.WriteWord(address, word);
    if (result != status::kOk) return fail(k, ((result + 1) * 1000 + low) * 1000 + index);
    (void)port.ReadWord(address, readBack);
    report.readValue = static_cast<int32_t>(readBack);
    if (readBack == word) continue;
    if (readBack != 0) {
      report.expected = word;
      return fail(k, status::kTransferError);
    }
    // A word that reads 0 may still be programming: one more look, after a while.
    link_.SleepFlushSleep(kRetryPauseMs);
    ++report.retries;
    (void)port.ReadWord(address, readBack);
    report.readValue = static_cast<int32_t>(readBack);
    if (readBack != word) {
      report.expected = word;
      return fail(k, status::kVerifyFailed);
    }
  }
  (void)port.WriteDisable();
  (void)port.Release();
  result = LeaveDiagnostics(link_);
  if (result != status::kOk) result = LeaveDiagnostics(link_);
  if (result != status::kOk) return result;
  (void)rate.ReturnToNormal();
  link_.SleepFlushSleep(kRatePauseMs);
  return status::kOk;
}

int32_t FeedbackMemory::ReadDeviceInformation(DeviceInformation& info) {
  DeviceInformation read{};
  for (uint32_t i = 0; i < read.size(); ++i) {
    uint8_t byte = 0;
    const int32_t result = registers_.ReadMtrByte(kFirstInformationByte + i, byte);
    if (result != status::kOk) return result;
    read[i] = byte;
  }
  info = read;
  return status::kOk;
}

}  // namespace tamrix::feedback
