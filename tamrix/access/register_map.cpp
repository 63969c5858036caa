#include "tamrix/access/register_map.h"

#include <algorithm>
#include <cctype>

#include "tamrix/access/variable_dictionary.h"
#include "tamrix/access/register_codec.h"
#include "status/drive_status.h"

namespace tamrix {
namespace {

constexpr std::string_view kFirstBiquad = "BQ0B2";
constexpr size_t kBiquadCount = 16;
// The indirect coefficient space: index register and data register.
constexpr uint32_t kCoefficientIndexRegister = 42;
constexpr uint32_t kCoefficientDataRegister = 108;
// EEPROM cells at and above this one hold the serial number, not register values.
constexpr int32_t kSerialNumberCell = 255;
constexpr uint32_t kWindowSize = 512;
constexpr uint32_t kWindowLowSize = 384;
constexpr uint32_t kWindowBankSize = 256;

struct CurrentLimitRow {
  int32_t fpgaAddress, eepromAddress, byteCount, msbPosition, bitWidth, formatCode, min, max;
};
constexpr CurrentLimitRow kILmtPlusOld{13, 12, 1, 3, 2, kFormatOldCurrentLimit, 0, 3};
constexpr CurrentLimitRow kILmtPlusNew{85, 45, 1, 7, 8, kFormatCurrentLimitPlus, 0, 151};
constexpr CurrentLimitRow kILmtMinusOld{13, 12, 1, 1, 2, kFormatOldCurrentLimit, 0, 3};
constexpr CurrentLimitRow kILmtMinusNew{84, 44, 1, 7, 8, kFormatCurrentLimitMinus, 256, 105};

const CurrentLimitRow& RowOf(CurrentLimit limit, CurrentLimitLayout layout) {
  const bool minus = limit == CurrentLimit::kMinus;
  if (layout == CurrentLimitLayout::kOld) return minus ? kILmtMinusOld : kILmtPlusOld;
  return minus ? kILmtMinusNew : kILmtPlusNew;
}

void ApplyRow(RegisterEntry& entry, const CurrentLimitRow& row) {
  entry.fpgaAddress = row.fpgaAddress;
  entry.eepromAddress = row.eepromAddress;
  entry.byteCount = row.byteCount;
  entry.msbPosition = row.msbPosition;
  entry.bitWidth = row.bitWidth;
  entry.formatCode = row.formatCode;
  entry.minA = entry.minB = row.min;
  entry.maxA = entry.maxB = row.max;
}

bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

RegisterMap::RegisterMap(DriveLink& link, VariableLayouts& layouts)
    : link_(link), layouts_(layouts), entries_(RegisterTable()) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    index_[Key(entries_[i].name)] = &entries_[i];
    if (entries_[i].name == kFirstBiquad) firstBiquad_ = i;
  }
  iLmtPlus_ = FindRegister(VariableDictionary::CurrentLimitEntryOf(CurrentLimit::kPlus).name);
  iLmtMinus_ = FindRegister(VariableDictionary::CurrentLimitEntryOf(CurrentLimit::kMinus).name);
  deadBand_ = FindRegister(VariableDictionary::DeadBand().name);
}

RegisterEntry RegisterMap::InForce(const RegisterEntry& entry) const {
  RegisterEntry laid = entry;
  if (&entry == iLmtPlus_ || &entry == iLmtMinus_) {
    const CurrentLimit limit = &entry == iLmtMinus_ ? CurrentLimit::kMinus : CurrentLimit::kPlus;
    ApplyRow(laid, RowOf(limit, layouts_.RegisterLayout(limit)));
  } else if (&entry == deadBand_) {
    VariableDictionary::DeadBand().layOut(layouts_, laid);
  }
  return laid;
}

std::optional<RegisterLayout> RegisterMap::LayoutNow(std::string_view name) const {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return std::nullopt;
  return InForce(*entry).Layout();
}

std::string RegisterMap::Key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// ---- The link's byte operations ----------------------------------------------------------

int32_t RegisterMap::ReadFpgaByte(int32_t address, uint8_t& byte) {
  uint32_t value = 0;
  const int32_t result = link_.ReadRegister(static_cast<uint32_t>(address), value);
  if (result == status::kOk) byte = static_cast<uint8_t>(value);
  return result;
}

int32_t RegisterMap::WriteFpgaByte(int32_t address, uint32_t value) {
  if (rememberedReads_) rememberedReads_->clear();
  return link_.WriteRegister(static_cast<uint32_t>(address), value);
}

