// The simulated drive itself: what it replays at power-up and how its modules see the replay,
// the factory state, the memory window and the biquad coefficients behind their registers, when
// it stays silent, and how faults and window bytes are named on m7q-sim's command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/biquad_coefficients.h"
#include "sim/drive.h"
#include "sim/eeprom.h"
#include "sim/memory_window.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"

namespace {

using RegisterWrite = std::pair<uint8_t, uint8_t>;  // register, value

std::vector<uint8_t> Replies(sim::Drive& drive, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> replies;
  for (const auto& out : drive.Receive(bytes)) replies.push_back(out.byte);
  return replies;
}

constexpr uint8_t Rd(uint8_t reg) { return static_cast<uint8_t>(reg * 2); }
constexpr uint8_t Wr(uint8_t reg) { return static_cast<uint8_t>(reg * 2 + 1); }

// Notes every write that reaches it; forgets them when the drive resets its modules.
class WriteRecorder final : public sim::DriveModule {
 public:
  void PowerUp(sim::Drive&) override { writes.clear(); }
  bool Write(sim::Drive&, uint8_t address, uint8_t value) override {
    writes.emplace_back(address, value);
    return false;
  }
  std::vector<RegisterWrite> writes;
};

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.SetClientLine(19200, true); }
  sim::VirtualClock clock;
  sim::StandardDrive standard{clock};
  sim::Drive& drive = standard.drive();
};

TEST_F(DriveTest, PowerUpReplaysProgrammedCellsIntoTheirRegisters) {
  auto& eeprom = standard.eeprom();
  eeprom.SetWord(40, sim::Eeprom::Cell(12, 0x34));
  eeprom.SetWord(41, 0x1800);  // high byte even: not a register cell
  drive.SetRegister(12, 0x99);
  drive.SetRegister(13, 0x99);
  drive.PowerUp();
  EXPECT_EQ(drive.Register(12), 0x34);
  EXPECT_EQ(drive.Register(13), 0x00) << "registers start cleared";
  EXPECT_EQ(drive.Register(4), 0xFA) << "factory model cell";
  EXPECT_EQ(drive.Register(127), 0x00) << "erased words are not replayed";
  EXPECT_EQ(Replies(drive, {30 * 2, 0x55}), std::vector<uint8_t>{4}) << "logic version";
}

TEST(DrivePowerUp, ReplaysCellsInOrderAsWritesThatModulesSeeAfterTheyReset) {
  sim::VirtualClock clock;
  sim::Drive drive(clock);
  sim::Eeprom::Image image = sim::Eeprom::ErasedImage();
  image[0] = sim::Eeprom::Cell(12, 0x34);
  image[1] = sim::Eeprom::Cell(43, 1);
  image[2] = 0x1800;  // high byte even: not a register cell
  image[3] = sim::Eeprom::Cell(42, 3);
  image[4] = sim::Eeprom::Cell(108, 0x77);
  image[5] = sim::Eeprom::Cell(20, 3);  // an erase, were it a frame
  image[6] = sim::Eeprom::Cell(42, 40);
  image[7] = sim::Eeprom::Cell(108, 0x99);  // index 40 is no coefficient
  image[255] = sim::Eeprom::Cell(12, 0x56);
  auto& eeprom = drive.Add<sim::Eeprom>(image);
  auto& window = drive.Add<sim::MemoryWindow>();
  auto& biquad = drive.Add<sim::BiquadCoefficients>();
  auto& recorder = drive.Add<WriteRecorder>();
  window.SetByte(300, 0x5C);
  biquad.SetCoefficient(5, 0xBEEF);
  drive.PowerUp();

  // The recorder resets before the replay, so it holds exactly the replayed writes. The writes of
  // 42 and 43 pass the window and the coefficients; a coefficient write ends at the coefficients.
  EXPECT_EQ(recorder.writes,
            (std::vector<RegisterWrite>{
                {12, 0x34}, {43, 1}, {42, 3}, {20, 3}, {42, 40}, {108, 0x99}, {12, 0x56}}));
  EXPECT_EQ(biquad.Byte(3), 0x77);
  EXPECT_EQ(biquad.Coefficient(5), 0) << "coefficients no cell loads are lost";
  EXPECT_EQ(window.Byte(300), 0x5C) << "the motor data survives";
  EXPECT_EQ(drive.Register(12), 0x56) << "the later cell wins";
  EXPECT_EQ(drive.Register(20), 3);
  EXPECT_EQ(eeprom.Word(0), sim::Eeprom::Cell(12, 0x34)) << "a replayed 20 starts no erase";
}

