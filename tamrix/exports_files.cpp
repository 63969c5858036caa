// Exported parameter files of the current node: writing its user or manufacturer settings to a file
// and reading them back from one.
#include <string>

#include "tamrix.h"
#include "tamrix/access/set_operations.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::FileKind;
using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;
using status::Context;
using status::WithContext;

namespace {

// A null name is a name no file has.
std::string PathOf(const char* filename) { return filename != nullptr ? filename : ""; }

}  // namespace

extern "C" {

int32_t WRToFileUser_Tamrix(const char* filename) {
  return Guarded([&] { return Library().setOperations.WriteFile(FileKind::kUser, PathOf(filename)); },
                 WithContext(Context::kWriteFile, status::kSystemError));
}

int32_t WRToFileMfg_Tamrix(const char* filename) {
  return Guarded(
      [&] { return Library().setOperations.WriteFile(FileKind::kManufacturer, PathOf(filename)); },
      WithContext(Context::kWriteFile, status::kSystemError));
}

int32_t RDFromFileUser_Tamrix(const char* filename) {
  return Guarded([&] { return Library().setOperations.ReadFile(FileKind::kUser, PathOf(filename)); },
                 WithContext(Context::kReadFile, status::kSystemError));
}

int32_t RDFromFileMfg_Tamrix(const char* filename) {
  return Guarded(
      [&] { return Library().setOperations.ReadFile(FileKind::kManufacturer, PathOf(filename)); },
      WithContext(Context::kReadFile, status::kSystemError));
}

}  // extern "C"