int32_t RegisterMap::ReadCell(int32_t cell, uint32_t& fpgaAddress, uint8_t& data) {
  uint32_t address = 0;
  uint32_t value = 0;
  const int32_t result = link_.ReadCell(static_cast<uint32_t>(cell), address, value);
  if (result == status::kOk) {
    fpgaAddress = address;
    data = static_cast<uint8_t>(value);
  }
  return result;
}

int32_t RegisterMap::WriteCell(int32_t cell, int32_t fpgaAddress, uint32_t data) {
  return link_.WriteCell(static_cast<uint32_t>(cell), static_cast<uint32_t>(fpgaAddress), data);
}

RegisterEntry* RegisterMap::FindRegister(std::string_view name) {
  const auto it = index_.find(Key(name));
  return it == index_.end() ? nullptr : it->second;
}

const RegisterEntry* RegisterMap::FindRegister(std::string_view name) const {
  const auto it = index_.find(Key(name));
  return it == index_.end() ? nullptr : it->second;
}

std::optional<int32_t> RegisterMap::LiveLogicVersion() {
  int32_t version = 0;
  if (ReadRegister("LogicVer", version) != status::kOk) return std::nullopt;
  return version;
}

// Follows the connected drive's logic version. If it cannot be read the entry keeps the layout it
// has. `restoreNew` false: only the old layout is ever put in (the range check before a write).
void RegisterMap::AdaptCurrentLimit(std::string_view name, bool restoreNew) {
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    limit->followRegisterLayout(*this, limit->limit, restoreNew);
  }
}

std::optional<RegisterLayout> RegisterMap::GetRegisterLayout(std::string_view name) {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return std::nullopt;
  AdaptCurrentLimit(name, true);
  return InForce(*entry).Layout();
}

bool RegisterMap::GetRegisterRange(std::string_view name, int32_t selector, int32_t& min,
                                   int32_t& max, int32_t& node0Value) const {
  const RegisterEntry* found = FindRegister(name);
  if (found == nullptr) return false;
  const RegisterEntry entry = InForce(*found);
  min = selector != 0 ? entry.minA : entry.minB;
  max = selector != 0 ? entry.maxA : entry.maxB;
  node0Value = entry.nodeValue[0];
  return true;
}

int32_t RegisterMap::CheckRange(const RegisterEntry& entry, int32_t value, int32_t selector,
                                bool fbDivisorRule, bool acceptZeroCurrentLimit) {
  if (fbDivisorRule) return value != 0 ? status::kOk : status::kOutOfRange;
  if (entry.formatCode == kFormatCurrentLimitMinus) {
    // The byte register holds the top of the downward scale, 256, as 0.
    if (acceptZeroCurrentLimit && value == 0) return status::kOk;
    return value >= 105 && value <= 256 ? status::kOk : status::kOutOfRange;
  }
  const int32_t min = selector != 0 ? entry.minA : entry.minB;
  const int32_t max = selector != 0 ? entry.maxA : entry.maxB;
  // An unsigned four-byte value's range of 0 to -1 is its whole span, 0 to 2^32 - 1: every raw
  // value is in it (compared as signed, none would be).
  if (entry.byteCount == 4 && entry.formatCode >= kFormatUnsignedTwoBytes && min == 0 && max == -1) {
    return status::kOk;
  }
  return value >= min && value <= max ? status::kOk : status::kOutOfRange;
}

int32_t RegisterMap::GetNodeRaw(std::string_view name, int node, int32_t& value) const {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return status::kInvalidParameter;
  if (node < 0 || node >= kNodeCount) return status::kOutOfRange;
  value = entry->nodeValue[node];
  return status::kOk;
}

int32_t RegisterMap::SetNodeRaw(std::string_view name, int32_t value, int32_t selector, int node) {
  RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return status::kInvalidParameter;
  const int32_t inRange =
      CheckRange(InForce(*entry), value, selector, SameFolded(name, "FBDivisor"), false);
  if (inRange != status::kOk) return inRange;
  if (node < 0 || node >= kNodeCount) return status::kOutOfRange;
  entry->nodeValue[node] = value;
  return status::kOk;
}

// ---- FPGA -------------------------------------------------------------------------------------

