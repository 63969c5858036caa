// Parameter sets: a whole set of variables moved between a node's offline copy and the drive on
// the link, either its working registers (the FPGA) or its non-volatile memory (the EEPROM), the
// factory defaults of a set loaded into the offline copy, and the erasing of the EEPROM cells
// that no variable occupies.
//
// The drive's logic generations store a few gains and filter frequencies, and the two current
// limits, in different raw formats. A node prepared offline keeps its raw values in the format of
// its own stored logic version; while one of them is written to a drive of another generation it
// is put into the drive's format, and afterwards the node gets back exactly the raw value it had.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tamrix/access/variable_layouts.h"
#include "tamrix/catalogue/default_tables.h"

namespace tamrix {

class DriveConfiguration;
class DriveLink;
class OfflineValues;
class OnlineAccess;
class ParameterFiles;
class RegisterMap;
class UnitScaling;
class VariableCatalogue;
class VariableLayouts;
struct VariableDefinition;

using VariableList = std::vector<const VariableDefinition*>;
using VariableSpan = std::span<const VariableDefinition* const>;

// A set transfer succeeded: kSetDone plus a count. Failures are error numbers below it.
inline constexpr int32_t kSetDone = 10000;

// The caller's say before each variable of a set write into NV: the names of the variables the
// write takes, the index of the one about to be written and their count; non-zero stops the write
// before that variable.
struct NvWriteHook {
  int32_t (*ask)(const char* const* names, int32_t index, int32_t count, void* context) = nullptr;
  void* context = nullptr;
};

class ParameterSets {
 public:
  // `nvWriteHook` is asked before each variable of a write into NV, as it is at that moment.
  ParameterSets(DriveLink& link, RegisterMap& registers, VariableCatalogue& catalogue,
                VariableLayouts& layouts, UnitScaling& scaling, OnlineAccess& online,
                OfflineValues& offline, ParameterFiles& files, const NvWriteHook& nvWriteHook)
      : link_(link), registers_(registers), catalogue_(catalogue), layouts_(layouts),
        scaling_(scaling), online_(online), offline_(offline), files_(files),
        nvWriteHook_(nvWriteHook) {}

  // Drive registers or NV into node n's offline copy, in list order, skipping the variables the
  // drive's logic does not have. First the drive's model and command units (and, from the
  // registers, setup switch S2-1) become the node's, and the node takes the drive's logic version,
  // since the values it receives are in that version's formats. kSetDone + list length, or the
  // first failure's status (the variables before it loaded, the ones after it untouched).
  int32_t LoadSetFromFPGA(VariableSpan list, int node);
  int32_t LoadSetFromNV(VariableSpan list, int node);

  // Node n's offline copy into the drive's registers: only the variables the drive's logic and
  // firmware have (the firmware version text is read first when the library has none). A failed
  // read-back (10) of a motor parameter the drive may take from its QRV device does not stop the
  // transfer. kSetDone + number of variables written, or the first failure's status.
  int32_t StoreSetToFPGA(VariableSpan list, int node);
  // Node n's offline copy into the drive's NV, every variable the drive's logic has, except one
  // whose cells later variables of the same write overwrite whole (see NvWrites). The hook, when
  // set, is asked before each variable; when it says stop, kStoppedByCaller. kSetDone + list
  // length, or the first failure's status.
  int32_t StoreSetToNV(VariableSpan list, int node);
  // The variables StoreSetToNV writes, in list order: those the drive's logic version has, less
  // any whose every NV bit a later one of them writes again into the same cell with the same
  // register. Two variables can share cells: on a drive without auxiliary feedback the four bytes
  // of AuxFBDivisor are GearIn and GearOut. Writing such a variable with the node's value of it
  // (which no file sets) would replace what the drive replays for the others at power-up until
  // their own writes come, and it would be overwritten by them in the end anyway.
  VariableList NvWrites(VariableSpan list, double driveLogicVersion) const;

  // Puts node n's cached value of one variable into the raw format of the drive's logic version
  // for a write, and afterwards restores exactly the value the node had. Node 0 is the drive
  // itself: its values are already in the drive's format. 1, or the status of a conversion that
  // cannot be made (the value then stays as it was and must not be written).
  int32_t TranslateForLogic(const VariableDefinition& variable, int node, int32_t nodeVersion,
                            int32_t driveVersion);
  int32_t RestoreFromLogic(const VariableDefinition& variable, int node, int32_t nodeVersion,
                           int32_t driveVersion);

  // The default table of the set for node n's link or drive type, logic and model, through the
  // parameter-file text routine with torque units. 1; the link type when it is neither 1 nor 2;
  // entry x 100 + error for the user set and the plain error for the manufacturer set.
  int32_t LoadDefaults(DefaultSet set, int node);

  // Erases the EEPROM cells above the register map's highest cell up to cell 230 (the serial
  // number's block above it is kept). 1 or the first failure's status.
  int32_t EraseUnusedNV();

  // The user variables written to a drive: without the four the network controller owns when the
  // link is the network.
  VariableList UserWriteSet() const;
  // The user variables a parameter file carries, narrowed to what the drive's firmware has.
  VariableList FirmwareUserFileSet();

 private:
  friend class VariableDictionary;
  // What TranslateForLogic changed, for RestoreFromLogic.
  struct Translation {
    const VariableDefinition* variable = nullptr;
    int node = 0;
    int32_t savedRaw = 0;
    bool valueChanged = false;
  };

  int32_t LoadSet(VariableSpan list, int node, bool fromRegisters);
  // The drive's raw "LogicVer" and its value read online; the second read's failure is the
  // transfer's.
  int32_t ReadDriveVersions(int32_t& raw, double& value);
  void TakeDriveLogicVersion(int node, double version);
  int32_t TranslateCurrentLimit(const VariableDefinition& variable, CurrentLimit limit, int node,
                                int32_t nodeVersion, int32_t driveVersion);
  void StoreCached(const char* name, int node, int32_t value);

  DriveConfiguration& Configuration();

  DriveLink& link_;
  RegisterMap& registers_;
  VariableCatalogue& catalogue_;
  VariableLayouts& layouts_;
  UnitScaling& scaling_;
  OnlineAccess& online_;
  OfflineValues& offline_;
  ParameterFiles& files_;
  const NvWriteHook& nvWriteHook_;
  Translation translation_;
  // The exact current-limit values of the node while they are in the drive's format.
  std::array<int32_t, 2> savedCurrentLimits_{};
};

}  // namespace tamrix
