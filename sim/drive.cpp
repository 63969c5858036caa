#include "sim/drive.h"

#include <charconv>

namespace sim {
namespace {

constexpr uint8_t kGarbage = 0xE7;

struct FaultName {
  std::string_view name;
  FaultKind kind;
};

constexpr FaultName kFaultNames[] = {
    {"silence", FaultKind::kSilence},       {"late", FaultKind::kLateReply},
    {"wrong-byte", FaultKind::kWrongByte},  {"garbage", FaultKind::kGarbageByte},
    {"drop-write", FaultKind::kDropWrite},  {"eeprom-never-ready", FaultKind::kEepromNeverReady},
    {"hang-up", FaultKind::kHangUp},
};

// Takes a decimal number off the front of `rest`; false if there is none.
bool TakeNumber(std::string_view& rest, uint32_t& value) {
  const char* begin = rest.data();
  const char* end = rest.data() + rest.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin) return false;
  rest.remove_prefix(static_cast<size_t>(ptr - begin));
  return true;
}

}  // namespace

std::optional<Fault> ParseFault(std::string_view text) {
  const size_t nameEnd = text.find_first_of(":@x");
  const std::string_view name = text.substr(0, nameEnd);
  // No fault name contains one of the markers, so the first marker ends the name.
  Fault fault;
  bool known = false;
  for (const auto& entry : kFaultNames) {
    if (entry.name == name) {
      fault.kind = entry.kind;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  std::string_view rest = nameEnd == std::string_view::npos ? "" : text.substr(nameEnd);
  while (!rest.empty()) {
    const char marker = rest.front();
    rest.remove_prefix(1);
    uint32_t value = 0;
    if (!TakeNumber(rest, value)) return std::nullopt;
    switch (marker) {
      case ':': fault.delayMs = value; break;
      case '@':
        if (value == 0) return std::nullopt;
        fault.fromExchange = value;
        break;
      case 'x': fault.count = value; break;
      default: return std::nullopt;
    }
  }
  return fault;
}

Drive::Drive(platform::Clock& clock, DriveOptions options) : clock_(clock), options_(options) {}

void Drive::PowerUp() {
  registers_.fill(0);
  pendingCommand_.reset();
  for (auto& module : modules_) module->PowerUp(*this);
  for (auto& module : modules_) module->Boot(*this);
}

bool Drive::LineMatches() const {
  if (!clientOddParity_) return false;
  if (clientBaud_ == options_.baud) return true;
  for (const auto& module : modules_) {
    if (module->HearsBaud(*this, clientBaud_)) return true;
  }
  return false;
}

void Drive::SetClientLine(uint32_t baud, bool oddParity) {
  clientBaud_ = baud;
  clientOddParity_ = oddParity;
}

const Fault* Drive::FaultFor(FaultKind kind, uint32_t exchange) const {
  for (const auto& fault : faults_) {
    if (fault.kind == kind && fault.Covers(exchange)) return &fault;
  }
  return nullptr;
}

bool Drive::FaultActive(FaultKind kind) const { return FaultFor(kind, exchanges_) != nullptr; }

uint8_t Drive::ReadRegister(uint8_t address) {
  address &= 0x7F;
  for (auto& module : modules_) {
    if (const auto value = module->Read(*this, address)) return *value;
  }
  return registers_[address];
}

void Drive::WriteRegister(uint8_t address, uint8_t value) {
  address &= 0x7F;
  registers_[address] = value;
  for (auto& module : modules_) {
    if (module->Write(*this, address, value)) return;
  }
}

std::vector<Output> Drive::Receive(std::span<const uint8_t> bytes) {
  std::vector<Output> out;
  for (const uint8_t byte : bytes) {
    if (hungUp_) break;
    if (!LineMatches()) {
      // At the wrong rate or parity the UART sees framing errors, not frames.
      ++ignoredBytes_;
      pendingCommand_.reset();
      continue;
    }
    if (!pendingCommand_) {
      bool taken = false;
      for (auto& module : modules_) {
        if (module->TakeRawByte(*this, byte)) {
          taken = true;
          break;
        }
      }
      if (!taken) pendingCommand_ = byte;
    } else {
      const uint8_t command = *pendingCommand_;
      pendingCommand_.reset();
      HandleFrame(command, byte, out);
    }
    // What the drive sent of its own accord while handling the byte goes out behind its reply.
    for (const Output& sent : TakeSent()) out.push_back(sent);
  }
  return out;
}

std::vector<Output> Drive::ReceiveFrame(uint8_t command, uint8_t data) {
  std::vector<Output> out;
  networkFrame_ = true;
  if (!hungUp_) HandleFrame(command, data, out);
  networkFrame_ = false;
  return out;
}

void Drive::SetFrameLogBound(size_t frames) {
  logBound_ = frames;
  if (log_.size() > frames) log_.erase(log_.begin(), log_.end() - static_cast<ptrdiff_t>(frames));
}

void Drive::Log(const FrameRecord& record) {
  if (observer_ != nullptr) observer_(record, observerContext_);
  if (logBound_ == 0) return;
  if (log_.size() >= logBound_) {
    log_.erase(log_.begin(), log_.end() - static_cast<ptrdiff_t>(logBound_ / 2));
  }
  log_.push_back(record);
}

void Drive::HandleFrame(uint8_t command, uint8_t data, std::vector<Output>& out) {
  const uint32_t exchange = ++exchanges_;
  FrameRecord record{exchange, command, data, std::nullopt, clock_.TickMs()};
  if (FaultFor(FaultKind::kHangUp, exchange) != nullptr) {
    hungUp_ = true;
    Log(record);
    return;
  }
  if (FaultFor(FaultKind::kSilence, exchange) != nullptr) {
    Log(record);
    return;
  }
  const uint8_t address = static_cast<uint8_t>(command >> 1);
  uint8_t reply = data;  // a write is acknowledged with its data byte; the value is not examined
  if ((command & 1) != 0) {
    if (FaultFor(FaultKind::kDropWrite, exchange) == nullptr) WriteRegister(address, data);
  } else {
    reply = ReadRegister(address);
  }
  if (FaultFor(FaultKind::kWrongByte, exchange) != nullptr) reply = static_cast<uint8_t>(~reply);
  uint32_t delay = 0;
  if (const Fault* late = FaultFor(FaultKind::kLateReply, exchange)) delay = late->delayMs;
  out.push_back({reply, delay});
  if (FaultFor(FaultKind::kGarbageByte, exchange) != nullptr) out.push_back({kGarbage, delay});
  record.reply = reply;
  Log(record);
}

}  // namespace sim
