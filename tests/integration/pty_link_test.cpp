// The link library on a real pseudo-terminal against m7q-sim, in real time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "commtamrix.h"
#include "platform/clock.h"
#include "platform/linux_serial_port.h"
#include "support/scoped_env.h"
#include "support/sim_process.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::SimProcess;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPort = 7;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class PtyLinkTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> args = {}) {
    sim_ = std::make_unique<SimProcess>(std::move(args));
    ASSERT_FALSE(sim_->DevicePath().empty()) << "m7q-sim did not start";
    env_ = std::make_unique<ScopedEnv>("TAMRIX_COM7", sim_->DevicePath().c_str());
  }
  void TearDown() override { InitComPort(0, 19200); }

  std::unique_ptr<SimProcess> sim_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(PtyLinkTest, ReadsAndWritesRegistersAndEepromWords) {
  Start();
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  uint32_t value = 0, reserved = 5;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu);
  EXPECT_EQ(reserved, 0u);

  ASSERT_EQ(PutVarToEEPROM(77, 20, 0x5C), 1);
  uint32_t fpga = 0, data = 0;
  ASSERT_EQ(GetVarFromEEPROM(77, &fpga, &data), 1);
  EXPECT_EQ(fpga, 20u);
  EXPECT_EQ(data, 0x5Cu);
  ASSERT_EQ(NVEraseUnit(77), 1);
  ASSERT_EQ(GetVarFromEEPROM(77, &fpga, &data), 1);
  EXPECT_EQ(fpga, 127u);
  EXPECT_EQ(data, 255u);
  EXPECT_EQ(FlushPort(), 18);
}

TEST_F(PtyLinkTest, DriveAtAnotherRateIsSilentUntilTheLineIsRetimed) {
  Start({"--baud", "115200"});
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  uint32_t value = 0, reserved = 0;
  const auto start = Clock::now();
  // The drive hangs up on its third frame. Whether the client sees that while it still waits for
  // the frame to leave (the write fails: 3) or while it waits for the reply (none: 0) depends on
  // how soon the simulator gets to run; either way the exchange fails at once.
  const int32_t read = GetVarFromFPGA(4, &value, &reserved);
  EXPECT_TRUE(read == 0 || read == 3) << read;
  EXPECT_GE(MsSince(start), 300);
  EXPECT_LT(MsSince(start), 1000);
  ASSERT_EQ(ChangeBaudRate(115200), 1);
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_EQ(value, 0xFAu);
}

TEST_F(PtyLinkTest, LateReplyWithinTheTimeoutArrives) {
  Start({"--fault", "late:150@1x1"});
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  uint32_t value = 0, reserved = 0;
  const auto start = Clock::now();
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  EXPECT_GE(MsSince(start), 149) << "the simulator counts the delay in whole milliseconds";
  EXPECT_EQ(value, 0xFAu);
}

TEST_F(PtyLinkTest, HangUpEndsExchangesAtOnceWithoutCrashOrHang) {
  Start({"--fault", "hang-up@3"});
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  const auto start = Clock::now();
  // The drive hangs up on its third frame. Whether the client sees that while it still waits for
  // the frame to leave (the write fails: 3) or while it waits for the reply (none: 0) depends on
  // how soon the simulator gets to run; either way the exchange fails at once.
  const int32_t read = GetVarFromFPGA(4, &value, &reserved);
  EXPECT_TRUE(read == 0 || read == 3) << read;
  EXPECT_LT(MsSince(start), 250) << "a closed terminal cannot answer; do not wait it out";
  const int32_t write = PutVarToFPGA(4, 1);
  EXPECT_TRUE(write == 3 || write == 0) << write;
  EXPECT_LT(MsSince(start), 600);
  EXPECT_EQ(GetComport(), static_cast<int32_t>(kPort));
  EXPECT_EQ(InitComPort(0, 19200), 1);
}

TEST_F(PtyLinkTest, PortIsHeldExclusively) {
  Start();
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  int error = 0;
  EXPECT_EQ(platform::OpenLinuxSerialDevice(sim_->DevicePath(), error), nullptr);
  EXPECT_EQ(error, EBUSY);
  ASSERT_EQ(InitComPort(0, 19200), 1);
  auto port = platform::OpenLinuxSerialDevice(sim_->DevicePath(), error);
  EXPECT_NE(port, nullptr) << "closing releases the port";
}

TEST_F(PtyLinkTest, OpenFailuresKeepTheirReason) {
  {
    ScopedEnv missing("TAMRIX_COM5", "/dev/no-such-adapter");
    errno = 0;
    EXPECT_EQ(InitComPort(5, 19200), 2);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetComport(), 5);
  }
  {
    ScopedEnv notATty("TAMRIX_COM5", "/dev/null");
    errno = 0;
    EXPECT_EQ(InitComPort(5, 19200), 2);
    EXPECT_EQ(errno, ENOTTY);
  }
  Start();
  const std::string path = sim_->DevicePath();
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  // Root passes every permission check, so the refusal is seen by an unprivileged child.
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      if (setuid(65534) != 0) _exit(100);
    } else if (chmod(path.c_str(), 0) != 0) {
      _exit(101);
    }
    errno = 0;
    const int32_t status = InitComPort(kPort, 19200);
    _exit(status == 2 && errno == EACCES ? 0 : 102);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PtyLinkTest, ExchangesLeaveTheThreadAtTheNiceValueTheTestRunsAt) {
  Start();
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, tid);
  ASSERT_EQ(errno, 0);
  uint32_t value = 0, reserved = 0;
  ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, tid), before);
  EXPECT_EQ(errno, 0);
}

// A caller that runs its link thread at a lower priority keeps it after an exchange. Anyone may
// raise a nice value, so the thread starts three above whatever the test runs at: with the
// privilege to boost, the exchange goes to -20 and must come back there; without it the boost is
// refused and the value must stay.
TEST_F(PtyLinkTest, ExchangesLeaveTheThreadAtTheNiceValueItHadBefore) {
  Start();
  ASSERT_EQ(InitComPort(kPort, 19200), 1);
  std::thread caller([] {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = std::min(getpriority(PRIO_PROCESS, tid) + 3, 19);
    ASSERT_EQ(errno, 0);
    ASSERT_EQ(setpriority(PRIO_PROCESS, tid, nice), 0);
    uint32_t value = 0, reserved = 0;
    ASSERT_EQ(GetVarFromFPGA(4, &value, &reserved), 1);
    errno = 0;
    EXPECT_EQ(getpriority(PRIO_PROCESS, tid), nice);
    EXPECT_EQ(errno, 0);
  });
  caller.join();
}

TEST(SystemClock, PreciseWaitNeverEndsEarly) {
  auto& clock = platform::TheSystemClock();
  for (int i = 0; i < 20; ++i) {
    const uint32_t start = clock.TickMs();
    clock.WaitMs(6);
    EXPECT_GE(clock.TickMs() - start, 6u);
  }
}

TEST(ComPortNames, EnvironmentNamesTheDeviceElseTtyS) {
  {
    ScopedEnv mapped("TAMRIX_COM3", "/dev/ttyUSB0");
    EXPECT_EQ(platform::DevicePathForComPort(3), "/dev/ttyUSB0");
  }
  ScopedEnv unmapped("TAMRIX_COM3", nullptr);
  EXPECT_EQ(platform::DevicePathForComPort(3), "/dev/ttyS2");
  EXPECT_EQ(platform::DevicePathForComPort(1), "/dev/ttyS0");
}

}  // namespace