int32_t RegisterMap::ReadFpgaOnce(const RegisterLayout& layout, int32_t& value) {
  const auto bytes = BytesOf(layout);
  if (!bytes || layout.fpgaAddress < 0) return status::kSystemError;
  std::array<uint8_t, 4> read{};
  for (int i = 0; i < *bytes; ++i) {
    if (const int32_t r = ReadFpgaByte(layout.fpgaAddress - i, read[i]); r != status::kOk) {
      return r;
    }
  }
  value = DecodeRaw(layout, std::span<const uint8_t>(read.data(), size_t(*bytes)));
  return status::kOk;
}

int32_t RegisterMap::ReadIndirect(const RegisterLayout& layout, int32_t& value) {
  const int32_t index = layout.fpgaAddress;
  uint8_t lower = 0;
  uint8_t upper = 0;
  if (WriteFpgaByte(kCoefficientIndexRegister, static_cast<uint32_t>(index)) != status::kOk ||
      ReadFpgaByte(kCoefficientDataRegister, lower) != status::kOk ||
      WriteFpgaByte(kCoefficientIndexRegister, static_cast<uint32_t>(index + 1)) != status::kOk ||
      ReadFpgaByte(kCoefficientDataRegister, upper) != status::kOk) {
    return status::kSystemError;
  }
  value = int32_t{upper} * 256 + lower;
  return status::kOk;
}

RegisterMap::RememberedReads::RememberedReads(RegisterMap& registers)
    : registers_(registers), outermost_(!registers.rememberedReads_) {
  if (outermost_) registers_.rememberedReads_.emplace();
}

RegisterMap::RememberedReads::~RememberedReads() {
  if (outermost_) registers_.rememberedReads_.reset();
}

int32_t RegisterMap::ReadRegister(std::string_view name, int32_t& value) {
  if (!rememberedReads_) return ReadRegisterFromDrive(name, value);
  const std::string key = Key(name);
  if (const auto known = rememberedReads_->find(key); known != rememberedReads_->end()) {
    if (known->second.status == status::kOk) value = known->second.value;
    return known->second.status;
  }
  // Reading may read another register first (a current limit asks for the logic version), which
  // lands in the map before this one.
  Reading reading{status::kOk, value};
  reading.status = ReadRegisterFromDrive(name, reading.value);
  if (rememberedReads_) rememberedReads_->insert_or_assign(key, reading);
  if (reading.status == status::kOk) value = reading.value;
  return reading.status;
}

int32_t RegisterMap::ReadRegisterFromDrive(std::string_view name, int32_t& value) {
  const auto layout = GetRegisterLayout(name);
  if (!layout) return status::kInvalidParameter;
  if (layout->IsIndirect()) return ReadIndirect(*layout, value);
  int32_t first = 0;
  if (const int32_t r = ReadFpgaOnce(*layout, first); r != status::kOk) return r;
  if (layout->isStatus) {
    value = first;
    return status::kOk;
  }
  int32_t second = 0;
  if (const int32_t r = ReadFpgaOnce(*layout, second); r != status::kOk) return r;
  // The command register moves while the drive runs; its second reading stands unconfirmed.
  if (name != "Command" && second != first) return status::kTransferError;
  value = second;
  return status::kOk;
}

int32_t RegisterMap::WriteFpgaBytes(const RegisterLayout& layout, int32_t value) {
  const auto bytes = BytesOf(layout);
  if (!bytes || layout.fpgaAddress < 0) return status::kSystemError;
  const int32_t top = layout.fpgaAddress;
  switch (*bytes) {
    case 1: {
      uint8_t current = 0;
      if (const int32_t r = ReadFpgaByte(top, current); r != status::kOk) return r;
      (void)WriteFpgaByte(top, EncodeOneByte(layout, value, current));
      break;
    }
    case 2: {
      uint8_t currentLower = 0;
      if (const int32_t r = ReadFpgaByte(top - 1, currentLower); r != status::kOk) return r;
      const TwoBytes pair = EncodeTwoBytes(layout, value, currentLower);
      (void)WriteFpgaByte(top - 1, pair.lower);
      (void)WriteFpgaByte(top, pair.upper);
      break;
    }
    default: {
      const auto wide = EncodeWide(value);
      for (int k = *bytes - 1; k >= 0; --k) (void)WriteFpgaByte(top - k, wide[size_t(*bytes - 1 - k)]);
      break;
    }
  }
  return status::kOk;
}

