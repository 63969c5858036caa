// The exported C interface of the link library: argument checks, the call, the status. No
// exception leaves these functions, and calls from several threads take their turns.
#include "commtamrix.h"

#include <cerrno>
#include <optional>
#include <string>

#include "commtamrix/comm_tamrix.h"
#include "commtamrix/status.h"
#include "commtamrix/text_copy.h"
#include "platform/exchange_priority.h"
#include "platform/export_lock.h"
#include "platform/module_version.h"

using commtamrix::TheCommTamrix;
namespace status = commtamrix::status;

namespace {

// Held by every export that touches the link for its whole run (see platform/export_lock.h): the
// port, the current transport and the register commands over them are shared by all callers.
struct CommTamrixExports;
using ExportLock = platform::ExportLock<CommTamrixExports>;

// Set on a thread while it runs the caller's frame hook.
thread_local bool tInFrameHook = false;

// The hook is told of an export's bytes after the export has let go of the lock, so that it never
// runs with the link held: it may call the parameter library, which takes its own lock before
// this one, without the two locks ever being taken the other way round. A link function called
// from inside it is refused at once, since its bytes would call the hook again.
// An exception the hook throws is ignored, as it was when the hook ran inside the export.
void DeliverTrace(const commtamrix::FrameTrace& trace) noexcept {
  if (trace.batches.empty()) return;
  tInFrameHook = true;
  try {
    trace.Deliver();
  } catch (...) {
  }
  tInFrameHook = false;
}

// Nothing in the link throws by design; an allocation failure is reported as a failed transfer.
template <typename Call>
int32_t Guarded(Call call) noexcept {
  if (tInFrameHook) return status::kInFrameHook;
  int32_t result = status::kTransferError;
  commtamrix::FrameTrace trace;
  try {
    const ExportLock lock;
    const platform::PriorityCall priorityCall(TheCommTamrix().Priority());
    try {
      result = call();
    } catch (...) {
      result = status::kTransferError;
    }
    trace = TheCommTamrix().Serial().TakeTrace();
  } catch (...) {
    return status::kTransferError;
  }
  DeliverTrace(trace);
  return result;
}

constexpr std::string_view kProductVersion = TAMRIX_VERSION_STRING;
// __DATE__ is "Mmm dd yyyy" with a blank-padded day, __TIME__ "hh:mm:ss".
constexpr std::string_view kBuildStamp = __DATE__ " " __TIME__;

}  // namespace

extern "C" {

int32_t InitComPort(uint32_t port, int32_t baud) {
  return Guarded([&] {
    const int32_t result = TheCommTamrix().InitComPort(port, baud);
    if (result == status::kNoSuchPort && TheCommTamrix().LastOpenError() != 0) {
      errno = TheCommTamrix().LastOpenError();
    }
    return result;
  });
}

int32_t ChangeBaudRate(int32_t baud) {
  return Guarded([&] { return TheCommTamrix().ChangeBaudRate(baud); });
}

int32_t FlushPort(void) {
  return Guarded([] { return TheCommTamrix().FlushPort(); });
}

int32_t GetComport(void) {
  const ExportLock lock;
  return static_cast<int32_t>(TheCommTamrix().ComPort());
}

int32_t GetCommType(void) {
  const ExportLock lock;
  return static_cast<int32_t>(TheCommTamrix().CommType());
}

int32_t ChangeGetSleepTime(int32_t ms) {
  const ExportLock lock;
  return TheCommTamrix().ChangeGetSleepTime(ms);
}

int32_t CommTamrixVersion(char* text) {
  // The version resource of the module this code is linked into: the DLL as a front end loads it.
  static const char kInThisModule = 0;
  const std::optional<std::string> version =
      platform::ModuleProductVersion(&kInThisModule, kProductVersion);
  if (version) commtamrix::CopyText(text, *version);
  return 0;
}

int32_t CommTamrixCompileTime(char* text) {
  commtamrix::CopyText(text, kBuildStamp);
  return 0;
}

int32_t GetVarFromFPGA(uint32_t address, uint32_t* value, uint32_t* reserved) {
  if (value == nullptr || reserved == nullptr) return status::kInvalidParameter;
  return Guarded([&] {
    uint32_t read = 0;
    const int32_t result = TheCommTamrix().Registers().GetVarFromFPGA(address, read);
    if (result == status::kOk) {
      *value = read;
      *reserved = 0;
    }
    return result;
  });
}

int32_t PutVarToFPGA(uint32_t address, uint32_t value) {
  return Guarded([&] { return TheCommTamrix().Registers().PutVarToFPGA(address, value); });
}

int32_t GetVarFromEEPROM(uint32_t eepromAddress, uint32_t* fpgaAddress, uint32_t* data) {
  if (fpgaAddress == nullptr || data == nullptr) return status::kInvalidParameter;
  return Guarded([&] {
    return TheCommTamrix().Registers().GetVarFromEEPROM(eepromAddress, *fpgaAddress, *data);
  });
}

int32_t PutVarToEEPROM(uint32_t eepromAddress, uint32_t fpgaAddress, uint32_t data) {
  return Guarded([&] {
    return TheCommTamrix().Registers().PutVarToEEPROM(eepromAddress, fpgaAddress, data);
  });
}

int32_t NVErase(void) {
  return Guarded([] { return TheCommTamrix().Registers().NVErase(); });
}

int32_t NVEraseUnit(uint32_t eepromAddress) {
  return Guarded([&] { return TheCommTamrix().Registers().NVEraseUnit(eepromAddress); });
}

int32_t SendISPByte(uint8_t value, uint8_t* reply) {
  if (reply == nullptr) return status::kWrongData;
  return Guarded([&] { return TheCommTamrix().Registers().SendISPByte(value); });
}

int32_t GetISPStatus(uint8_t* statusByte, uint32_t timeoutMs) {
  if (statusByte == nullptr) return status::kInvalidParameter;
  return Guarded([&] { return TheCommTamrix().Registers().GetISPStatus(*statusByte, timeoutMs); });
}

void SetFrameHook_CommTamrix(CommTamrixFrameHook hook, void* context) {
  const ExportLock lock;
  TheCommTamrix().Serial().SetFrameHook(hook, context);
}

int32_t InitRinglink(int32_t nodeNumber, int32_t controller, uint8_t useIp, const char* ipAddress,
                     int32_t ipPort, int32_t* ringlinkVersion, int32_t* /*errorCode*/,
                     char* /*errorMessage*/) {
  return Guarded([&] {
    return TheCommTamrix().InitRinglink(nodeNumber, controller, useIp != 0, ipAddress, ipPort,
                                        ringlinkVersion);
  });
}

int32_t KillRinglink(void) {
  return Guarded([] { return TheCommTamrix().KillRinglink(); });
}

int32_t GetMaxNumRinglinkAxes(int32_t* maxnodes) {
  if (maxnodes == nullptr) return status::kInvalidParameter;
  const ExportLock lock;
  *maxnodes = TheCommTamrix().GetMaxNumRinglinkAxes();
  return status::kOk;
}

int32_t CommXQLVersion(char* text) {
  const ExportLock lock;
  commtamrix::CopyText(text, TheCommTamrix().XQLVersion());
  return 0;
}

}  // extern "C"
