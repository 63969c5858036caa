// bench-exchange: what one register exchange costs through libcommtamrix, measured on a real
// pseudo-terminal served by the drive simulator in this process.
//
//  1. GetVarFromFPGA against a bare loop on a second pseudo-terminal that does nothing but write
//     the two-byte frame, poll for the reply and read its one byte. Both run in interleaved
//     batches so that drift of the machine affects them alike; the ratios of the medians and of
//     the 99th percentiles say what the library adds to the round trip. The library runs each
//     exchange under its priority boost where the process may raise a thread to nice -20 (root,
//     CAP_SYS_NICE or RLIMIT_NICE); --no-boost gives that right up first, to compare.
//  2. The CPU time the calling thread spends while a silent drive lets the library's 300 ms reply
//     wait run out. The servers' threads belong to this process, so the figure is the calling
//     thread's own CPU time, not the process's.
//
// The program only reports; it exits 0 whatever the figures are (1 if it cannot set up or the
// drive does not answer at all).
#include <commtamrix.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/linux_tty.h"
#include "sim/pty_server.h"
#include "bench/served_drive.h"
#include "bench/timed_samples.h"
#include "sim/standard_drive.h"

namespace {

using bench::ServedDrive;

constexpr uint32_t kComPort = 9;
constexpr int32_t kBaud = 19200;
constexpr int kReplyTimeoutMs = 300;  // what the library waits for a reply byte
constexpr uint8_t kReadFiller = 0x55;  // second byte of a read frame

// Register 30 answers the logic version in its low nibble; the rest of it powers up as zero.
constexpr uint8_t kRegister = sim::LogicIdentity::kVersionRegister;
constexpr int kExpectedReply = sim::StandardDriveOptions{}.logicVersion & 0x0F;

constexpr double kMedianRatioTarget = 1.05;
constexpr double kP99RatioTarget = 1.10;
// CPU time per second of waiting for a reply that does not come.
constexpr double kSilentCpuShareTarget = 0.01;

// The least a client can do for one exchange: the frame out, a poll, the reply byte in.
class BareLine {
 public:
  ~BareLine() {
    if (fd_ >= 0) close(fd_);
  }

  bool Open(const std::string& path, std::string& error) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || !platform::ConfigureTty(fd_, platform::LineSettings{})) {
      error = "cannot open " + path + " raw at 19200 baud, odd parity: " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // The reply byte, or -1 when none came within the drive's reply time.
  int Exchange(uint8_t address) {
    const uint8_t frame[2] = {static_cast<uint8_t>(address << 1), kReadFiller};
    if (write(fd_, frame, sizeof frame) != sizeof frame) return -1;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, kReplyTimeoutMs) != 1) return -1;
    uint8_t byte = 0;
    return read(fd_, &byte, 1) == 1 ? byte : -1;
  }

 private:
  int fd_ = -1;
};

int LibraryExchange(uint8_t address) {
  uint32_t value = 0;
  uint32_t reserved = 0;
  return GetVarFromFPGA(address, &value, &reserved) == 1 ? static_cast<int>(value) : -1;
}

int64_t NowNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

using bench::Samples;

// Whether a thread of this process may go to nice -20, as the library's boost does. Tried on a
// thread of its own, which ends with its nice value.
bool MayBoost() {
  bool may = false;
  std::thread([&may] {
    may = setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -20) == 0;
  }).join();
  return may;
}

// Gives up the right to raise a nice value: CAP_SYS_NICE, and any RLIMIT_NICE allowance.
bool GiveUpBoost() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, caps) != 0) return false;
  const uint32_t bit = 1u << (CAP_SYS_NICE % 32);
  caps[CAP_SYS_NICE / 32].effective &= ~bit;
  caps[CAP_SYS_NICE / 32].permitted &= ~bit;
  caps[CAP_SYS_NICE / 32].inheritable &= ~bit;
  if (syscall(SYS_capset, &header, caps) != 0) return false;
  const rlimit none{0, 0};
  return setrlimit(RLIMIT_NICE, &none) == 0 && !MayBoost();
}

