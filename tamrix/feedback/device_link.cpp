#include "tamrix/feedback/device_link.h"

#include "status/drive_status.h"

namespace tamrix::feedback {

int32_t DeviceLink::Read(uint32_t reg, uint32_t& value) { return drive_.ReadRegister(reg, value); }

int32_t DeviceLink::Write(uint32_t reg, uint32_t value) { return drive_.WriteRegister(reg, value); }

int32_t DeviceLink::ReadRetried(uint32_t reg, uint32_t& value) {
  const int32_t first = Read(reg, value);
  return first == status::kOk ? first : Read(reg, value);
}

int32_t DeviceLink::WriteRetried(uint32_t reg, uint32_t value) {
  const int32_t first = Write(reg, value);
  return first == status::kOk ? first : Write(reg, value);
}

bool DeviceLink::IsSerial() { return drive_.IsSerial(); }

int32_t DeviceLink::ChangeRate(int32_t baud) { return drive_.ChangeRate(baud); }

void DeviceLink::Flush() { (void)drive_.Flush(); }

uint32_t DeviceLink::TickMs() { return drive_.Clock().TickMs(); }

void DeviceLink::Sleep(uint32_t ms) { drive_.Clock().SleepMs(ms); }

void DeviceLink::BusyWait(uint32_t ms) { drive_.Clock().WaitMs(ms); }

}  // namespace tamrix::feedback
