// Exported logic update: programming or verifying the drive's logic from an ISC or I00 file,
// erasing and reconfiguring its logic memory, and the sink that receives the progress messages.
#include "tamrix.h"
#include "tamrix/exports.h"
#include "tamrix/library.h"

using tamrix::ExportLock;
using tamrix::Guarded;
using tamrix::Library;
namespace status = tamrix::status;

namespace {

template <typename Call>
int32_t Run(Call call) {
  return Guarded(call, status::kTransferError);
}

}  // namespace

extern "C" {

void SetProgressSink_Tamrix(TamrixProgressSink sink, void* context) {
  const ExportLock lock;
  Library().logicUpdate.SetProgressSink(sink, context);
}

int32_t HandleISCFile_Tamrix(const char* filename, int32_t operation, int64_t hWnd) {
  return Run([&] { return Library().logicUpdate.HandleIscFile(filename, operation, hWnd); });
}

int32_t HandleI00File_Tamrix(const char* filename, int32_t operation, int64_t hWnd) {
  return Run([&] { return Library().logicUpdate.HandleI00File(filename, operation, hWnd); });
}

int32_t EraseFlash_Tamrix(void) {
  return Run([] { return Library().logicUpdate.EraseFlash(); });
}

int32_t ConfigFlash_Tamrix(void) {
  return Run([] { return Library().logicUpdate.ConfigFlash(); });
}

}  // extern "C"