int32_t RegisterMap::WriteBiquadBlock(std::string_view name, int32_t value) {
  for (size_t i = firstBiquad_; i < firstBiquad_ + kBiquadCount; ++i) {
    const RegisterEntry& coefficient = entries_[i];
    int32_t v = 0;
    if (SameFolded(coefficient.name, name)) {
      v = value;
    } else if (const int32_t r = GetNodeRaw(coefficient.name, 0, v); r != status::kOk) {
      return r;
    }
    const auto index = static_cast<uint32_t>(coefficient.fpgaAddress);
    if (WriteFpgaByte(kCoefficientIndexRegister, index) != status::kOk ||
        WriteFpgaByte(kCoefficientDataRegister, static_cast<uint32_t>(v) & 0xFF) != status::kOk ||
        WriteFpgaByte(kCoefficientIndexRegister, index + 1) != status::kOk ||
        WriteFpgaByte(kCoefficientDataRegister, static_cast<uint32_t>(v >> 8)) != status::kOk) {
      return status::kSystemError;
    }
  }
  return status::kOk;
}

int32_t RegisterMap::WriteRegisterUnchecked(std::string_view name, int32_t value) {
  const auto layout = GetRegisterLayout(name);
  if (!layout) return status::kInvalidParameter;
  if (layout->IsIndirect()) {
    if (const int32_t r = WriteBiquadBlock(name, value); r != status::kOk) return r;
    return SetNodeRaw(name, value, 0, 0);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int32_t r = WriteFpgaBytes(*layout, value); r != status::kOk) return r;
    if (layout->byteCount == kTwoBytesNoReadBack) return status::kOk;
    int32_t readBack = 0;
    if (const int32_t r = ReadFpgaOnce(*layout, readBack); r != status::kOk) return r;
    if (readBack == value) return status::kOk;
  }
  return status::kTransferError;
}

int32_t RegisterMap::WriteRegister(std::string_view name, int32_t value, int32_t selector) {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return status::kInvalidParameter;
  AdaptCurrentLimit(name, false);
  const int32_t inRange = CheckRange(InForce(*entry), value, selector, name == "FBDivisor", true);
  if (inRange != status::kOk) return inRange;
  return WriteRegisterUnchecked(name, value);
}

// ---- EEPROM -----------------------------------------------------------------------------------

int32_t RegisterMap::ReadNvOnce(const RegisterLayout& layout, int32_t& value, bool checkAddress) {
  const auto bytes = BytesOf(layout);
  if (!bytes || layout.eepromAddress < 0) return status::kSystemError;
  std::array<uint8_t, 4> read{};
  for (int i = 0; i < *bytes; ++i) {
    uint32_t fpga = 0;
    if (const int32_t r = ReadCell(layout.eepromAddress - i, fpga, read[i]); r != status::kOk) {
      return r;
    }
    if (i == 0 && checkAddress && fpga != static_cast<uint32_t>(layout.fpgaAddress)) {
      return status::kAddressMismatch;
    }
  }
  value = DecodeRaw(layout, std::span<const uint8_t>(read.data(), size_t(*bytes)));
  return status::kOk;
}

int32_t RegisterMap::ReadIndirectNV(const RegisterLayout& layout, int32_t& value) {
  const int32_t cell = layout.eepromAddress;
  const int32_t index = layout.fpgaAddress;
  uint32_t fpga = 0;
  uint8_t lower = 0;
  uint8_t upper = 0;
  if (cell < 0 ||
      WriteCell(cell, kCoefficientIndexRegister, static_cast<uint32_t>(index)) != status::kOk ||
      ReadCell(cell + 1, fpga, lower) != status::kOk ||
      WriteCell(cell + 2, kCoefficientIndexRegister, static_cast<uint32_t>(index + 1)) !=
          status::kOk ||
      ReadCell(cell + 3, fpga, upper) != status::kOk) {
    return status::kSystemError;
  }
  value = int32_t{upper} * 256 + lower;
  return status::kOk;
}

int32_t RegisterMap::ReadRegisterNV(std::string_view name, int32_t& value) {
  const auto layout = GetRegisterLayout(name);
  if (!layout) return status::kInvalidParameter;
  if (layout->IsIndirect()) return ReadIndirectNV(*layout, value);
  int32_t first = 0;
  if (const int32_t r = ReadNvOnce(*layout, first, true); r != status::kOk) return r;
  int32_t second = 0;
  if (const int32_t r = ReadNvOnce(*layout, second, false); r != status::kOk) return r;
  if (first != second) return status::kTransferError;
  value = second;
  return status::kOk;
}

