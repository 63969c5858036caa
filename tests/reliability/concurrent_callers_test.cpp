// Callers on several threads at once, as a user interface with a timer or a script with worker
// threads makes them: one thread reads the drive while another opens and closes the port, or
// samples a variable for a long time. The libraries take such calls one at a time, so every read
// that reports success carries the drive's value, and no call runs on a port another has just
// closed. The priority boost around an exchange is each thread's own. Run under the sanitizer
// builds, these also show any unguarded shared state.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commtamrix.h"
#include "commtamrix/comm_tamrix.h"
#include "platform/exchange_priority.h"
#include "platform/serial_port.h"
#include "support/sim_world.h"
#include "tamrix.h"
#include "tamrix/exports.h"

namespace {

using testing_support::SimWorld;

constexpr int kReads = 300;
// The other thread's work done at least this often while the reads run.
constexpr int kDisturbances = 30;

// A thread's pause between its calls, as a timer's between its ticks.
void Pause() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

// How a run of reads on one thread turned out while the other thread did its work.
struct Tally {
  int right = 0;   // success, with the drive's value
  int wrong = 0;   // success, with another value
  int failed = 0;  // a failure status
};

// `read` on this thread, at least kReads times, while `disturb` runs over and over on a second
// thread, at least kDisturbances times. `read` returns its status and the value it read.
Tally ReadWhile(const std::function<int32_t(double&)>& read, double expected,
                const std::function<void()>& disturb) {
  std::atomic<bool> done{false};
  std::atomic<int> disturbances{0};
  std::thread other([&] {
    while (!done.load()) {
      disturb();
      ++disturbances;
      Pause();
    }
  });
  // The reads begin once the other thread runs, and go on until it has run often enough.
  while (disturbances.load() == 0) std::this_thread::yield();
  Tally tally;
  for (int i = 0; i < kReads || disturbances.load() < kDisturbances; ++i) {
    double value = -1;
    if (read(value) != 1) {
      ++tally.failed;
    } else if (value == expected) {
      ++tally.right;
    } else {
      ++tally.wrong;
    }
    Pause();
  }
  done = true;
  other.join();
  return tally;
}

int32_t ReadKvp(double& value) { return GetVariableOnline_Tamrix("KVP", &value); }

// A point inside an export where the thread that reaches it stops while the door is shut, so
// that the test knows that thread to be inside the export.
class Door {
 public:
  void Shut() {
    const std::lock_guard<std::mutex> hold(mutex_);
    shut_ = true;
    reached_ = false;
  }
  void Open() {
    const std::lock_guard<std::mutex> hold(mutex_);
    shut_ = false;
    changed_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> hold(mutex_);
    if (!shut_) return;
    reached_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !shut_; });
  }
  // False when no thread has come to the door within a few seconds.
  bool AwaitArrival() {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(5), [&] { return reached_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool shut_ = false;
  bool reached_ = false;
};

// The simulated line as a cable is: a frame's reply takes real time to come back, during which
// the writer's thread waits. On the in-process line alone a frame and its reply take so little
// real time that another thread's frame would hardly ever come between them.
class CablePort final : public platform::SerialPort {
 public:
  CablePort(std::unique_ptr<platform::SerialPort> line, Door& door,
            std::vector<std::thread::id>* writers)
      : line_(std::move(line)), door_(door), writers_(writers) {}
  bool ApplyLineSettings(const platform::LineSettings& settings) override {
    return line_->ApplyLineSettings(settings);
  }
  bool ApplyTimeouts(const platform::PortTimeouts& timeouts) override {
    return line_->ApplyTimeouts(timeouts);
  }
  std::optional<size_t> InputQueueLength() override { return line_->InputQueueLength(); }
  std::optional<size_t> OutputQueueLength() override { return line_->OutputQueueLength(); }
  std::optional<size_t> Read(std::span<uint8_t> buffer) override { return line_->Read(buffer); }
  bool Write(std::span<const uint8_t> bytes) override {
    // Only the thread that holds the link writes, so the record needs no lock of its own.
    if (writers_ != nullptr) writers_->push_back(std::this_thread::get_id());
    const bool written = line_->Write(bytes);
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    door_.Pass();
    return written;
  }
  bool Drain() override { return line_->Drain(); }

 private:
  std::unique_ptr<platform::SerialPort> line_;
  Door& door_;
  std::vector<std::thread::id>* writers_;
};

class CableOpener final : public platform::SerialPortOpener {
 public:
  explicit CableOpener(platform::SerialPortOpener& lines) : lines_(lines) {}
  std::unique_ptr<platform::SerialPort> Open(uint32_t comPort, int& error) override {
    auto line = lines_.Open(comPort, error);
    if (!line) return nullptr;
    return std::make_unique<CablePort>(std::move(line), door, &writers);
  }
  // Shut, it stops the next write on the cable.
  Door door;
  // The thread of every write on the cable, in order.
  std::vector<std::thread::id> writers;

 private:
  platform::SerialPortOpener& lines_;
};

class ConcurrentCallers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The link on the drive through the cable, and the parameter library on that link.
    commtamrix::ReloadCommTamrix({&world.observedClock(), &cable, &world.priority()});
    world.LoadLibrary();
    ASSERT_TRUE(world.OpenSerial());
    ASSERT_EQ(ReadKvp(kvp), 1);
  }
  void TearDown() override { world.Unload(); }

  SimWorld world;
  CableOpener cable{world.ports()};
  double kvp = 0;  // the drive's KVP, read before the threads start
};

