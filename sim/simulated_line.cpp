#include "sim/simulated_line.h"

#include <algorithm>
#include <cerrno>

namespace sim {

class SimulatedPort final : public platform::SerialPort {
 public:
  explicit SimulatedPort(SimulatedLine& line) : line_(line) {}
  ~SimulatedPort() override { line_.open_ = false; }

  bool ApplyLineSettings(const platform::LineSettings& settings) override {
    return line_.ApplyLine(settings);
  }
  bool ApplyTimeouts(const platform::PortTimeouts& timeouts) override {
    line_.timeouts_ = timeouts;
    line_.active_ = timeouts;
    return true;
  }
  std::optional<size_t> InputQueueLength() override {
    if (line_.drive_.HungUp()) return std::nullopt;
    return line_.ArrivedCount();
  }
  std::optional<size_t> OutputQueueLength() override {
    if (line_.drive_.HungUp()) return std::nullopt;
    return line_.heldOutput_;
  }
  std::optional<size_t> Read(std::span<uint8_t> buffer) override { return line_.Read(buffer); }
  bool Write(std::span<const uint8_t> bytes) override { return line_.Write(bytes); }
  bool Drain() override { return !line_.drive_.HungUp(); }

 private:
  SimulatedLine& line_;
};

std::unique_ptr<platform::SerialPort> SimulatedLine::Open() {
  if (open_) return nullptr;
  open_ = true;
  return std::make_unique<SimulatedPort>(*this);
}

uint64_t SimulatedLine::CharacterUs() const {
  return sim::CharacterUs(applied_ ? applied_->baud : 19200);
}

bool SimulatedLine::ApplyLine(const platform::LineSettings& settings) {
  if (refuseSettings_ || settings.baud == 0 || drive_.HungUp()) return false;
  applied_ = settings;
  drive_.SetClientLine(settings.baud, settings.parity == platform::Parity::kOdd);
  return true;
}

size_t SimulatedLine::ArrivedCount() const {
  size_t n = 0;
  for (const auto& p : input_) {
    if (p.arrivesUs > clock_.NowUs()) break;
    ++n;
  }
  return n;
}

std::optional<size_t> SimulatedLine::Read(std::span<uint8_t> buffer) {
  if (drive_.HungUp() && input_.empty()) return std::nullopt;
  const uint64_t deadline =
      clock_.NowUs() +
      (uint64_t{active_.readPerByteMs} * buffer.size() + active_.readConstantMs) * 1000;
  size_t got = 0;
  while (got < buffer.size() && !input_.empty() && input_.front().arrivesUs <= deadline) {
    clock_.AdvanceToUs(input_.front().arrivesUs);
    buffer[got++] = input_.front().byte;
    input_.pop_front();
  }
  if (got < buffer.size()) clock_.AdvanceToUs(deadline);
  return got;
}

bool SimulatedLine::Write(std::span<const uint8_t> bytes) {
  if (drive_.HungUp()) return false;
  ++writeRequests_;
  written_.insert(written_.end(), bytes.begin(), bytes.end());
  const uint64_t character = CharacterUs();
  if (drive_.WireTimed()) {
    WriteWireTimed(bytes, character);
    return true;
  }
  clock_.AdvanceUs(character * bytes.size());  // the write returns once the bytes have left
  const uint64_t sentUs = clock_.NowUs();
  uint64_t lastUs = input_.empty() ? 0 : input_.back().arrivesUs;
  for (const Output& out : drive_.Receive(bytes)) {
    // Bytes queue behind one another on the wire.
    const uint64_t start = std::max(sentUs + uint64_t{out.delayMs} * 1000, lastUs);
    lastUs = start + character;
    input_.push_back({out.byte, lastUs});
  }
  return true;
}

void SimulatedLine::WriteWireTimed(std::span<const uint8_t> bytes, uint64_t character) {
  uint64_t lastUs = input_.empty() ? 0 : input_.back().arrivesUs;
  for (const uint8_t& byte : bytes) {
    clock_.AdvanceUs(character);  // this byte's stop bit has reached the drive
    const uint64_t heardUs = clock_.NowUs();
    for (const Output& out : drive_.Receive(std::span<const uint8_t>(&byte, 1))) {
      const uint64_t start =
          std::max(heardUs + kReplyTurnaroundUs + uint64_t{out.delayMs} * 1000, lastUs);
      lastUs = start + character;
      input_.push_back({out.byte, lastUs});
    }
  }
}

std::unique_ptr<platform::SerialPort> SimulatedPortOpener::Open(uint32_t comPort, int& error) {
  ++attempts_;
  const auto it = lines_.find(comPort);
  if (it == lines_.end()) {
    error = ENOENT;
    return nullptr;
  }
  auto port = it->second->Open();
  error = port ? 0 : EBUSY;
  return port;
}

}  // namespace sim