void RunBatch(const std::function<int(uint8_t)>& exchange, size_t count, Samples* samples) {
  for (size_t i = 0; i < count; ++i) {
    const int64_t start = NowNs(CLOCK_MONOTONIC);
    const int reply = exchange(kRegister);
    const int64_t end = NowNs(CLOCK_MONOTONIC);
    if (reply != kExpectedReply) {
      if (samples != nullptr) ++samples->failures;
      continue;
    }
    if (samples != nullptr) samples->us.push_back(double(end - start) / 1e3);
  }
}

struct SilentWait {
  int32_t status;
  double wallMs;
  double cpuMs;  // calling thread, user + system
};

SilentWait TimeSilentExchange() {
  uint32_t value = 0;
  uint32_t reserved = 0;
  const int64_t cpu0 = NowNs(CLOCK_THREAD_CPUTIME_ID);
  const int64_t wall0 = NowNs(CLOCK_MONOTONIC);
  const int32_t status = GetVarFromFPGA(kRegister, &value, &reserved);
  const int64_t wall1 = NowNs(CLOCK_MONOTONIC);
  const int64_t cpu1 = NowNs(CLOCK_THREAD_CPUTIME_ID);
  return SilentWait{status, double(wall1 - wall0) / 1e6, double(cpu1 - cpu0) / 1e6};
}

bool OpenLibraryPort(const std::string& path) {
  setenv(("TAMRIX_COM" + std::to_string(kComPort)).c_str(), path.c_str(), 1);
  if (InitComPort(kComPort, kBaud) == 1) return true;
  std::fprintf(stderr, "bench-exchange: InitComPort(%u) on %s failed: %s\n", kComPort,
               path.c_str(), std::strerror(errno));
  return false;
}

