// Exported parameter files of the current node: writing its user or manufacturer settings to a file
// and reading them back from one.
#include <string>
#include <vector>

#include "status/drive_status.h"
#include "tamrix.h"
#include "tamrix/access/parameter_files.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::FileKind;
using tamrix::Guarded;
using tamrix::Library;
using tamrix::ParameterFiles;
namespace status = tamrix::status;
using status::Context;
using status::WithContext;

namespace {

// The logic versions a user file may come from; another one is applied all the same and then
// reported.
constexpr int32_t kOldestUserFileVersion = 2;
constexpr int32_t kNewestUserFileVersion = 4;
constexpr int32_t kWrongFileVersion = drive_status::kWrongFileVersion;

// A null name is a name no file has.
std::string PathOf(const char* filename) { return filename != nullptr ? filename : ""; }

int32_t WriteCurrentNode(const char* filename, FileKind kind) {
  tamrix::TamrixLibrary& library = Library();
  tamrix::DriveConfiguration& configuration = library.configuration();
  const int node = configuration.CurrentNode();

  // What the file states about the drive: model, command units (from the operating mode and
  // setup switch), variant and command source.
  const int32_t model = configuration.Node(node).model;
  int32_t units = 0;
  if (const int32_t r = library.configurationAccess().GetMode(units); r != status::kOk) {
    return WithContext(Context::kDriveModeOrModel, r);
  }
  const int32_t driveType = configuration.Node(node).driveType;
  int32_t source = 0;
  if (const int32_t r = library.configurationAccess().GetCommandSource(node, source);
      r != status::kOk) {
    return WithContext(Context::kDriveModeOrModel, r);
  }

  ParameterFiles files(library);
  const std::vector<const tamrix::VariableDefinition*> records =
      kind == FileKind::kUser ? files.UserFileList(node) : files.MfgFileList(node);
  const int32_t result =
      files.WriteFile(PathOf(filename), records, kind, model, units, driveType, source, node);
  return result < tamrix::kWriteDone ? WithContext(Context::kWriteFile, result) : status::kOk;
}

int32_t ReadCurrentNode(const char* filename, FileKind kind) {
  tamrix::TamrixLibrary& library = Library();
  const int node = library.configuration().CurrentNode();
  tamrix::AppliedHeader applied;
  // A user file brings its logic version with it; a manufacturer file goes with the node's.
  const bool user = kind == FileKind::kUser;
  const int32_t result =
      ParameterFiles(library).ReadFile(PathOf(filename), kind, user, node, applied);
  if (result < tamrix::kWriteDone) return WithContext(Context::kReadFile, result);
  if (user &&
      (applied.version < kOldestUserFileVersion || applied.version > kNewestUserFileVersion)) {
    return kWrongFileVersion;
  }
  return status::kOk;
}

}  // namespace

extern "C" {

int32_t WRToFileUser_Tamrix(const char* filename) {
  return Guarded([&] { return WriteCurrentNode(filename, FileKind::kUser); },
                 WithContext(Context::kWriteFile, status::kSystemError));
}

int32_t WRToFileMfg_Tamrix(const char* filename) {
  return Guarded([&] { return WriteCurrentNode(filename, FileKind::kManufacturer); },
                 WithContext(Context::kWriteFile, status::kSystemError));
}

int32_t RDFromFileUser_Tamrix(const char* filename) {
  return Guarded([&] { return ReadCurrentNode(filename, FileKind::kUser); },
                 WithContext(Context::kReadFile, status::kSystemError));
}

int32_t RDFromFileMfg_Tamrix(const char* filename) {
  return Guarded([&] { return ReadCurrentNode(filename, FileKind::kManufacturer); },
                 WithContext(Context::kReadFile, status::kSystemError));
}

}  // extern "C"