TEST_F(DriveTest, FactoryPowerUpLoadsTheRegistersAndTheBiquadCoefficients) {
  auto& biquad = standard.biquad();
  for (size_t k = 0; k < sim::BiquadCoefficients::kCoefficients; ++k) {
    biquad.SetCoefficient(k, 0xEEEE);
  }
  drive.SetRegister(1, 0xEE);
  drive.PowerUp();

  const RegisterWrite registers[] = {
      {1, 0x83},  {2, 0x5A},  {3, 0x1B}, {4, 0xFA}, {16, 0x04}, {52, 0xA8},
      {53, 0x07}, {50, 0x49}, {84, 105}, {85, 151}, {32, 9},
  };
  for (const auto& [reg, value] : registers) {
    SCOPED_TRACE(testing::Message() << "register " << int{reg});
    EXPECT_EQ(Replies(drive, {Rd(reg), 0x55}), std::vector<uint8_t>{value});
  }
  const uint16_t coefficients[] = {852, 10989, 128, 132, 852, 10989, 128, 132,
                                   852, 10989, 128, 132, 0,   1549,  0,   219};
  for (size_t k = 0; k < sim::BiquadCoefficients::kCoefficients; ++k) {
    EXPECT_EQ(biquad.Coefficient(k), coefficients[k]) << "coefficient " << k;
  }
}

TEST_F(DriveTest, WindowReadsTheSelectedByteOfTheSelectedBank) {
  auto& window = standard.window();
  window.SetByte(5, 0x11);
  window.SetByte(261, 0x22);
  window.SetByte(44, 0x44);
  const uint8_t at300[] = {0x33, 0x34};
  ASSERT_TRUE(window.SetBytes(300, at300));
  struct Case {
    const char* what;
    uint8_t bank, low, expected;
  };
  const Case cases[] = {
      {"address 5 in bank 0", 0, 5, 0x11},     {"bank 1 starts at 256", 1, 5, 0x22},
      {"address 300 via bank 1", 1, 44, 0x33}, {"address 44 in bank 0", 0, 44, 0x44},
      {"only bit 0 selects", 0xFE, 44, 0x44},  {"address 301", 0x03, 45, 0x34},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Replies(drive, {Wr(43), c.bank, Wr(42), c.low, Rd(44), 0x55}),
              (std::vector<uint8_t>{c.bank, c.low, c.expected}));
  }
  Replies(drive, {Wr(44), 0x99});
  EXPECT_EQ(Replies(drive, {Rd(44), 0x55}), std::vector<uint8_t>{0x34}) << "44 is read-only";
  const uint8_t tooLong[] = {1, 2, 3};
  EXPECT_FALSE(window.SetBytes(510, tooLong));
  EXPECT_EQ(window.Byte(510), 0) << "a range past the end changes nothing";
}