// A frame trace that does the least a real one would: it counts what it is shown.
void COMMTAMRIX_CALL CountTracedBytes(void* context, int32_t /*sent*/, const uint8_t* /*bytes*/,
                                      int32_t length, uint32_t /*milliseconds*/) {
  *static_cast<size_t*>(context) += static_cast<size_t>(length);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Cost of a register exchange through libcommtamrix against a bare write/poll/read loop, "
      "both on pseudo-terminals served by the drive simulator, and the CPU time of a 300 ms "
      "reply wait on a silent drive."};
  size_t iterations = 20000;
  size_t batch = 250;
  size_t warmup = 200;
  size_t silentWaits = 3;
  app.add_option("--iterations", iterations, "Timed exchanges of each kind")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--batch", batch, "Exchanges of one kind before switching to the other")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--warmup", warmup, "Untimed exchanges of each kind first")->capture_default_str();
  app.add_option("--silent-waits", silentWaits, "Reply waits timed on the silent drive")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  bool frameHook = false;
  app.add_flag("--frame-hook", frameHook,
               "Time the library's exchanges with a frame trace installed (off by default, as "
               "the library loads)");
  bool noBoost = false;
  app.add_flag("--no-boost", noBoost,
               "Give up the right to raise a thread's priority first, so that the library's "
               "exchanges run unboosted");
  CLI11_PARSE(app, argc, argv);
  if (noBoost && !GiveUpBoost()) {
    std::fprintf(stderr, "bench-exchange: cannot give up the right to raise priorities\n");
    return 1;
  }
  const bool boosted = MayBoost();

  // The servers' threads are started before the library's first exchange raises the calling
  // thread's priority, so they run at the normal one (a new thread inherits its creator's).
  ServedDrive libraryDrive;
  ServedDrive bareDrive;
  ServedDrive silentDrive;
  silentDrive.drive().Inject(sim::Fault{sim::FaultKind::kSilence});
  std::string error;
  for (ServedDrive* served : {&libraryDrive, &bareDrive, &silentDrive}) {
    if (!served->Start(error)) {
      std::fprintf(stderr, "bench-exchange: %s\n", error.c_str());
      return 1;
    }
  }

  BareLine bare;
  if (!bare.Open(bareDrive.Path(), error)) {
    std::fprintf(stderr, "bench-exchange: %s\n", error.c_str());
    return 1;
  }
  if (!OpenLibraryPort(libraryDrive.Path())) return 1;
  size_t tracedBytes = 0;
  if (frameHook) SetFrameHook_CommTamrix(&CountTracedBytes, &tracedBytes);

  const auto bareExchange = [&bare](uint8_t address) { return bare.Exchange(address); };
  RunBatch(LibraryExchange, warmup, nullptr);
  RunBatch(bareExchange, warmup, nullptr);

  // Alternate which kind goes first in each round, so neither always follows the other.
  Samples library;
  Samples direct;
  for (size_t done = 0, round = 0; done < iterations; done += batch, ++round) {
    const size_t n = std::min(batch, iterations - done);
    if (round % 2 == 0) {
      RunBatch(LibraryExchange, n, &library);
      RunBatch(bareExchange, n, &direct);
    } else {
      RunBatch(bareExchange, n, &direct);
      RunBatch(LibraryExchange, n, &library);
    }
  }

  SetFrameHook_CommTamrix(nullptr, nullptr);
  (void)InitComPort(0, kBaud);
  if (!OpenLibraryPort(silentDrive.Path())) return 1;
  std::vector<SilentWait> waits;
  for (size_t i = 0; i < silentWaits; ++i) waits.push_back(TimeSilentExchange());
  (void)InitComPort(0, kBaud);

  if (library.us.empty() || direct.us.empty()) {
    std::fprintf(stderr, "bench-exchange: the drive did not answer (library %zu, bare %zu "
                 "failed exchanges)\n", library.failures, direct.failures);
    return 1;
  }

  std::printf("Register %u read over a pseudo-terminal at %d baud, %zu timed exchanges of each "
              "kind in batches of %zu (%zu warm-up)\n\n",
              kRegister, kBaud, iterations, batch, warmup);
  if (frameHook) {
    std::printf("frame trace on: %zu bytes traced\n\n", tracedBytes);
  } else {
    std::printf("frame trace off\n\n");
  }
  std::printf("priority boost %s\n\n",
              boosted ? "on: each exchange at nice -20" : "off: no right to raise a priority");
  std::printf("%-34s %12s %12s %12s %8s\n", "", "mean", "median", "p99", "failed");
  for (const auto& [label, samples] : {std::pair{"GetVarFromFPGA (libcommtamrix)", &library},
                                       std::pair{"bare write/poll/read", &direct}}) {
    std::printf("%-34s %9.1f us %9.1f us %9.1f us %8zu\n", label, samples->Mean(),
                samples->Median(), samples->Percentile(99), samples->failures);
  }
  const double medianRatio = library.Median() / direct.Median();
  const double p99Ratio = library.Percentile(99) / direct.Percentile(99);
  std::printf("%-34s %12.3f %12.3f %12.3f\n", "ratio library / bare",
              library.Mean() / direct.Mean(), medianRatio, p99Ratio);
  std::printf("%-34s %12s %12.2f %12.2f\n\n", "target (at most)", "", kMedianRatioTarget,
              kP99RatioTarget);

  std::printf("Silent drive, %d ms reply wait, calling thread only\n\n", kReplyTimeoutMs);
  std::printf("%-34s %8s %10s %10s %12s %10s\n", "", "status", "wall", "CPU", "CPU per s",
              "target");
  for (size_t i = 0; i < waits.size(); ++i) {
    const SilentWait& w = waits[i];
    const std::string label = "GetVarFromFPGA, wait " + std::to_string(i + 1);
    std::printf("%-34s %8d %7.1f ms %7.3f ms %9.2f ms %10s\n", label.c_str(), w.status, w.wallMs,
                w.cpuMs, 1000 * w.cpuMs / w.wallMs, "< 10 ms");
  }

  const bool medianMet = medianRatio <= kMedianRatioTarget;
  const bool p99Met = p99Ratio <= kP99RatioTarget;
  const bool cpuMet = std::all_of(waits.begin(), waits.end(), [](const SilentWait& w) {
    return w.cpuMs < kSilentCpuShareTarget * w.wallMs;
  });
  std::printf("\nboost %s: median ratio %.3f %s its target of %.2f, p99 ratio %.3f %s its target "
              "of %.2f; silent-wait CPU %s its target of 1 %% of the wait\n",
              boosted ? "on" : "off", medianRatio, medianMet ? "meets" : "misses",
              kMedianRatioTarget, p99Ratio, p99Met ? "meets" : "misses", kP99RatioTarget,
              cpuMet ? "meets" : "misses");
  return 0;
}
