// The whole-set operations on the current node, each with its status in the operation's context
// as the drive's callers know it (1, or context x 10000 + error): its offline copy to and from
// the drive's registers and NV, the factory defaults, and parameter files, on their own or
// combined with the drive's NV in one call.
#pragma once

#include <cstdint>
#include <string>

#include "tamrix/access/parameter_files.h"
#include "tamrix/access/parameter_sets.h"
#include "tamrix/catalogue/default_tables.h"

namespace tamrix {

class DriveConfiguration;
class RegisterMap;
class OnlineAccess;
class VariableCatalogue;

class SetOperations {
 public:
  SetOperations(RegisterMap& registers, VariableCatalogue& catalogue, OnlineAccess& online,
                ParameterSets& sets, ParameterFiles& files)
      : registers_(registers), catalogue_(catalogue), online_(online), sets_(sets),
        files_(files) {}

  // The user or manufacturer set of the drive's registers or NV into the current node's copy
  // (reading the drive's model first, for the registers).
  int32_t ReadFromDrive(DefaultSet set);
  int32_t ReadFromNV(DefaultSet set);
  // The current node's copy of the set into the drive's registers or NV.
  int32_t WriteToDrive(DefaultSet set);
  int32_t WriteToNV(DefaultSet set);
  // The set's factory defaults into the current node's copy; for node 0, the drive, also into its
  // NV, with the unused cells erased. The manufacturer set keeps the drive's current-sensor
  // calibration.
  int32_t StoreDefaults(DefaultSet set);
  // Both sets' factory defaults into the current node's copy; the first failure is reported.
  int32_t LoadDefaults();

  // The current node's copy into a parameter file, and a file into it.
  int32_t WriteFile(FileKind kind, const std::string& path);
  int32_t ReadFile(FileKind kind, const std::string& path);
  // A parameter file into the drive's NV: a user file through a scratch node, so that its values
  // are translated for the drive's logic; a manufacturer file through the current node.
  int32_t StoreFileToNV(FileKind kind, const std::string& path);
  // The drive's NV into a parameter file, through the current node's copy.
  int32_t CopyNVToFile(FileKind kind, const std::string& path);

 private:
  struct FileHeader {
    int32_t model = 0;
    int32_t units = 0;
    int32_t driveType = 0;
    int32_t source = 0;
  };

  int CurrentNode();
  int32_t ReadFileHeader(int node, FileHeader& header);
  int32_t WriteRecords(FileKind kind, const std::string& path, const VariableList& records,
                       const FileHeader& header, int node);
  VariableList ReadSet(DefaultSet set);
  VariableList WriteSet(DefaultSet set);
  int32_t WriteListToNV(const VariableList& list, int node);
  int32_t EraseUnused();
  int32_t StoreManufacturerDefaults();

  RegisterMap& registers_;
  VariableCatalogue& catalogue_;
  OnlineAccess& online_;
  ParameterSets& sets_;
  ParameterFiles& files_;
};

}  // namespace tamrix
