// Exported drive-configuration operations on the current node and on the drive on the link.
#include "tamrix.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::ExportLock;
using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

namespace {

// An access failure of an unexpected kind (allocation) is reported as a failed transfer.
template <typename Call>
int32_t Run(Call call) {
  return Guarded(call, status::kTransferError);
}

// Calls an operation with an output and writes the output only on success.
template <typename Operation>
int32_t WithOutput(int32_t* out, Operation operation) {
  if (out == nullptr) return status::kInvalidParameter;
  return Run([&] {
    int32_t value = 0;
    const int32_t result = operation(value);
    if (result == status::kOk) *out = value;
    return result;
  });
}

}  // namespace

extern "C" {

int32_t SetModel_Tamrix(int32_t model) {
  const ExportLock lock;
  Library().configuration().Current().model = model;
  return status::kOk;
}

int32_t GetModel_Tamrix(int32_t* model) {
  return WithOutput(model, [](int32_t& v) {
    v = Library().configuration().Current().model;
    return status::kOk;
  });
}

int32_t GetModelOnline_Tamrix(int32_t* model) {
  return WithOutput(model, [](int32_t& v) { return Library().configurationAccess().GetModelOnline(v); });
}

int32_t CKModel_Tamrix(void) {
  return Run([] { return Library().configurationAccess().CheckModel(); });
}

int32_t GetMode_Tamrix(int32_t* mode) {
  return WithOutput(mode, [](int32_t& v) { return Library().configurationAccess().GetMode(v); });
}

int32_t SetOpMode_Tamrix(int32_t opmode) {
  return Run([&] { return Library().configurationAccess().SetOpMode(opmode); });
}

int32_t GetModeOnline_Tamrix(int32_t* mode) {
  return WithOutput(mode, [](int32_t& v) {
    return Library().configurationAccess().GetModeOnline(false, v);
  });
}

int32_t GetModeOnline_GUI_Tamrix(int32_t* mode) {
  return WithOutput(mode, [](int32_t& v) {
    return Library().configurationAccess().GetModeOnline(true, v);
  });
}

int32_t SetOpModeOnline_Tamrix(int32_t opmode) {
  return Run([&] { return Library().configurationAccess().SetOpModeOnline(opmode); });
}

int32_t GetSetupS21_Tamrix(int32_t* setup1) {
  return WithOutput(setup1, [](int32_t& v) {
    v = Library().configuration().Current().setupS21;
    return status::kOk;
  });
}

int32_t SetSetupS21_Tamrix(int32_t setup1) {
  return Run([&] { return Library().configurationAccess().SetSetupS21(setup1); });
}

int32_t GetDriveType_Tamrix(int32_t* drivetype) {
  return WithOutput(drivetype, [](int32_t& v) {
    v = Library().configuration().Current().driveType;
    return status::kOk;
  });
}

int32_t SetDriveType_Tamrix(int32_t drivetype) {
  if (drivetype != tamrix::kDriveTypeSerial && drivetype != tamrix::kDriveTypeNetwork) {
    return status::kOutOfRange;
  }
  const ExportLock lock;
  Library().configuration().Current().driveType = drivetype;
  return status::kOk;
}

}  // extern "C"