TEST_F(DriveTest, BiquadBytesAreWrittenAndReadThroughRegister108) {
  auto& biquad = standard.biquad();
  const RegisterWrite writes[] = {{0, 0x34}, {1, 0x12}, {30, 0xCD}, {31, 0xAB}};
  for (const auto& [index, value] : writes) {
    Replies(drive, {Wr(42), index, Wr(108), value});
  }
  EXPECT_EQ(biquad.Coefficient(0), 0x1234);
  EXPECT_EQ(biquad.Coefficient(15), 0xABCD);
  biquad.SetCoefficient(7, 0xBEEF);
  const RegisterWrite reads[] = {{0, 0x34},  {1, 0x12},  {14, 0xEF},
                                 {15, 0xBE}, {30, 0xCD}, {31, 0xAB}};
  for (const auto& [index, value] : reads) {
    SCOPED_TRACE(testing::Message() << "index " << int{index});
    EXPECT_EQ(Replies(drive, {Wr(42), index, Rd(108), 0x55}), (std::vector<uint8_t>{index, value}));
  }

  std::vector<uint16_t> before;
  for (size_t k = 0; k < sim::BiquadCoefficients::kCoefficients; ++k) {
    before.push_back(biquad.Coefficient(k));
  }
  Replies(drive, {Wr(42), 32, Wr(108), 0x5A});
  for (size_t k = 0; k < sim::BiquadCoefficients::kCoefficients; ++k) {
    EXPECT_EQ(biquad.Coefficient(k), before[k]) << "index 32 reaches no coefficient";
  }
}

TEST_F(DriveTest, AnswersOneByteForEveryFrame) {
  EXPECT_EQ(Replies(drive, {0x0B, 0xA5, 0x0A, 0x55}), (std::vector<uint8_t>{0xA5, 0xA5}));
  EXPECT_EQ(Replies(drive, {0x0A}), std::vector<uint8_t>{}) << "half a frame";
  EXPECT_EQ(Replies(drive, {0x55}), std::vector<uint8_t>{0xA5});
  ASSERT_EQ(drive.FrameLog().size(), 3u);
  EXPECT_TRUE(drive.FrameLog()[0].IsWrite());
  EXPECT_EQ(drive.FrameLog()[2].Register(), 5);
}

TEST_F(DriveTest, StaysSilentAtTheWrongRateOrParity) {
  drive.SetClientLine(115200, true);
  EXPECT_TRUE(Replies(drive, {0x0A, 0x55}).empty());
  drive.SetClientLine(19200, false);
  EXPECT_TRUE(Replies(drive, {0x0A, 0x55}).empty());
  EXPECT_EQ(drive.IgnoredBytes(), 4u);
  EXPECT_TRUE(drive.FrameLog().empty());
  drive.SetClientLine(19200, true);
  EXPECT_EQ(Replies(drive, {0x0A, 0x55}).size(), 1u);
}

TEST_F(DriveTest, EepromWriteNeedsWriteEnableAndKeepsBusy) {
  auto& eeprom = standard.eeprom();
  // Load data 0x12 for register 9 into word 60 and start a write without enabling writes.
  drive.WriteRegister(17, 0x12);
  drive.WriteRegister(18, 9 * 2 + 1);
  drive.WriteRegister(19, 60);
  drive.WriteRegister(20, 1);
  EXPECT_EQ(eeprom.Word(60), sim::Eeprom::kErased);

  drive.WriteRegister(19, 0xC0);
  drive.WriteRegister(20, 0);
  drive.WriteRegister(19, 60);
  drive.WriteRegister(20, 1);
  EXPECT_EQ(eeprom.Word(60), sim::Eeprom::Cell(9, 0x12));
  EXPECT_EQ(drive.ReadRegister(58) & 4, 0) << "busy right after the write";
  clock.SleepMs(4);
  EXPECT_EQ(drive.ReadRegister(58) & 4, 4);
}

TEST_F(DriveTest, DroppedWriteIsAcknowledgedButNotApplied) {
  drive.Inject({sim::FaultKind::kDropWrite, 1, 1});
  EXPECT_EQ(Replies(drive, {0x0B, 0xA5}).size(), 1u);
  EXPECT_EQ(drive.Register(5), 0);
  Replies(drive, {0x0B, 0xA5});
  EXPECT_EQ(drive.Register(5), 0xA5);
}

