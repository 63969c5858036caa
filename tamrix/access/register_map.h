// The register map: every variable's place in the drive, and the register operations on top of
// it. Reads are confirmed by a second read (or taken as one sample for status registers), writes
// are read back and retried once, EEPROM cells are checked for the register they belong to. Each
// of the seven nodes has its cache of raw values here: that cache is the offline copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tamrix/access/register_entry.h"
#include "tamrix/access/variable_layouts.h"
#include "tamrix/link/drive_link.h"

namespace tamrix {


class RegisterMap {
 public:
  RegisterMap(DriveLink& link, VariableLayouts& layouts);
  RegisterMap(const RegisterMap&) = delete;
  RegisterMap& operator=(const RegisterMap&) = delete;

  // Hash lookup of the name in any letter case. The entry's layout fields are the table's; the
  // current limits and DeadBand have the layout the layouts in force give them (LayoutNow). Its
  // node values are the node caches.
  RegisterEntry* FindRegister(std::string_view name);
  const RegisterEntry* FindRegister(std::string_view name) const;
  size_t size() const { return entries_.size(); }
  const RegisterEntry& at(size_t index) const { return entries_[index]; }

  // The layout, after adapting the current limits to the connected drive's logic version when
  // the name is spelt exactly as one of theirs.
  std::optional<RegisterLayout> GetRegisterLayout(std::string_view name);
  // The layout in force, without asking the drive.
  std::optional<RegisterLayout> LayoutNow(std::string_view name) const;
  // Range A (selector non-zero) or B, and node 0's cached value. False for an unknown name.
  bool GetRegisterRange(std::string_view name, int32_t selector, int32_t& min, int32_t& max,
                        int32_t& node0Value) const;

  // The node caches. Status 8 unknown name, 23 node outside 0-6 or value out of range.
  int32_t GetNodeRaw(std::string_view name, int node, int32_t& value) const;
  int32_t SetNodeRaw(std::string_view name, int32_t value, int32_t selector, int node);

  // Live FPGA access. While reads are remembered (RememberedReads), a register read before in
  // that span answers from its first reading, or fails again with that reading's status.
  int32_t ReadRegister(std::string_view name, int32_t& value);
  int32_t WriteRegister(std::string_view name, int32_t value, int32_t selector);
  int32_t WriteRegisterUnchecked(std::string_view name, int32_t value);

  // Live EEPROM access.
  int32_t ReadRegisterNV(std::string_view name, int32_t& value);
  int32_t WriteRegisterNV(std::string_view name, int32_t value);

  // Between the drive and a node's cache (a node outside 0-6 means node 0).
  int32_t LoadNodeFromFPGA(std::string_view name, int node);
  int32_t LoadNodeFromNV(std::string_view name, int node);
  int32_t StoreNodeToFPGA(std::string_view name, int node);
  int32_t StoreNodeToNV(std::string_view name, int node);

  void SetILmtPlusLayout(int32_t logicVersion);
  void SetILmtMinusLayout(int32_t logicVersion);
  // Both current limits' register layouts for a logic version.
  void SetCurrentLimitLayouts(int32_t logicVersion);
  bool SetDeadBandLayout(int layout);
  // DeadBand's field width in the layout in force: 5 or 6 bits.
  int DeadBandWidth() const { return layouts_.DeadBandWidth(); }

  // The logic version a node's values follow: for nodes 1-6 the one stored in their
  // configuration, for node 0 (and any other number) the drive's "LogicVer" register read live.
  // A drive that does not tell its version is taken for old logic: version 0.
  int32_t LogicVersionOf(int node, const DriveConfiguration& configuration);

  // A byte of the motor-data memory window (0-511), leaving the window's bank register as it was.
  int32_t ReadMtrByte(uint32_t address, uint8_t& byte);
  // The same for 0-383, without saving and restoring the bank register.
  int32_t ReadMtrByteLow(uint32_t address, uint8_t& byte);

  // The highest EEPROM cell that any variable occupies, the serial-number block aside.
  int32_t HighestEepromCell() const;

  // For the life of one of these, each register is read from the drive once: a batch of
  // questions about a configuration that does not change meanwhile (which variables are enabled)
  // costs one reading of every register the answers depend on, not one per question. Any FPGA
  // write through the map forgets the registers read; a byte of the motor-data window read in
  // the span stays known to its end, and its reading forgets only the window's own registers.
  // Spans do not nest: an inner one adds nothing.
  class RememberedReads {
   public:
    explicit RememberedReads(RegisterMap& registers);
    ~RememberedReads();
    RememberedReads(const RememberedReads&) = delete;
    RememberedReads& operator=(const RememberedReads&) = delete;

   private:
    RegisterMap& registers_;
    bool outermost_;
  };

 private:
  friend class VariableDictionary;

  static std::string Key(std::string_view name);
  static int NodeSlot(int node) { return node >= 0 && node < kNodeCount ? node : 0; }
  std::optional<int32_t> LiveLogicVersion();
  void AdaptCurrentLimit(std::string_view name, bool restoreNew);
  // The entry with the layout in force: the table's, or the current limit's or DeadBand's.
  RegisterEntry InForce(const RegisterEntry& entry) const;
  static int32_t CheckRange(const RegisterEntry& entry, int32_t value, int32_t selector,
                            bool fbDivisorRule, bool acceptZeroCurrentLimit);

  int32_t ReadFpgaByte(int32_t address, uint8_t& byte);
  int32_t WriteFpgaByte(int32_t address, uint32_t value);
  int32_t ReadCell(int32_t cell, uint32_t& fpgaAddress, uint8_t& data);
  int32_t WriteCell(int32_t cell, int32_t fpgaAddress, uint32_t data);
  int32_t ReadFpgaOnce(const RegisterLayout& layout, int32_t& value);
  int32_t WriteFpgaBytes(const RegisterLayout& layout, int32_t value);
  int32_t ReadIndirect(const RegisterLayout& layout, int32_t& value);
  int32_t WriteBiquadBlock(std::string_view name, int32_t value);
  int32_t ReadNvOnce(const RegisterLayout& layout, int32_t& value, bool checkAddress);
  int32_t WriteNvBytes(const RegisterLayout& layout, int32_t value);
  int32_t ReadIndirectNV(const RegisterLayout& layout, int32_t& value);
  int32_t WriteIndirectNV(const RegisterLayout& layout, int32_t value);
  int32_t ReadWindowByte(uint32_t address, bool keepBank, uint8_t& byte);
  int32_t ReadRegisterFromDrive(std::string_view name, int32_t& value);

  struct Reading {
    int32_t status;
    int32_t value;
  };

  DriveLink& link_;
  VariableLayouts& layouts_;
  std::array<RegisterEntry, kRegisterEntryCount> entries_;
  std::unordered_map<std::string, RegisterEntry*> index_;
  size_t firstBiquad_ = 0;
  const RegisterEntry* iLmtPlus_ = nullptr;
  const RegisterEntry* iLmtMinus_ = nullptr;
  const RegisterEntry* deadBand_ = nullptr;
  // The readings of the current RememberedReads span, by key; none outside a span.
  std::optional<std::unordered_map<std::string, Reading>> rememberedReads_;
};

}  // namespace tamrix
