// The simulated drive, m7q-sim, started on a pseudo-terminal for one command and owned by this
// object: stopped and reaped when the object goes, whatever ends the command (a return, an
// exception, a stop signal). Only Linux runs the simulator; elsewhere starting one is refused.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tamrix_cli {

class SimulatorProcess {
 public:
  // Starts the simulator (TAMRIX_SIM, else the m7q-sim beside this program) listening at `baud`,
  // with its EEPROM in eepromFile when one is given and, with `motor`, running a motor and its
  // load (m7q-sim --motor); a LinkError when it does not start.
  SimulatorProcess(const std::optional<std::string>& eepromFile, int32_t baud, bool motor);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // The pseudo-terminal the simulated drive answers on.
  const std::string& Device() const { return device_; }

 private:
  pid_t pid_ = -1;
  std::string device_;
};

}  // namespace tamrix_cli
