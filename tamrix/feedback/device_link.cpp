#include "tamrix/feedback/device_link.h"

#include "commtamrix.h"
#include "tamrix/feedback/feedback_status.h"
#include "tamrix/feedback/link_clock.h"

namespace tamrix::feedback {
namespace {

constexpr int32_t kSerialLink = 1;

}  // namespace

int32_t DeviceLink::Read(uint32_t reg, uint32_t& value) {
  uint32_t reserved = 0;
  return GetVarFromFPGA(reg, &value, &reserved);
}

int32_t DeviceLink::Write(uint32_t reg, uint32_t value) { return PutVarToFPGA(reg, value); }

int32_t DeviceLink::ReadRetried(uint32_t reg, uint32_t& value) {
  const int32_t first = Read(reg, value);
  return first == status::kOk ? first : Read(reg, value);
}

int32_t DeviceLink::WriteRetried(uint32_t reg, uint32_t value) {
  const int32_t first = Write(reg, value);
  return first == status::kOk ? first : Write(reg, value);
}

bool DeviceLink::IsSerial() { return GetCommType() == kSerialLink; }

int32_t DeviceLink::ChangeRate(int32_t baud) { return ChangeBaudRate(baud); }

void DeviceLink::Flush() { (void)FlushPort(); }

uint32_t DeviceLink::TickMs() { return LinkClock().TickMs(); }

void DeviceLink::Sleep(uint32_t ms) { LinkClock().SleepMs(ms); }

void DeviceLink::BusyWait(uint32_t ms) { LinkClock().WaitMs(ms); }

}  // namespace tamrix::feedback
