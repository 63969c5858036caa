#include "sim/fault_history.h"

#include "sim/drive.h"
#include "sim/memory_window.h"

namespace sim {

FaultHistory::Log FaultHistory::FactoryLog() {
  Log log{};
  log[Address(0, 0)] = 3;
  log[Address(0, 1)] = 7;
  log[Address(1, 0)] = 12;
  return log;
}

std::optional<uint8_t> FaultHistory::Read(Drive& drive, uint8_t address) {
  if (address != kDataRegister) return std::nullopt;
  // MTRAddress is the window's address: the same two registers, the same banks.
  return log_[MemoryWindow::SelectedAddress(drive)];
}

}  // namespace sim
