#include "tamrix/access/online_access.h"

#include <cmath>

#include "platform/window_messages.h"
#include "tamrix/access/drive_configuration_access.h"
#include "tamrix/access/register_map.h"
#include "status/drive_status.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/access/variable_access.h"
#include "tamrix/access/variable_dictionary.h"
#include "tamrix/catalogue/variable_catalogue.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {
namespace {

// The serial number: one character per EEPROM cell from 255 down to 232, each cell tagged with
// register 127; a cell holding 0 or 255 ends it.
constexpr uint32_t kSerialTopCell = 255;
constexpr uint32_t kSerialCells = 24;
constexpr uint32_t kSerialTag = 127;
// Bytes of the motor-data window naming the logic version: major, minor, letter.
constexpr uint32_t kMajorVersionByte = 511;
constexpr uint32_t kMinorVersionByte = 510;
constexpr uint32_t kLetterVersionByte = 509;
// EEPROM cells of the factory test results.
constexpr uint32_t kFactoryTestPassCell = 42;
constexpr uint32_t kFactoryTestFailCell = 43;


bool IsText(std::string_view name) { return name == "SerialNum" || name == "VerLW"; }

}  // namespace

int32_t OnlineAccess::RefreshCurrentLimitCode(std::string_view name, bool setLayout) {
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    limit->followDriveLogic(*this, limit->limit, setLayout);
  }
  return status::kOk;
}

int32_t OnlineAccess::ReadVariableOnline(std::string_view name, double& value) {
  RefreshCurrentLimitCode(name, true);
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  LiveRegisters drive = Drive();
  return variables_.Get(*definition, name, drive, value);
}

int32_t OnlineAccess::WriteVariableOnline(std::string_view name, double value) {
  RefreshCurrentLimitCode(name, false);
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr) return status::kInvalidParameter;
  LiveRegisters drive = Drive();
  return variables_.Put(*definition, name, drive, value);
}

LiveRegisters OnlineAccess::Drive() {
  const DriveConfiguration& config = catalogue_.configuration();
  return LiveRegisters(registers_, config.onlineUnits, config.onlineModel);
}

int32_t OnlineAccess::GetVariable(std::string_view name, double& value) {
  if (IsText(name)) return status::kInvalidParameter;
  if (name == "FTPass" || name == "FTFail") {
    uint32_t fpga = 0, data = 0;
    const uint32_t cell = name == "FTPass" ? kFactoryTestPassCell : kFactoryTestFailCell;
    if (const int32_t r = link_.ReadCell(cell, fpga, data); r != status::kOk) return r;
    value = data;
    return status::kOk;
  }
  return ReadVariableOnline(name, value);
}

int32_t OnlineAccess::PutVariable(std::string_view name, double value) {
  if (IsText(name)) return status::kInvalidParameter;
  if (name == "OpMode") {
    return DriveConfigurationAccess(catalogue_.configuration(), registers_)
        .SetOpModeOnline(TruncToInt(value));
  }
  return WriteVariableOnline(name, value);
}

int32_t OnlineAccess::ReadSerialNumber(std::string& text) {
  for (uint32_t i = 0; i < kSerialCells; ++i) {
    uint32_t fpga = 0, data = 0;
    if (const int32_t r = link_.ReadCell(kSerialTopCell - i, fpga, data); r != status::kOk) {
      return r;
    }
    if (data == 0 || data == 255) break;
    text.push_back(static_cast<char>(data));
  }
  return status::kOk;
}

