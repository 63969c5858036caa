// Exported online access: variables, texts, the fault log, sampling and raw bytes.
#include <cstring>
#include <string>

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

int32_t SampleInto(const char* varname, int32_t ct, double* mval, double* rval, int decimals) {
  tamrix::Sampled sampled{};
  const int32_t result = Library().online.Sample(varname, ct, decimals, sampled);
  if (result == status::kOk) {
    *mval = sampled.mean;
    *rval = sampled.spread;
  }
  return result;
}

}  // namespace

extern "C" {

int32_t GetVariableOnline_Tamrix(const char* varname, double* val) {
  if (varname == nullptr || val == nullptr) return status::kInvalidParameter;
  return Run([&] {
    double value = 0.0;
    const int32_t result = Library().online.GetVariable(varname, value);
    if (result == status::kOk) *val = value;
    return result;
  });
}

int32_t PutVariableOnline_Tamrix(const char* varname, double val) {
  if (varname == nullptr) return status::kInvalidParameter;
  return Run([&] { return Library().online.PutVariable(varname, val); });
}

int32_t GetStringOnline_Tamrix(const char* varname, char* /*unused*/, char* stringname) {
  if (varname == nullptr || stringname == nullptr) return status::kInvalidParameter;
  return Run([&] {
    std::string text;
    const int32_t result = Library().online.GetString(varname, text);
    if (result == status::kOk) tamrix::CopyText(stringname, text);
    return result;
  });
}

int32_t PutStringOnline_Tamrix(const char* varname, const char* stringname) {
  if (varname == nullptr || stringname == nullptr) return status::kInvalidParameter;
  return Run([&] { return Library().online.PutString(varname, stringname); });
}

int32_t GetFaultHistory_Tamrix(int32_t historyEntry, int32_t index, uint8_t* fault) {
  return Run([&] {
    const uint8_t value = Library().online.GetFaultHistory(historyEntry, index);
    if (fault != nullptr) *fault = value;
    return status::kOk;
  });
}

int32_t GetParmMeanRMS_Tamrix(const char* varname, int32_t ct, double* mval, double* rval,
                              char* unit) {
  if (varname == nullptr || mval == nullptr || rval == nullptr) return status::kInvalidParameter;
  return Run([&] {
    const int32_t result = SampleInto(varname, ct, mval, rval, 6);
    if (result == status::kOk && unit != nullptr) {
      tamrix::CopyText(unit, Library().online.OnlineUnitText(varname));
    }
    return result;
  });
}

int32_t GetParmMeanRMS_TamrixT(const char* varname, int32_t ct, double* mval, double* rval) {
  if (varname == nullptr || mval == nullptr || rval == nullptr) return status::kInvalidParameter;
  return Run([&] { return SampleInto(varname, ct, mval, rval, 3); });
}

void SetSampleHook_Tamrix(TamrixSampleHook hook, void* context) {
  const ExportLock lock;
  Library().online.SetSampleHook(hook, context);
}

int32_t ReadUnitFPGA_Tamrix(int32_t addr, int32_t* val) {
  if (val == nullptr) return status::kInvalidParameter;
  const ExportLock lock;
  uint32_t value = 0;
  const int32_t result = Library().link.ReadRegister(static_cast<uint32_t>(addr), value);
  if (result == status::kOk) *val = static_cast<int32_t>(value);
  return result;
}

int32_t WriteUnitFPGA_Tamrix(int32_t addr, int32_t val) {
  const ExportLock lock;
  return Library().link.WriteRegister(static_cast<uint32_t>(addr), static_cast<uint32_t>(val));
}

int32_t ReadUnitEEPROM_Tamrix(int32_t addr, int32_t* addrFPGA, int32_t* val) {
  if (addrFPGA == nullptr || val == nullptr) return status::kInvalidParameter;
  const ExportLock lock;
  uint32_t fpga = 0, data = 0;
  const int32_t result = Library().link.ReadCell(static_cast<uint32_t>(addr), fpga, data);
  if (result == status::kOk) {
    *addrFPGA = static_cast<int32_t>(fpga);
    *val = static_cast<int32_t>(data);
  }
  return result;
}

int32_t WriteUnitEEPROM_Tamrix(int32_t addr, int32_t addrFPGA, int32_t val) {
  const ExportLock lock;
  return Library().link.WriteCell(static_cast<uint32_t>(addr), static_cast<uint32_t>(addrFPGA),
                                 static_cast<uint32_t>(val));
}

}  // extern "C"
