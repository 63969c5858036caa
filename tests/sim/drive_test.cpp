// The simulated drive itself: what it replays at power-up and how its modules see the replay,
// the factory state (serial number and logic version bytes included), the memory window, the
// biquad coefficients, the fault history and the live signals behind their registers, when it
// stays silent, and how faults, window bytes and serial numbers are named on m7q-sim's command
// line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sim/biquad_coefficients.h"
#include "sim/drive.h"
#include "sim/eeprom.h"
#include "sim/fault_history.h"
#include "sim/live_signals.h"
#include "sim/memory_window.h"
#include "sim/serial_number.h"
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
  EXPECT_EQ(drive.Register(127), 0x00) << "neither erased words nor the serial number are replayed";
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
  image[231] = sim::Eeprom::Cell(12, 0x56);  // the last cell replayed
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
  const uint8_t tooLong[] = {0xA1, 0xA2, 0xA3};
  const uint8_t before = window.Byte(510);
  EXPECT_FALSE(window.SetBytes(510, tooLong));
  EXPECT_EQ(window.Byte(510), before) << "a range past the end changes nothing";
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

// The log of a drive served for hours stays within its bound, keeping the newest frames, while
// the observer still hears of every frame; without a bound every frame is kept.
TEST_F(DriveTest, FrameLogKeepsTheNewestFramesWithinItsBound) {
  constexpr size_t kFrames = 1000;
  struct Case {
    std::optional<size_t> bound;
    size_t fewest;  // kept at the end
    size_t most;    // kept at any time
  };
  const Case cases[] = {{std::nullopt, kFrames, kFrames}, {0, 0, 0}, {1, 1, 1}, {64, 32, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound ? "bound " + std::to_string(*c.bound) : std::string("no bound"));
    sim::Drive served(clock);
    served.SetClientLine(19200, true);
    if (c.bound) served.SetFrameLogBound(*c.bound);
    uint32_t heard = 0;
    served.SetFrameObserver([](const sim::FrameRecord&, void* count) {
      ++*static_cast<uint32_t*>(count);
    }, &heard);
    size_t largest = 0;
    for (size_t i = 0; i < kFrames; ++i) {
      Replies(served, {Rd(4), 0x55});
      largest = std::max(largest, served.FrameLog().size());
    }
    const auto& log = served.FrameLog();
    EXPECT_LE(largest, c.most);
    EXPECT_GE(log.size(), c.fewest);
    EXPECT_EQ(heard, kFrames);
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].exchange, kFrames - log.size() + 1 + i) << "the newest, in order";
    }
  }
  // A bound set on a longer log cuts it to the newest frames at once.
  for (int i = 0; i < 10; ++i) Replies(drive, {Rd(4), 0x55});
  drive.SetFrameLogBound(3);
  ASSERT_EQ(drive.FrameLog().size(), 3u);
  EXPECT_EQ(drive.FrameLog().front().exchange, 8u);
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