int32_t OnlineAccess::ReadLogicVersionText(std::string& text) {
  double savedAddress = 0.0;
  if (const int32_t r = ReadVariableOnline("MTRAddress", savedAddress); r != status::kOk) return r;
  uint8_t major = 0, minor = 0, letter = 0;
  if (const int32_t r = registers_.ReadMtrByte(kMajorVersionByte, major); r != status::kOk) return r;
  if (major >= 128 && major <= 254) {
    text += 'S';
    text += static_cast<char>(major - 80);
  } else {
    text += std::to_string(major);
  }
  text += '.';
  if (major != lastMajorVersionByte_) {
    LayoutPolicy::ApplyDeadBand(layouts_, major);
    lastMajorVersionByte_ = major;
  }
  if (const int32_t r = registers_.ReadMtrByte(kMinorVersionByte, minor); r != status::kOk) return r;
  text += static_cast<char>('0' + minor);
  if (const int32_t r = registers_.ReadMtrByte(kLetterVersionByte, letter); r != status::kOk) {
    return r;
  }
  text += static_cast<char>('A' + letter);
  return WriteVariableOnline("MTRAddress", savedAddress);
}

int32_t OnlineAccess::GetString(std::string_view name, std::string& text) {
  double version = 0.0;
  if (const int32_t r = ReadVariableOnline("LOGICVER", version); r != status::kOk) return r;
  if (version < 3) return status::kWrongLogicVersion;
  std::string result;
  if (name == "SerialNum") {
    if (const int32_t r = ReadSerialNumber(result); r != status::kOk) return r;
  } else if (name == "VerLW") {
    if (const int32_t r = ReadLogicVersionText(result); r != status::kOk) return r;
  }
  catalogue_.firmwareVersion = result;
  text = std::move(result);
  return status::kOk;
}

int32_t OnlineAccess::PutString(std::string_view name, std::string_view text) {
  double version = 0.0;
  if (const int32_t r = ReadVariableOnline("LOGICVER", version); r != status::kOk) return r;
  if (version < 3) return status::kWrongLogicVersion;
  if (text.size() > kSerialCells) return status::kSerialNumberTooLong;
  if (name != "SerialNum") return status::kOk;
  for (uint32_t i = 0; i < kSerialCells; ++i) {
    const uint32_t data = i < text.size() ? static_cast<uint8_t>(text[i]) : 255u;
    if (const int32_t r = link_.WriteCell(kSerialTopCell - i, kSerialTag, data); r != status::kOk) {
      return r;
    }
  }
  return status::kOk;
}

uint8_t OnlineAccess::GetFaultHistory(int32_t historyEntry, int32_t index) {
  const double address = static_cast<double>(historyEntry) * 8.0 + index;
  double fault = 0.0;
  if (WriteVariableOnline("MTRAddress", address) == status::kOk) {
    (void)ReadVariableOnline("FaultHistory", fault);
  }
  return static_cast<uint8_t>(TruncToInt(fault) & 0xFF);
}

int32_t OnlineAccess::Sample(std::string_view name, int32_t count, int decimals,
                             Sampled& result) {
  // Nothing sampled has no mean: the caller gets a clear refusal rather than a division by zero.
  if (count < 1) return status::kInvalidParameter;
  double sum = 0.0;
  double squares = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    double value = 0.0;
    if (const int32_t r = ReadVariableOnline(name, value); r != status::kOk) return r;
    sum += value;
    squares += value * value;
    platform::DispatchOneWaitingMessage();
    if (sampleHook_ != nullptr) sampleHook_(sampleContext_);
  }
  const double n = count;
  // Rounding can leave a constant signal a tiny negative variance; its spread is 0.
  const double variance = std::fmax(Round(squares / n - sum * sum / n / n, 6), 0.0);
  result.mean = Round(sum / n, decimals);
  result.spread = Round(std::sqrt(variance), decimals);
  return status::kOk;
}

std::string OnlineAccess::OnlineUnitText(std::string_view name) {
  const VariableDefinition* definition = catalogue_.find(name);
  if (definition == nullptr || definition->name == nullptr) return {};
  int32_t source = 0;
  if (registers_.ReadRegister("CmdSrc", source) != status::kOk) return {};
  const bool torque = catalogue_.configuration().onlineUnits == kUnitsTorque;
  return VariableCatalogue::unitText(*definition, source == 1, torque);
}

}  // namespace tamrix