int32_t RegisterMap::WriteIndirectNV(const RegisterLayout& layout, int32_t value) {
  const int32_t cell = layout.eepromAddress;
  const auto index = static_cast<uint32_t>(layout.fpgaAddress);
  if (cell < 0 || WriteCell(cell, kCoefficientIndexRegister, index) != status::kOk ||
      WriteCell(cell + 1, kCoefficientDataRegister, static_cast<uint32_t>(value) & 0xFF) !=
          status::kOk ||
      WriteCell(cell + 2, kCoefficientIndexRegister, index + 1) != status::kOk ||
      WriteCell(cell + 3, kCoefficientDataRegister, static_cast<uint32_t>(value >> 8) & 0xFF) !=
          status::kOk) {
    return status::kSystemError;
  }
  return status::kOk;
}

int32_t RegisterMap::WriteNvBytes(const RegisterLayout& layout, int32_t value) {
  const auto bytes = BytesOf(layout);
  if (!bytes || layout.eepromAddress < 0) return status::kSystemError;
  const int32_t cell = layout.eepromAddress;
  const int32_t fpga = layout.fpgaAddress;
  switch (*bytes) {
    case 1: {
      uint32_t address = 0;
      uint8_t current = 0;
      if (const int32_t r = ReadCell(cell, address, current); r != status::kOk) return r;
      return WriteCell(cell, fpga, EncodeOneByte(layout, value, current));
    }
    case 2: {
      uint32_t address = 0;
      uint8_t currentLower = 0;
      if (const int32_t r = ReadCell(cell - 1, address, currentLower); r != status::kOk) return r;
      const TwoBytes pair = EncodeTwoBytes(layout, value, currentLower);
      if (const int32_t r = WriteCell(cell - 1, fpga - 1, pair.lower); r != status::kOk) return r;
      return WriteCell(cell, fpga, pair.upper);
    }
    default: {
      const auto wide = EncodeWide(value);
      for (int k = *bytes - 1; k >= 0; --k) {
        (void)WriteCell(cell - k, fpga - k, wide[size_t(*bytes - 1 - k)]);
      }
      return status::kOk;
    }
  }
}

int32_t RegisterMap::WriteRegisterNV(std::string_view name, int32_t value) {
  const auto layout = GetRegisterLayout(name);
  if (!layout) return status::kInvalidParameter;
  if (layout->IsIndirect()) return WriteIndirectNV(*layout, value);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const int32_t r = WriteNvBytes(*layout, value); r != status::kOk) return r;
    int32_t readBack = 0;
    if (const int32_t r = ReadNvOnce(*layout, readBack, false); r != status::kOk) return r;
    if (readBack == value) return status::kOk;
  }
  return status::kTransferError;
}

// ---- Node caches and the drive ----------------------------------------------------------------

int32_t RegisterMap::LoadNodeFromFPGA(std::string_view name, int node) {
  int32_t value = 0;
  if (const int32_t r = ReadRegister(name, value); r != status::kOk) return r;
  FindRegister(name)->nodeValue[NodeSlot(node)] = value;
  return status::kOk;
}

int32_t RegisterMap::LoadNodeFromNV(std::string_view name, int node) {
  int32_t value = 0;
  if (const int32_t r = ReadRegisterNV(name, value); r != status::kOk) return r;
  FindRegister(name)->nodeValue[NodeSlot(node)] = value;
  return status::kOk;
}

int32_t RegisterMap::StoreNodeToFPGA(std::string_view name, int node) {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return status::kInvalidParameter;
  return WriteRegisterUnchecked(name, entry->nodeValue[NodeSlot(node)]);
}

int32_t RegisterMap::StoreNodeToNV(std::string_view name, int node) {
  const RegisterEntry* entry = FindRegister(name);
  if (entry == nullptr) return status::kInvalidParameter;
  int32_t v = entry->nodeValue[NodeSlot(node)];
  if (const CurrentLimitEntry* limit = VariableDictionary::CurrentLimitEntryNamed(name)) {
    v = limit->nvValue(*this, limit->limit, name, v);
  }
  return WriteRegisterNV(name, v);
}

// ---- Layouts ----------------------------------------------------------------------------------

void RegisterMap::SetILmtPlusLayout(int32_t logicVersion) {
  LayoutPolicy::ApplyRegisterLayout(layouts_, CurrentLimit::kPlus, logicVersion);
}

