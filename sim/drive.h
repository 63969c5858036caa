// A register-level model of an M7Q base unit as seen from its set-up connector: 128 FPGA
// registers answered frame by frame, modules that own special registers, a log of the frames
// (every one, or the newest within a bound) and an observer told of each as it is handled, and
// faults that can be switched on for chosen exchanges. It knows nothing of how bytes reach it:
// the in-process line and the pseudo-terminal server both feed it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "sim/drive_module.h"

namespace sim {

enum class FaultKind {
  kSilence,           // the drive does not hear the frame and does not answer
  kLateReply,         // the reply comes `delayMs` late
  kWrongByte,         // the reply byte is wrong (inverted)
  kGarbageByte,       // an extra garbage byte follows the reply
  kDropWrite,         // a write is acknowledged but not applied
  kEepromNeverReady,  // the EEPROM status bit never shows ready
  kHangUp,            // the line goes dead at this exchange
};

inline constexpr uint32_t kForever = std::numeric_limits<uint32_t>::max();

struct Fault {
  FaultKind kind = FaultKind::kSilence;
  uint32_t fromExchange = 1;  // 1-based number of the first frame affected
  uint32_t count = kForever;  // how many consecutive frames
  uint32_t delayMs = 0;       // kLateReply only

  bool Covers(uint32_t exchange) const {
    return exchange >= fromExchange && exchange - fromExchange < count;
  }
};

// "kind[:ms][@k][xN]", e.g. "late:400@3x2" or "hang-up@10"; kinds: silence, late, wrong-byte,
// garbage, drop-write, eeprom-never-ready, hang-up.
std::optional<Fault> ParseFault(std::string_view text);

struct FrameRecord {
  uint32_t exchange;  // 1-based
  uint8_t command;    // register * 2, +1 for a write
  uint8_t data;
  std::optional<uint8_t> reply;
  uint32_t atMs;
  bool IsWrite() const { return (command & 1) != 0; }
  uint8_t Register() const { return static_cast<uint8_t>(command >> 1); }
};

// A byte the drive sends back, `delayMs` after the frame that caused it arrived.
struct Output {
  uint8_t byte;
  uint32_t delayMs;
  // Sent of the drive's own accord (Drive::Send) rather than as the answer to a frame: on a
  // paced line it goes out at the rate the drive listens at by then, an answer at the rate its
  // frame came at.
  bool ownAccord = false;
};

struct DriveOptions {
  uint32_t baud = 19200;  // the rate the drive listens at
  // The line that serves the drive paces it as a real UART would (sim/wire_time.h).
  bool wireTime = false;
};

class Drive {
 public:
  static constexpr size_t kRegisters = 128;

  explicit Drive(platform::Clock& clock, DriveOptions options = {});
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  template <typename Module, typename... Args>
  Module& Add(Args&&... args) {
    auto module = std::make_unique<Module>(std::forward<Args>(args)...);
    Module& ref = *module;
    modules_.push_back(std::move(module));
    return ref;
  }

  // Clears the registers, lets every module reset (DriveModule::PowerUp), then lets every module
  // boot (DriveModule::Boot; the EEPROM replays its cells as register writes).
  void PowerUp();

  void Inject(const Fault& fault) { faults_.push_back(fault); }
  void ClearFaults() { faults_.clear(); }
  // Whether a fault of `kind` covers the exchange now being handled (or the last one handled).
  bool FaultActive(FaultKind kind) const;

  // The line as the client has set it. At any other rate or parity the drive hears only noise.
  void SetClientLine(uint32_t baud, bool oddParity);
  void SetListeningBaud(uint32_t baud) { options_.baud = baud; }
  uint32_t ListeningBaud() const { return options_.baud; }
  // Also true at a rate a module hears besides (DriveModule::HearsBaud).
  bool LineMatches() const;
  // Whether whatever serves the drive on a serial line paces it as the wire would.
  bool WireTimed() const { return options_.wireTime; }

  // Bytes from the client; returns what the drive sends back.
  std::vector<Output> Receive(std::span<const uint8_t> bytes);
  // One whole frame as a network interface hands it to the logic: handled, counted, logged and
  // faulted like a frame off the line, but beside the line's byte framing (a frame half received
  // on the byte path stays pending) and whatever the line is set to. Nothing once hung up.
  std::vector<Output> ReceiveFrame(uint8_t command, uint8_t data);
  bool HungUp() const { return hungUp_; }

  // A byte the drive sends of its own accord rather than as the reply to a frame (a status byte
  // of the logic-programming channel, for instance), `delayMs` after what is being handled
  // arrived. On the byte path it follows that byte's reply, in what Receive returns; while a
  // frame from a network interface is handled (ReceiveFrame) it stays queued for TakeSent.
  void Send(uint8_t byte, uint32_t delayMs = 0) { sent_.push_back({byte, delayMs, true}); }
  // The bytes sent of the drive's own accord and not handed out yet, oldest first.
  std::vector<Output> TakeSent() { return std::exchange(sent_, {}); }
  // Whether the frame being handled came from a network interface (ReceiveFrame) rather than
  // off the line.
  bool HandlingNetworkFrame() const { return networkFrame_; }

  // The plain register file (what the FPGA latched), bypassing modules.
  uint8_t Register(uint8_t address) const { return registers_[address & 0x7F]; }
  void SetRegister(uint8_t address, uint8_t value) { registers_[address & 0x7F] = value; }
  // A register as a frame reads or writes it, through the modules.
  uint8_t ReadRegister(uint8_t address);
  void WriteRegister(uint8_t address, uint8_t value);

  // The frames handled since the log was last cleared, oldest first: every one, unless a bound
  // is set.
  const std::vector<FrameRecord>& FrameLog() const { return log_; }
  void ClearFrameLog() { log_.clear(); }
  // The log holds at most `frames` frames, the newest (0: none). When it is full, its older half
  // goes at once, so that keeping it moves each frame at most once more on average. A drive served
  // for hours keeps a bound (m7q-sim's keep none); by default every frame is kept, for the tests
  // and measurements that read a whole run's traffic.
  void SetFrameLogBound(size_t frames);
  // Told of every frame as the drive handles it, whatever the log keeps; null for none.
  using FrameObserver = void (*)(const FrameRecord& frame, void* context);
  void SetFrameObserver(FrameObserver observer, void* context) {
    observer_ = observer;
    observerContext_ = context;
  }
  size_t IgnoredBytes() const { return ignoredBytes_; }
  // Frames handled since the drive was built; the next frame is exchange ExchangeCount() + 1.
  uint32_t ExchangeCount() const { return exchanges_; }
  platform::Clock& Clock() { return clock_; }

 private:
  void HandleFrame(uint8_t command, uint8_t data, std::vector<Output>& out);
  void Log(const FrameRecord& record);
  const Fault* FaultFor(FaultKind kind, uint32_t exchange) const;

  platform::Clock& clock_;
  DriveOptions options_;
  std::array<uint8_t, kRegisters> registers_{};
  std::vector<std::unique_ptr<DriveModule>> modules_;
  std::vector<Fault> faults_;
  std::vector<FrameRecord> log_;
  size_t logBound_ = std::numeric_limits<size_t>::max();
  FrameObserver observer_ = nullptr;
  void* observerContext_ = nullptr;
  std::optional<uint8_t> pendingCommand_;
  uint32_t exchanges_ = 0;
  uint32_t clientBaud_ = 0;
  bool clientOddParity_ = false;
  bool hungUp_ = false;
  size_t ignoredBytes_ = 0;
  std::vector<Output> sent_;
  bool networkFrame_ = false;
};

}  // namespace sim
