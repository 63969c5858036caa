// Exported parameter-set operations on the current node: whole sets between its offline copy and
// the drive's registers or NV, the factory defaults, and a parameter file combined with the
// drive's NV in one call.
#include "tamrix.h"
#include "tamrix/access/set_operations.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::DefaultSet;
using tamrix::FileKind;
using tamrix::Library;
using tamrix::SetOperations;
namespace status = tamrix::status;

namespace {

template <typename Call>
int32_t Run(Call call) {
  return tamrix::Guarded([&] { return call(Library().setOperations); }, status::kTransferError);
}

}  // namespace

extern "C" {

int32_t RDFromDriveUser_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.ReadFromDrive(DefaultSet::kUser); });
}

int32_t RDFromDriveMfg_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.ReadFromDrive(DefaultSet::kManufacturer); });
}

int32_t WRToDriveUser_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.WriteToDrive(DefaultSet::kUser); });
}

int32_t WRToDriveMfg_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.WriteToDrive(DefaultSet::kManufacturer); });
}

int32_t RDFromNVUser_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.ReadFromNV(DefaultSet::kUser); });
}

int32_t RDFromNVMfg_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.ReadFromNV(DefaultSet::kManufacturer); });
}

int32_t WRToNVUser_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.WriteToNV(DefaultSet::kUser); });
}

void SetNVWriteHook_Tamrix(TamrixNVWriteHook hook, void* context) {
  const tamrix::ExportLock lock;
  Library().nvWriteHook = tamrix::NvWriteHook{hook, hook != nullptr ? context : nullptr};
}

int32_t WRToNVMfg_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.WriteToNV(DefaultSet::kManufacturer); });
}

int32_t SetDefaultUser_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.StoreDefaults(DefaultSet::kUser); });
}

int32_t SetDefaultMfg_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.StoreDefaults(DefaultSet::kManufacturer); });
}

int32_t SetParamsArray_Tamrix(void) {
  return Run([](SetOperations& sets) { return sets.LoadDefaults(); });
}

int32_t SetUserParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&](SetOperations& sets) { return sets.StoreFileToNV(FileKind::kUser, filename); });
}

int32_t SetMfgParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run(
      [&](SetOperations& sets) { return sets.StoreFileToNV(FileKind::kManufacturer, filename); });
}

int32_t GetUserParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run([&](SetOperations& sets) { return sets.CopyNVToFile(FileKind::kUser, filename); });
}

int32_t GetMfgParamsNV_TamrixT(const char* filename) {
  if (filename == nullptr) return status::kInvalidParameter;
  return Run(
      [&](SetOperations& sets) { return sets.CopyNVToFile(FileKind::kManufacturer, filename); });
}

}  // extern "C"