void RegisterMap::SetILmtMinusLayout(int32_t logicVersion) {
  LayoutPolicy::ApplyRegisterLayout(layouts_, CurrentLimit::kMinus, logicVersion);
}

void RegisterMap::SetCurrentLimitLayouts(int32_t logicVersion) {
  LayoutPolicy::ApplyRegisterLayouts(layouts_, logicVersion);
}

bool RegisterMap::SetDeadBandLayout(int layout) { return layouts_.SetDeadBandLayout(layout); }

int32_t RegisterMap::LogicVersionOf(int node, const DriveConfiguration& configuration) {
  if (node >= 1 && node < kNodeCount) return configuration.Node(node).logicVersion;
  return LiveLogicVersion().value_or(0);
}

// ---- Motor-data window ------------------------------------------------------------------------

int32_t RegisterMap::ReadWindowByte(uint32_t address, bool keepBank, uint8_t& byte) {
  const uint32_t bank = address >= kWindowBankSize ? 1 : 0;
  const uint32_t low = address - bank * kWindowBankSize;
  const RegisterEntry* window = FindRegister("MTRAddress");
  const RegisterEntry* data = FindRegister("MTRData");
  uint8_t savedBank = 0;
  if (keepBank) {
    if (window == nullptr || ReadFpgaByte(window->fpgaAddress, savedBank) != status::kOk) {
      return status::kSystemError;
    }
  }
  if (window == nullptr || data == nullptr) return status::kSystemError;
  const int32_t bankRegister = window->fpgaAddress;
  const int32_t lowRegister = window->fpgaAddress - 1;
  // Each step is tried a second time before the window read gives up.
  const auto twice = [](auto step) {
    const int32_t r = step();
    return r == status::kOk ? r : step();
  };
  if (const int32_t r = twice([&] { return WriteFpgaByte(bankRegister, bank); }); r != status::kOk)
    return r;
  if (const int32_t r = twice([&] { return WriteFpgaByte(lowRegister, low); }); r != status::kOk)
    return r;
  uint8_t value = 0;
  if (const int32_t r = twice([&] { return ReadFpgaByte(data->fpgaAddress, value); });
      r != status::kOk)
    return r;
  if (keepBank) {
    if (const int32_t r = WriteFpgaByte(bankRegister, savedBank); r != status::kOk) return r;
  }
  byte = value;
  return status::kOk;
}

int32_t RegisterMap::ReadMtrByte(uint32_t address, uint8_t& byte) {
  if (address >= kWindowSize) return status::kWindowAddress;
  if (!rememberedReads_) return ReadWindowByte(address, true, byte);
  // Within a span a window byte (the logic's version among them) stands as first read, under a
  // key no register's upper-cased name can take. The window's writes change its address
  // registers alone (the bank put back, the low address left): what was read of any other
  // register stands.
  const std::string key = "window " + std::to_string(address);
  if (const auto known = rememberedReads_->find(key); known != rememberedReads_->end()) {
    if (known->second.status == status::kOk) byte = static_cast<uint8_t>(known->second.value);
    return known->second.status;
  }
  auto before = std::move(*rememberedReads_);
  uint8_t value = 0;
  const int32_t result = ReadWindowByte(address, true, value);
  if (!rememberedReads_) return result;
  before.erase(Key("MTRAddress"));
  before.erase(Key("MTRData"));
  rememberedReads_->merge(before);  // a reading made meanwhile is the newer one
  rememberedReads_->insert_or_assign(key, Reading{result, value});
  if (result == status::kOk) byte = value;
  return result;
}

int32_t RegisterMap::ReadMtrByteLow(uint32_t address, uint8_t& byte) {
  if (address >= kWindowLowSize) return status::kWindowAddress;
  return ReadWindowByte(address, false, byte);
}

int32_t RegisterMap::HighestEepromCell() const {
  int32_t highest = -1;
  for (const auto& tableEntry : entries_) {
    const RegisterEntry entry = InForce(tableEntry);
    if (entry.eepromAddress < 0 || entry.eepromAddress == kSerialNumberCell) continue;
    const int32_t top =
        entry.formatCode == kFormatIndirectCoefficient ? entry.eepromAddress + 3 : entry.eepromAddress;
    highest = std::max(highest, top);
  }
  return highest;
}

}  // namespace tamrix
