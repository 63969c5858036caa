// The in-process wire between the link code and a simulated drive, on virtual time. Writing a
// frame costs its wire time; the drive's reply arrives after its own wire time and any injected
// delay; a read request that finds nothing lets its whole time-out pass on the virtual clock.
// A drive with DriveOptions::wireTime hears each byte as its stop bit arrives and answers a
// turnaround after it (sim/wire_time.h), so that an exchange costs exactly what the wire takes.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "platform/serial_port.h"
#include "sim/drive.h"
#include "sim/virtual_clock.h"
#include "sim/wire_time.h"

namespace sim {

class SimulatedLine {
 public:
  SimulatedLine(Drive& drive, VirtualClock& clock) : drive_(drive), clock_(clock) {}
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;

  // A port handle on this line; only one at a time (a second open gets null, like a busy tty).
  std::unique_ptr<platform::SerialPort> Open();
  bool IsOpen() const { return open_; }

  // Makes the port report pending output, so that every write is refused.
  void HoldOutputQueue(size_t bytes) { heldOutput_ = bytes; }
  // Makes the port refuse line settings (a rate the adapter cannot do).
  void RefuseLineSettings(bool refuse) { refuseSettings_ = refuse; }

  const std::optional<platform::LineSettings>& AppliedLine() const { return applied_; }
  const std::optional<platform::PortTimeouts>& AppliedTimeouts() const { return timeouts_; }
  // Bytes the client wrote, frames or not, in order.
  const std::vector<uint8_t>& Written() const { return written_; }
  // Forgets them, so that a long session does not keep every byte it sent.
  void ClearWritten() { written_.clear(); }
  size_t WriteRequests() const { return writeRequests_; }

  // Wire time of one character: start bit, 8 data bits, parity, stop bit.
  uint64_t CharacterUs() const;

 private:
  friend class SimulatedPort;
  struct Pending {
    uint8_t byte;
    uint64_t arrivesUs;
  };

  bool ApplyLine(const platform::LineSettings& settings);
  std::optional<size_t> Read(std::span<uint8_t> buffer);
  bool Write(std::span<const uint8_t> bytes);
  // Write for a drive paced as the wire: byte by byte, each answered from when it arrived.
  void WriteWireTimed(std::span<const uint8_t> bytes, uint64_t character);
  size_t ArrivedCount() const;

  Drive& drive_;
  VirtualClock& clock_;
  bool open_ = false;
  size_t heldOutput_ = 0;
  bool refuseSettings_ = false;
  std::optional<platform::LineSettings> applied_;
  std::optional<platform::PortTimeouts> timeouts_;
  platform::PortTimeouts active_{};
  std::deque<Pending> input_;
  std::vector<uint8_t> written_;
  size_t writeRequests_ = 0;
};

// COM port numbers wired to simulated lines; any other number does not exist.
class SimulatedPortOpener final : public platform::SerialPortOpener {
 public:
  void Connect(uint32_t comPort, SimulatedLine& line) { lines_[comPort] = &line; }
  std::unique_ptr<platform::SerialPort> Open(uint32_t comPort, int& error) override;
  size_t OpenAttempts() const { return attempts_; }

 private:
  std::map<uint32_t, SimulatedLine*> lines_;
  size_t attempts_ = 0;
};

}  // namespace sim