struct PortRace {
  const char* name;
  std::function<int32_t(double&)> read;
  std::function<void()> reopen;  // closes the port and opens it again
};

TEST_F(ConcurrentCallers, ReadsStayRightWhileAnotherThreadClosesAndOpensThePort) {
  const double register16 = world.drive().Register(16);
  const PortRace races[] = {
      {"parameter library: KVP against ClosePort and UsePort", ReadKvp,
       [] {
         (void)ClosePort();
         Pause();
         (void)UsePort(SimWorld::kComPort, 19200, 1, 0, 0, nullptr);
       }},
      {"link library: a register against InitComPort",
       [](double& value) {
         uint32_t byte = 0, reserved = 0;
         const int32_t result = GetVarFromFPGA(16, &byte, &reserved);
         value = byte;
         return result;
       },
       [] {
         (void)InitComPort(0, 19200);
         Pause();
         (void)InitComPort(SimWorld::kComPort, 19200);
       }},
  };
  for (const PortRace& race : races) {
    SCOPED_TRACE(race.name);
    double value = 0;
    ASSERT_EQ(race.read(value), 1) << "the port is open at the start";
    const Tally tally = ReadWhile(race.read, value, race.reopen);
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_GT(tally.right, 0) << "no read found the port open";
  }
  EXPECT_EQ(world.drive().Register(16), register16) << "nothing was written to the drive";
}

TEST_F(ConcurrentCallers, ReadsStayRightWhileAnotherThreadSamples) {
  double kip = 0;
  ASSERT_EQ(GetVariableOnline_Tamrix("KIP", &kip), 1);
  ASSERT_NE(kip, kvp) << "the two variables must be told apart";
  // The hook runs on the sampling thread and calls back into the library there, as a user
  // interface that refreshes a field between samples does.
  struct HookCalls {
    int calls = 0;
    int wrong = 0;
    double kvp = 0;
  } hook;
  hook.kvp = kvp;
  SetSampleHook_Tamrix(
      [](void* context) {
        auto& seen = *static_cast<HookCalls*>(context);
        double value = -1;
        ++seen.calls;
        if (ReadKvp(value) != 1 || value != seen.kvp) ++seen.wrong;
      },
      &hook);
  int sampleFailures = 0;
  const Tally tally = ReadWhile(ReadKvp, kvp, [&] {
    double mean = -1, spread = -1;
    char unit[32] = {};
    if (GetParmMeanRMS_Tamrix("KIP", 3, &mean, &spread, unit) != 1 || mean != kip ||
        spread != 0) {
      ++sampleFailures;
    }
  });
  SetSampleHook_Tamrix(nullptr, nullptr);
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_EQ(tally.failed, 0);
  EXPECT_GE(tally.right, kReads);
  EXPECT_EQ(sampleFailures, 0) << "a sampling run saw a wrong value or failed";
  EXPECT_GT(hook.calls, 0);
  EXPECT_EQ(hook.wrong, 0) << "a read from the hook saw a wrong value or failed";
}

// While one thread is inside an export, an export of the same library called on another thread
// waits until the first has returned. A thread in GetParmMeanRMS_Tamrix's sample hook is inside
// the parameter library only; a thread whose frame is on the cable is inside the link library
// too.
struct Turn {
  const char* name;
  std::function<void()> call;
};