TEST(InjectedFaultText, ReadsKindDelayStartAndCount) {
  struct Case {
    const char* text;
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
    SCOPED_TRACE(c.text);
    const auto fault = sim::ParseFault(c.text);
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

TEST(SerialNumber, FactoryCellsHoldTheTextFromCell255Down) {
  const sim::Eeprom::Image image = sim::FactoryEepromImage();
  const std::string serial = "M7QB-000123";
  for (size_t i = 0; i < 24; ++i) {
    SCOPED_TRACE(testing::Message() << "cell " << 255 - i);
    const uint16_t expected = i < serial.size()
                                  ? static_cast<uint16_t>(0xFF00 | static_cast<uint8_t>(serial[i]))
                                  : 0xFFFF;
    EXPECT_EQ(image[255 - i], expected);
  }
  EXPECT_EQ(sim::ReadSerialNumber(image), serial);
}

TEST(SerialNumber, ReadsFromCell255UpToTheCellThatEndsIt) {
  struct Case {
    const char* what;
    std::vector<uint16_t> cells;  // from cell 255 down
    std::string expected;
  };
  const Case cases[] = {
      {"ends at 0", {0xFF41, 0xFF42, 0xFF00, 0xFF43}, "AB"},
      {"ends at an erased cell", {0xFF41, 0xFFFF, 0xFF43}, "A"},
      {"ends at a cell of another register", {0xFF41, sim::Eeprom::Cell(12, 0x42)}, "A"},
      {"empty", {0xFF00, 0xFF41}, ""},
      {"24 characters and no end; cell 231 is not part of it",
       {0xFF41, 0xFF42, 0xFF43, 0xFF44, 0xFF45, 0xFF46, 0xFF47, 0xFF48, 0xFF49, 0xFF4A, 0xFF4B,
        0xFF4C, 0xFF4D, 0xFF4E, 0xFF4F, 0xFF50, 0xFF51, 0xFF52, 0xFF53, 0xFF54, 0xFF55, 0xFF56,
        0xFF57, 0xFF58, 0xFF59},
       "ABCDEFGHIJKLMNOPQRSTUVWX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Eeprom::Image image = sim::Eeprom::ErasedImage();
    for (size_t i = 0; i < c.cells.size(); ++i) image[255 - i] = c.cells[i];
    EXPECT_EQ(sim::ReadSerialNumber(image), c.expected);
  }
}

TEST(SerialNumber, AcceptsAtMost24PrintableCharacters) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"M7QB-000123", true},         {"", true},
      {std::string(24, 'A'), true},  {std::string(25, 'A'), false},
      {"A B~", true},                {std::string("A\0B", 3), false},
      {"AB\x7F", false},             {"\xFF", false},
      {"\xC3\xA9", false},           {"A\tB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(sim::SerialNumberProblem(c.text).empty(), c.valid);
    sim::Eeprom::Image image = sim::Eeprom::ErasedImage();
    if (c.valid) {
      sim::WriteSerialNumber(image, c.text);
      EXPECT_EQ(sim::ReadSerialNumber(image), c.text);
    } else {
      EXPECT_THROW(sim::WriteSerialNumber(image, c.text), std::invalid_argument);
      EXPECT_EQ(image, sim::Eeprom::ErasedImage()) << "a rejected text writes nothing";
    }
  }
}

TEST(SerialNumber, OptionReplacesTheFactoryNumberAndErasesTheRestOfTheBlock) {
  sim::VirtualClock clock;
  sim::StandardDriveOptions options;
  options.serialNumber = "X1";
  sim::StandardDrive standard(clock, options);
  const auto& eeprom = standard.eeprom();
  EXPECT_EQ(eeprom.Word(255), 0xFF58);
  EXPECT_EQ(eeprom.Word(254), 0xFF31);
  for (uint8_t cell = 232; cell <= 253; ++cell) {
    EXPECT_EQ(eeprom.Word(cell), 0xFFFF) << "cell " << int{cell};
  }

  sim::Eeprom::Image image = sim::Eeprom::ErasedImage();
  image[231] = 0x1234;
  sim::WriteSerialNumber(image, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(image[232], 0xFF58) << "the 24th character";
  EXPECT_EQ(image[231], 0x1234) << "below the block nothing is touched";

  options.serialNumber = std::string(25, 'A');
  EXPECT_THROW(sim::StandardDrive(clock, options), std::invalid_argument);
}

TEST(DrivePowerUp, DoesNotReplayTheSerialNumberBlock) {
  sim::VirtualClock clock;
  sim::Drive drive(clock);
  sim::Eeprom::Image image = sim::Eeprom::ErasedImage();
  image[231] = sim::Eeprom::Cell(127, 0x41);
  image[232] = sim::Eeprom::Cell(12, 0x56);  // a register cell, but in the block
  image[255] = sim::Eeprom::Cell(127, 0x5A);
  drive.Add<sim::Eeprom>(image);
  auto& recorder = drive.Add<WriteRecorder>();
  drive.PowerUp();
  EXPECT_EQ(recorder.writes, (std::vector<RegisterWrite>{{127, 0x41}}));
  EXPECT_EQ(drive.Register(12), 0);
}

TEST_F(DriveTest, FaultHistoryAnswersTheByteAtMtrAddressInRegister62) {
  auto& history = standard.faultHistory();
  history.SetByte(300, 0x2A);
  history.SetByte(511, 0x3C);
  auto& recorder = drive.Add<WriteRecorder>();
  struct Case {
    const char* what;
    uint8_t low, bank, expected;
  };
  const Case cases[] = {
      {"entry 0, first fault", 0, 0, 3},   {"entry 0, second fault", 1, 0, 7},
      {"entry 0, empty slot", 2, 0, 0},    {"entry 1, first fault", 8, 0, 12},
      {"entry 2 is empty", 16, 0, 0},      {"address 300 via bank 1", 44, 1, 0x2A},
      {"address 511", 255, 1, 0x3C},       {"only bit 0 of 43 selects", 8, 0xFE, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Replies(drive, {Wr(42), c.low, Wr(43), c.bank, Rd(62), 0x55}),
              (std::vector<uint8_t>{c.low, c.bank, c.expected}));
  }
  EXPECT_EQ(recorder.writes.size(), 2 * std::size(cases)) << "42 and 43 are left to the others";

  standard.window().SetByte(8, 0x99);
  EXPECT_EQ(Replies(drive, {Wr(42), 8, Wr(43), 0, Rd(44), 0x55, Rd(62), 0x55}),
            (std::vector<uint8_t>{8, 0, 0x99, 12}))
      << "the window and the history share the address, not the bytes";
  drive.PowerUp();
  EXPECT_EQ(Replies(drive, {Wr(42), 44, Wr(43), 1, Rd(62), 0x55}),
            (std::vector<uint8_t>{44, 1, 0x2A}))
      << "the log survives a power-up";
  EXPECT_THROW(history.SetByte(512, 1), std::out_of_range);
}

// A live signal as the client decodes it: registers, field width and the factory's values.
struct LiveSignalCase {
  const char* name;
  sim::LiveSignals::Signal signal;
  uint8_t top;
  int lower;  // -1: a one-byte signal
  int bits;   // the field, left-aligned in its byte or pair
  bool isSigned;
  int32_t nominal, noise;
  int32_t edge, outside;  // the last value the field holds, and one past it
};

using Signal = sim::LiveSignals::Signal;
const LiveSignalCase kLiveSignals[] = {
    {"Velocity", Signal::kVelocity, 73, 72, 16, true, 1790, 4, -32768, -32769},
    {"VelFB", Signal::kVelFB, 29, 28, 16, true, 1790, 4, 32767, 32768},
    {"IFB", Signal::kIFB, 69, 68, 12, true, 120, 3, -2048, -2049},
    {"IdFB", Signal::kIdFB, 71, 70, 12, true, 0, 2, 2047, 2048},
    {"VBus", Signal::kVBus, 55, 54, 10, false, 218, 1, 1023, 1024},
    {"HSTemp", Signal::kHSTemp, 38, -1, 8, false, 90, 1, 255, 256},
    {"MTemp", Signal::kMTemp, 0, -1, 8, false, 40, 1, 0, -1},
};

// One sample read the way the client reads it, top byte first.
int32_t ReadSample(sim::Drive& drive, const LiveSignalCase& s) {
  uint32_t word = 0;
  int width = 8;
  if (s.lower < 0) {
    word = Replies(drive, {Rd(s.top), 0x55}).at(0);
  } else {
    const auto replies = Replies(drive, {Rd(s.top), 0x55, Rd(static_cast<uint8_t>(s.lower)), 0x55});
    word = static_cast<uint32_t>(replies.at(0) << 8 | replies.at(1));
    width = 16;
  }
  auto value = static_cast<int32_t>(word >> (width - s.bits));
  if (s.isSigned && value >= (1 << (s.bits - 1))) value -= 1 << s.bits;
  return value;
}

TEST_F(DriveTest, LiveSignalsAnswerTheirNominalValueExactlyWithoutNoise) {
  auto& signals = standard.signals();
  signals.SetNoise(0);
  for (const auto& s : kLiveSignals) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(ReadSample(drive, s), s.nominal);
    signals.SetNominal(s.signal, s.edge);
    EXPECT_EQ(ReadSample(drive, s), s.edge);
    EXPECT_THROW(signals.SetNominal(s.signal, s.outside), std::out_of_range);
    EXPECT_EQ(signals.Nominal(s.signal), s.edge) << "a value that does not fit changes nothing";
  }
}

TEST_F(DriveTest, LiveSignalsMoveAroundTheNominalValueWithNoise) {
  auto& signals = standard.signals();
  for (const auto& s : kLiveSignals) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(signals.Noise(s.signal), s.noise);
    std::set<int32_t> seen;
    for (int i = 0; i < 32; ++i) {
      const int32_t sample = ReadSample(drive, s);
      EXPECT_GE(sample, s.nominal - s.noise);
      EXPECT_LE(sample, s.nominal + s.noise);
      seen.insert(sample);
    }
    EXPECT_GE(seen.size(), 2u) << "the samples move";
    signals.SetNoise(s.signal, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadSample(drive, s), s.nominal) << "noise 0";
  }
}