TEST(FaultSpec, ReadsKindDelayStartAndCount) {
  struct Case {
    const char* spec;
    bool valid;
    sim::FaultKind kind;
    uint32_t delayMs, from, count;
  };
  const Case cases[] = {
      {"silence", true, sim::FaultKind::kSilence, 0, 1, sim::kForever},
      {"late:400@3x2", true, sim::FaultKind::kLateReply, 400, 3, 2},
      {"hang-up@10", true, sim::FaultKind::kHangUp, 0, 10, sim::kForever},
      {"wrong-byte x1", false, {}, 0, 0, 0},
      {"garbage@2", true, sim::FaultKind::kGarbageByte, 0, 2, sim::kForever},
      {"drop-write", true, sim::FaultKind::kDropWrite, 0, 1, sim::kForever},
      {"eeprom-never-ready", true, sim::FaultKind::kEepromNeverReady, 0, 1, sim::kForever},
      {"late:", false, {}, 0, 0, 0},
      {"silence@0", false, {}, 0, 0, 0},
      {"thunder", false, {}, 0, 0, 0},
      {"", false, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    const auto fault = sim::ParseFault(c.spec);
    ASSERT_EQ(fault.has_value(), c.valid);
    if (!fault) continue;
    EXPECT_EQ(fault->kind, c.kind);
    EXPECT_EQ(fault->delayMs, c.delayMs);
    EXPECT_EQ(fault->fromExchange, c.from);
    EXPECT_EQ(fault->count, c.count);
  }
}

TEST(WindowByte, ReadsAddressAndValueInDecimalOrHex) {
  struct Case {
    const char* text;
    bool valid;
    uint16_t address;
    uint8_t value;
  };
  const Case cases[] = {
      {"5=17", true, 5, 17},   {"0x1FF=0xff", true, 511, 255},
      {"0X10=0", true, 16, 0}, {"010=7", true, 10, 7},
      {"512=0", false, 0, 0},  {"0=256", false, 0, 0},
      {"5", false, 0, 0},      {"=5", false, 0, 0},
      {"5=", false, 0, 0},     {"0x=1", false, 0, 0},
      {"-1=0", false, 0, 0},   {"5=1x", false, 0, 0},
      {" 5=1", false, 0, 0},   {"5=1=2", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto byte = sim::ParseWindowByte(c.text);
    ASSERT_EQ(byte.has_value(), c.valid);
    if (!byte) continue;
    EXPECT_EQ(byte->first, c.address);
    EXPECT_EQ(byte->second, c.value);
  }
}

TEST(WindowFile, LoadsUpTo512BytesFromAddressZero) {
  const std::string dir = testing::TempDir();
  const auto writeFile = [](const std::string& path, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < size; ++i) file.put(static_cast<char>(0xA0 + i % 16));
  };
  sim::MemoryWindow window;
  window.SetByte(3, 0x77);
  std::string error;

  writeFile(dir + "window_short.bin", 3);
  ASSERT_TRUE(sim::LoadWindowFile(dir + "window_short.bin", window, error)) << error;
  EXPECT_EQ(window.Byte(0), 0xA0);
  EXPECT_EQ(window.Byte(2), 0xA2);
  EXPECT_EQ(window.Byte(3), 0x77) << "bytes past the file stay";

  writeFile(dir + "window_full.bin", 512);
  ASSERT_TRUE(sim::LoadWindowFile(dir + "window_full.bin", window, error)) << error;
  EXPECT_EQ(window.Byte(511), 0xAF);

  window.SetByte(0, 0x01);
  writeFile(dir + "window_long.bin", 513);
  EXPECT_FALSE(sim::LoadWindowFile(dir + "window_long.bin", window, error));
  EXPECT_NE(error.find("longer than 512"), std::string::npos) << error;
  EXPECT_EQ(window.Byte(0), 0x01) << "a file that is too long loads nothing";

  error.clear();
  EXPECT_FALSE(sim::LoadWindowFile(dir + "no_such_window.bin", window, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  for (const char* name : {"window_short.bin", "window_full.bin", "window_long.bin"}) {
    std::remove((dir + name).c_str());
  }
}

}  // namespace