TEST_F(ConcurrentCallers, AnExportWaitsWhileAnotherThreadIsInsideOne) {
  const int32_t model = world.drive().Register(9);
  const auto sample = [] {
    double mean = 0, spread = 0;
    (void)GetParmMeanRMS_Tamrix("KVP", 1, &mean, &spread, nullptr);
  };
  const auto readRegister = [] {
    uint32_t value = 0, reserved = 0;
    (void)GetVarFromFPGA(16, &value, &reserved);
  };
  char text[128] = {};
  bool flag = false;
  int32_t number = 0;
  double value = 0;
  const Turn parameterLibrary[] = {
      {"GetVarNum_Tamrix", [] { (void)GetVarNum_Tamrix(); }},
      {"GetVarName_Tamrix", [&] { (void)GetVarName_Tamrix(1, text); }},
      {"StatVar_Tamrix", [&] { (void)StatVar_Tamrix("KVP", &flag); }},
      {"GetValStr_Tamrix", [&] { (void)GetValStr_Tamrix("OpMode", 0, text); }},
      {"GetModel_Tamrix", [&] { (void)GetModel_Tamrix(&number); }},
      {"SetModel_Tamrix", [&] { (void)SetModel_Tamrix(model); }},
      {"SetDriveType_Tamrix", [] { (void)SetDriveType_Tamrix(1); }},
      {"SetupOfflineNode_Tamrix", [] { (void)SetupOfflineNode_Tamrix(1); }},
      {"ChangeGetSleepTime_Tamrix", [] { (void)ChangeGetSleepTime_Tamrix(1); }},
      {"GetMaxNumRinglinkAxes_Tamrix", [&] { (void)GetMaxNumRinglinkAxes_Tamrix(&number); }},
      {"XQLVersion_Tamrix", [&] { XQLVersion_Tamrix(text); }},
      {"DLLVersion_Tamrix", [&] { DLLVersion_Tamrix(text); }},
      {"check_check_sum_all", [] { (void)check_check_sum_all(); }},
      {"compute_check_sum_all", [] { (void)compute_check_sum_all(); }},
      {"SetProgressSink_Tamrix", [] { SetProgressSink_Tamrix(nullptr, nullptr); }},
      {"SetSampleHook_Tamrix", [] { SetSampleHook_Tamrix(nullptr, nullptr); }},
      {"GetVariableOnline_Tamrix", [&] { (void)GetVariableOnline_Tamrix("KVP", &value); }},
      {"ReadUnitFPGA_Tamrix", [&] { (void)ReadUnitFPGA_Tamrix(16, &number); }},
      {"WriteUnitFPGA_Tamrix", [] { (void)WriteUnitFPGA_Tamrix(0, 0); }},
      {"ReadUnitEEPROM_Tamrix", [&] { (void)ReadUnitEEPROM_Tamrix(0, &number, &number); }},
      {"WriteUnitEEPROM_Tamrix", [] { (void)WriteUnitEEPROM_Tamrix(255, 127, 255); }},
      {"UsePort", [] { (void)UsePort(SimWorld::kComPort, 19200, 1, 0, 0, nullptr); }},
      {"ClosePort", [] { (void)ClosePort(); }},  // last: the holder needs the port open
  };
  const Turn linkLibrary[] = {
      {"GetComport", [] { (void)GetComport(); }},
      {"GetCommType", [] { (void)GetCommType(); }},
      {"ChangeGetSleepTime", [] { (void)ChangeGetSleepTime(1); }},
      {"GetMaxNumRinglinkAxes", [&] { (void)GetMaxNumRinglinkAxes(&number); }},
      {"CommXQLVersion", [&] { (void)CommXQLVersion(text); }},
      {"GetVarFromFPGA", readRegister},
      {"FlushPort", [] { (void)FlushPort(); }},
      {"InitComPort", [] { (void)InitComPort(SimWorld::kComPort, 19200); }},
  };
  Door hook;
  const struct {
    const char* library;
    const Turn* turns;
    size_t count;
    Door& door;
    std::function<void()> holdInside;
  } libraries[] = {
      {"parameter library, a thread in the sample hook", parameterLibrary,
       std::size(parameterLibrary), hook,
       [&] {
         SetSampleHook_Tamrix([](void* door) { static_cast<Door*>(door)->Pass(); }, &hook);
         sample();
         SetSampleHook_Tamrix(nullptr, nullptr);
       }},
      {"link library, a thread with its frame on the cable", linkLibrary, std::size(linkLibrary),
       cable.door,
       [&] {
         (void)InitComPort(SimWorld::kComPort, 19200);
         readRegister();
       }},
  };
  for (const auto& library : libraries) {
    SCOPED_TRACE(library.library);
    for (size_t i = 0; i < library.count; ++i) {
      const Turn& turn = library.turns[i];
      SCOPED_TRACE(turn.name);
      library.door.Shut();
      std::thread inside(library.holdInside);
      if (!library.door.AwaitArrival()) {
        inside.join();
        FAIL() << "the holding thread never got inside the library";
      }
      std::atomic<bool> returned{false};
      std::thread caller([&] {
        turn.call();
        returned = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_FALSE(returned.load()) << "it ran while another thread was inside the library";
      library.door.Open();
      inside.join();
      caller.join();
      EXPECT_TRUE(returned.load());
    }
  }
}

// Callers take their turns in the order they came. One thread calls the parameter library over
// and over without a pause, as a busy worker does; while it is inside an export, the other
// threads come one after the other and queue, and then call in loops too. Each queued thread
// gets its turn before the busy one gets another, and in the order it came: the longest wait is
// one turn of each thread that was there before it. An unfair lock hands the lock straight back
// to the thread that just let it go.
TEST_F(ConcurrentCallers, WaitingCallersTakeTheirTurnsInTheOrderTheyCame) {
  constexpr int kQueued = 6;
  constexpr int kCallsEach = 20;
  using TamrixLock = platform::ExportLock<tamrix::TamrixExports>;
  const auto busy = [] {
    for (int i = 0; i < kCallsEach; ++i) {
      int32_t value = 0;
      (void)ReadUnitFPGA_Tamrix(16, &value);
    }
  };
  cable.writers.clear();
  cable.door.Shut();
  std::thread holder(busy);
  ASSERT_TRUE(cable.door.AwaitArrival());
  std::vector<std::thread> queued;
  std::vector<std::thread::id> arrivals;
  for (int i = 0; i < kQueued; ++i) {
    queued.emplace_back(busy);
    arrivals.push_back(queued.back().get_id());
    // The next thread comes once this one waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (TamrixLock::Lock().Waiting() < static_cast<uint64_t>(i + 1) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(TamrixLock::Lock().Waiting(), static_cast<uint64_t>(i + 1));
  }
  const std::thread::id holderId = holder.get_id();
  cable.door.Open();
  holder.join();
  for (std::thread& t : queued) t.join();

  const std::vector<std::thread::id>& turns = cable.writers;
  ASSERT_EQ(turns.size(), static_cast<size_t>((kQueued + 1) * kCallsEach));
  EXPECT_EQ(turns.front(), holderId);
  for (int i = 0; i < kQueued; ++i) {
    SCOPED_TRACE("the thread that came " + std::to_string(i + 1) + "th");
    // Its first turn, and how many turns the others had while it waited for it.
    const size_t first = static_cast<size_t>(
        std::find(turns.begin(), turns.end(), arrivals[i]) - turns.begin());
    EXPECT_EQ(first, static_cast<size_t>(i + 1)) << "it waited for a thread that came after it";
  }
  EXPECT_EQ(TamrixLock::Lock().Waiting(), 0u);
}

// The frame hook may call the parameter library. One thread is inside the parameter library
// (held in its sample hook between two samples) while another's frame is on the cable, its link
// held; the second thread's frame hook then calls ErrorMessage_Tamrix, and the first thread's next
// sample needs the link. Both must finish: the hook does not run while the link is held.
TEST_F(ConcurrentCallers, AFrameHookThatCallsTheParameterLibraryDoesNotDeadlock) {
  struct HookCalls {
    std::atomic<int> calls{0};
    std::atomic<int> wrongTexts{0};

    static void COMMTAMRIX_CALL Hook(void* context, int32_t, const uint8_t*, int32_t, uint32_t) {
      auto& seen = *static_cast<HookCalls*>(context);
      char text[TAMRIX_MESSAGE_SIZE] = {};
      ErrorMessage_Tamrix(TAMRIX_ERR_NO_RESPONSE, text);
      if (std::string(text).empty()) ++seen.wrongTexts;
      ++seen.calls;
    }
  } hook;
  SetFrameHook_CommTamrix(&HookCalls::Hook, &hook);
  Door betweenSamples;
  SetSampleHook_Tamrix([](void* door) { static_cast<Door*>(door)->Pass(); }, &betweenSamples);

  betweenSamples.Shut();
  std::promise<int32_t> sampled;
  std::thread sampler([&] {
    double mean = 0, spread = 0;
    sampled.set_value(GetParmMeanRMS_Tamrix("KVP", 2, &mean, &spread, nullptr));
  });
  ASSERT_TRUE(betweenSamples.AwaitArrival());
  cable.door.Shut();
  std::promise<int32_t> read;
  std::thread reader([&] {
    uint32_t value = 0, reserved = 0;
    read.set_value(GetVarFromFPGA(16, &value, &reserved));
  });
  ASSERT_TRUE(cable.door.AwaitArrival());
  betweenSamples.Open();
  cable.door.Open();

  std::future<int32_t> sampleResult = sampled.get_future();
  std::future<int32_t> readResult = read.get_future();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  if (sampleResult.wait_until(deadline) != std::future_status::ready ||
      readResult.wait_until(deadline) != std::future_status::ready) {
    // The threads cannot be joined; the run ends here rather than hang.
    std::fputs("the sampling thread and the frame hook's thread are deadlocked\n", stderr);
    std::abort();
  }
  sampler.join();
  reader.join();
  SetFrameHook_CommTamrix(nullptr, nullptr);
  SetSampleHook_Tamrix(nullptr, nullptr);
  EXPECT_EQ(sampleResult.get(), 1);
  EXPECT_EQ(readResult.get(), 1);
  EXPECT_GT(hook.calls.load(), 0);
  EXPECT_EQ(hook.wrongTexts.load(), 0);
}

// From inside the frame hook the link and the parameter library's drive functions are refused with
// their own status, at once and without a byte sent: their bytes would call the hook again, which
// would call them again. What does not use the link works there.
TEST_F(ConcurrentCallers, AFrameHookThatUsesTheLinkIsRefusedWithoutRecursion) {
  double before = 0;
  world.drive().ClearFrameLog();
  ASSERT_EQ(ReadKvp(before), 1);
  const size_t framesOfOneRead = world.drive().FrameLog().size();
  ASSERT_GT(framesOfOneRead, 0u);

  struct Inside {
    int calls = 0;
    std::vector<int32_t> link;     // GetVarFromFPGA, PutVarToFPGA, FlushPort, InitComPort
    std::vector<int32_t> library;  // GetVariableOnline_Tamrix, ReadUnitFPGA_Tamrix
    int32_t comPort = -1;
    std::string message;

    static void COMMTAMRIX_CALL Hook(void* context, int32_t, const uint8_t*, int32_t, uint32_t) {
      auto& seen = *static_cast<Inside*>(context);
      ++seen.calls;
      uint32_t byte = 0, reserved = 0;
      seen.link = {GetVarFromFPGA(16, &byte, &reserved), PutVarToFPGA(16, 0), FlushPort(),
                   InitComPort(0, 19200)};
      double value = 0;
      int32_t raw = 0;
      seen.library = {GetVariableOnline_Tamrix("KIP", &value), ReadUnitFPGA_Tamrix(16, &raw)};
      seen.comPort = GetComport();
      char text[TAMRIX_MESSAGE_SIZE] = {};
      ErrorMessage_Tamrix(seen.library.front(), text);
      seen.message = text;
    }
  } inside;
  SetFrameHook_CommTamrix(&Inside::Hook, &inside);
  world.drive().ClearFrameLog();
  const uint8_t register16 = world.drive().Register(16);
  double value = 0;
  const int32_t result = ReadKvp(value);
  SetFrameHook_CommTamrix(nullptr, nullptr);

  EXPECT_EQ(result, 1);
  EXPECT_EQ(value, before);
  EXPECT_EQ(world.drive().FrameLog().size(), framesOfOneRead) << "the hook's calls sent frames";
  EXPECT_EQ(world.drive().Register(16), register16);
  // Once for each batch of the read: its frames out and their replies in, no more.
  EXPECT_EQ(inside.calls, static_cast<int>(2 * framesOfOneRead));
  for (const int32_t status : inside.link) EXPECT_EQ(status, COMMTAMRIX_ERR_IN_FRAME_HOOK);
  for (const int32_t status : inside.library) {
    EXPECT_EQ(TAMRIX_STATUS_ERROR(status), TAMRIX_ERR_IN_FRAME_HOOK) << status;
  }
  EXPECT_EQ(inside.comPort, static_cast<int32_t>(SimWorld::kComPort)) << "the port stayed open";
  EXPECT_NE(inside.message.find("frame hook"), std::string::npos) << inside.message;
  // The hook is gone, and the link serves again.
  EXPECT_EQ(ReadKvp(value), 1);
}

// Nice values are Linux's; the Windows boost has its own test of threads that exchange at once.
#ifndef _WIN32
// The nice value of the calling thread, and setting it.
id_t OwnThread() { return static_cast<id_t>(syscall(SYS_gettid)); }
int OwnNice() { return getpriority(PRIO_PROCESS, OwnThread()); }
bool SetOwnNice(int nice) { return setpriority(PRIO_PROCESS, OwnThread(), nice) == 0; }

// Threads that take their steps in a fixed order, one step at a time.
class Steps {
 public:
  void Take(int step, const std::function<void()>& action) {
    std::unique_lock<std::mutex> hold(mutex_);
    turn_.wait(hold, [&] { return next_ == step; });
    action();
    ++next_;
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  int next_ = 0;
};

// Whether a thread may go to nice -20, tried on a thread of its own.
bool MayBoost() {
  bool privileged = false;
  std::thread([&] { privileged = SetOwnNice(-20); }).join();
  return privileged;
}

TEST(ExchangePriorityOnThreads, EachThreadGetsItsOwnNiceValueBack) {
  if (!MayBoost()) GTEST_SKIP() << "raising a thread to nice -20 needs root or CAP_SYS_NICE";
  platform::ExchangePriority& priority = platform::TheLinuxExchangePriority();
  struct Seen {
    int start;
    int boosted = 0;
    int after = 0;
  } first{5}, second{2};
  const auto raise = [&](Seen& seen) {
    ASSERT_TRUE(SetOwnNice(seen.start));
    priority.Raise();
    seen.boosted = OwnNice();
  };
  const auto restore = [&](Seen& seen) {
    priority.Restore();
    seen.after = OwnNice();
  };
  // The two boosts overlap: the second thread's starts after the first's and ends before it.
  Steps steps;
  std::thread one([&] {
    steps.Take(0, [&] { raise(first); });
    steps.Take(3, [&] { restore(first); });
  });
  std::thread two([&] {
    steps.Take(1, [&] { raise(second); });
    steps.Take(2, [&] { restore(second); });
  });
  one.join();
  two.join();
  for (const Seen* seen : {&first, &second}) {
    SCOPED_TRACE("a thread at nice " + std::to_string(seen->start));
    EXPECT_EQ(seen->boosted, -20);
    EXPECT_EQ(seen->after, seen->start);
  }
}

// Within one call of the library the caller's nice value is read once, at its first exchange;
// every exchange of the call puts it back, and the next call reads it afresh, so a caller that
// changes its nice value between calls finds the new one kept.
TEST(ExchangePriorityOnThreads, EachCallPutsBackTheNiceValueTheCallerHasThen) {
  if (!MayBoost()) GTEST_SKIP() << "raising a thread to nice -20 needs root or CAP_SYS_NICE";
  platform::ExchangePriority& priority = platform::TheLinuxExchangePriority();
  struct Call {
    int nice;  // the caller's, set before the call
    std::vector<int> boosted;
    std::vector<int> after;
  };
  std::vector<Call> calls{{4, {}, {}}, {7, {}, {}}, {-20, {}, {}}, {2, {}, {}}};
  std::thread([&] {
    for (Call& call : calls) {
      ASSERT_TRUE(SetOwnNice(call.nice));
      const platform::PriorityCall scope(priority);
      for (int exchange = 0; exchange < 3; ++exchange) {
        priority.Raise();
        call.boosted.push_back(OwnNice());
        priority.Restore();
        call.after.push_back(OwnNice());
      }
    }
  }).join();
  for (const Call& call : calls) {
    SCOPED_TRACE("a call at nice " + std::to_string(call.nice));
    EXPECT_EQ(call.boosted, std::vector<int>(3, -20));
    EXPECT_EQ(call.after, std::vector<int>(3, call.nice));
  }
}

#endif

}  // namespace