TEST(LiveSignals, TheSameReadsGiveTheSameSamples) {
  const auto run = [] {
    sim::VirtualClock clock;
    sim::StandardDrive standard{clock};
    standard.drive().SetClientLine(19200, true);
    std::vector<int32_t> samples;
    for (int i = 0; i < 16; ++i) samples.push_back(ReadSample(standard.drive(), kLiveSignals[0]));
    return samples;
  };
  EXPECT_EQ(run(), run());
}

TEST_F(DriveTest, LiveSignalPairComesFromOneSample) {
  auto& signals = standard.signals();
  signals.SetNoise(0);
  signals.SetNominal(Signal::kVelocity, 0x1234);
  EXPECT_EQ(Replies(drive, {Rd(73), 0x55}), std::vector<uint8_t>{0x12});
  signals.SetNominal(Signal::kVelocity, 0x5678);
  EXPECT_EQ(Replies(drive, {Rd(69), 0x55, Rd(72), 0x55}), (std::vector<uint8_t>{0x07, 0x34}))
      << "the held sample, whatever is read in between";
  EXPECT_EQ(Replies(drive, {Rd(72), 0x55}), std::vector<uint8_t>{0x78})
      << "the lower byte alone takes a fresh sample";
  EXPECT_EQ(Replies(drive, {Rd(73), 0x55}), std::vector<uint8_t>{0x56});
  signals.SetNominal(Signal::kVelocity, 0x1234);
  drive.PowerUp();
  EXPECT_EQ(Replies(drive, {Rd(72), 0x55}), std::vector<uint8_t>{0x34})
      << "a power-up drops the held sample";

  // Across a carry, top and lower bytes of different samples would make values far off.
  signals.SetNoise(Signal::kVelocity, 4);
  signals.SetNominal(Signal::kVelocity, 0x00FF);
  std::set<int32_t> tops;
  for (int i = 0; i < 64; ++i) {
    const int32_t sample = ReadSample(drive, kLiveSignals[0]);
    EXPECT_GE(sample, 0x00FF - 4);
    EXPECT_LE(sample, 0x00FF + 4);
    tops.insert(sample >> 8);
  }
  EXPECT_EQ(tops, (std::set<int32_t>{0, 1})) << "the samples fall on both sides of the carry";
}

TEST(VersionBytes, WindowCarriesTheLogicVersionFromTheOptions) {
  const auto version = [](uint8_t major, uint8_t minor, uint8_t letter) {
    sim::StandardDriveOptions options;
    options.logicVersion = major;
    options.logicMinor = minor;
    options.logicLetter = letter;
    return options;
  };
  struct Case {
    const char* what;
    sim::StandardDriveOptions options;
    uint8_t major, minor, letter;
  };
  const Case cases[] = {
      {"the factory's 4.2A", {}, 4, 2, 0},
      {"7.3B", version(7, 3, 1), 7, 3, 1},
      {"12.0Z", version(12, 0, 25), 12, 0, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::VirtualClock clock;
    sim::StandardDrive standard(clock, c.options);
    sim::Drive& drive = standard.drive();
    drive.SetClientLine(19200, true);
    // As the client reads them: bank 1, addresses 255, 254, 253.
    EXPECT_EQ(Replies(drive, {Wr(42), 255, Wr(43), 1, Rd(44), 0x55, Wr(42), 254, Rd(44), 0x55,
                              Wr(42), 253, Rd(44), 0x55}),
              (std::vector<uint8_t>{255, 1, c.major, 254, c.minor, 253, c.letter}));
    EXPECT_EQ(Replies(drive, {Rd(30), 0x55}), std::vector<uint8_t>{c.major});
  }
}

}  // namespace
