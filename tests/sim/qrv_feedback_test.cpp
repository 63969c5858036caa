// The simulated QRV feedback device and the drive's access to it: diagnostics mode in register 58,
// the fast rate the UART follows meanwhile, the setup switch in register 25, the drive's copy of
// the motor database in its window, the generation 1 Microwire EEPROM line by line, the
// generation 2 serial flash, and the flash engine behind registers 22-24.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "sim/drive.h"
#include "sim/qrv_feedback.h"
#include "sim/qrv_memories.h"
#include "sim/standard_drive.h"
#include "sim/virtual_clock.h"

namespace {

constexpr uint8_t Rd(uint8_t reg) { return static_cast<uint8_t>(reg * 2); }
constexpr uint8_t Wr(uint8_t reg) { return static_cast<uint8_t>(reg * 2 + 1); }

class QrvDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { drive.SetClientLine(19200, true); }

  // One frame; the reply byte, or -1 when the drive stays silent.
  int Frame(uint8_t command, uint8_t data) {
    const uint8_t bytes[] = {command, data};
    const auto out = drive.Receive(bytes);
    return out.empty() ? -1 : out.front().byte;
  }
  int Read(uint8_t reg) { return Frame(Rd(reg), 0x55); }
  void Write(uint8_t reg, uint8_t value) { Frame(Wr(reg), value); }

  void EnterDiagnostics() {
    Write(58, static_cast<uint8_t>(Read(58) | 0x02));
    clock.SleepMs(1000);
    ASSERT_EQ(Read(58) & 0x40, 0x40);
  }
  void LeaveDiagnostics() { Write(58, static_cast<uint8_t>(Read(58) & ~0x02)); }

  // Generation 1 lines through register 22 (bit-level access selected).
  void Lines(bool select, bool clk, bool data) {
    Write(22, static_cast<uint8_t>(0x08 | (select ? 1 : 0) | (clk ? 2 : 0) | (data ? 4 : 0)));
  }
  void Bit(bool select, bool data) {
    Lines(select, false, data);
    Lines(select, true, data);
    Lines(select, false, data);
  }
  void Header(uint16_t header) {
    for (int bit = 10; bit >= 0; --bit) Bit(true, ((header >> bit) & 1) != 0);
  }
  uint16_t ReadWord(uint8_t address) {
    Lines(true, false, false);
    Header(static_cast<uint16_t>(0x600 + address));
    uint16_t word = 0;
    for (int i = 0; i < 16; ++i) {
      Bit(true, false);
      word = static_cast<uint16_t>(word << 1 | ((Read(24) & 0x10) != 0 ? 1 : 0));
    }
    Lines(false, false, false);
    return word;
  }
  void Instruction(uint8_t code) {
    Lines(true, false, false);
    Header(static_cast<uint16_t>(0x400 + code));
    Lines(false, false, false);
  }
  void WriteWord(uint8_t address, uint16_t word) {
    Lines(true, false, false);
    Header(static_cast<uint16_t>(0x500 + address));
    for (int bit = 15; bit >= 0; --bit) Bit(true, ((word >> bit) & 1) != 0);
    Lines(false, false, false);
  }

  // Generation 2 engine functions.
  void Engine(uint8_t code, uint8_t byte) {
    Write(23, code);
    Write(22, byte);
  }
  int EngineRead(uint8_t code) {
    Engine(code, 0);
    return Read(24);
  }

  sim::VirtualClock clock;
  sim::StandardDrive standard{clock};
  sim::Drive& drive = standard.drive();
  sim::QrvFeedback& qrv = standard.feedback();
};

TEST_F(QrvDriveTest, DiagnosticsModeComesAfterItsDelayAndGoesAtOnce) {
  drive.SetRegister(58, 0x31);  // SWEnable and the two inhibit enables: not the module's
  EXPECT_EQ(Read(58), 0x31 | 0x04) << "EEPROM ready is answered by the EEPROM as before";
  Write(58, 0x33 | 0x40);  // asks, and writes back a bit 6 it has no say in
  EXPECT_EQ(Read(58) & 0x40, 0) << "not yet in effect";
  clock.SleepMs(299);
  EXPECT_EQ(Read(58) & 0x40, 0);
  clock.SleepMs(1);
  EXPECT_EQ(Read(58), 0x33 | 0x04 | 0x40);
  EXPECT_TRUE(qrv.InDiagnostics());
  Write(58, 0x31 | 0x40 | 0x04);
  EXPECT_EQ(Read(58), 0x31 | 0x04) << "bit 6 drops with the request";

  qrv.SetGeneration(sim::QrvGeneration::kNone);
  Write(58, 0x33);
  clock.SleepMs(5000);
  EXPECT_EQ(Read(58) & 0x40, 0) << "without a device there is no diagnostics mode";

  qrv.SetGeneration(sim::QrvGeneration::kFirst);
  Write(58, 0x31);
  qrv.SetHoldsDiagnostics(true);
  Write(58, 0x33);
  clock.SleepMs(300);
  Write(58, 0x31);
  EXPECT_EQ(Read(58) & 0x40, 0x40) << "a drive that holds on to the mode";
}

TEST(QrvSetupSwitch, FixedRateSwitchIsOnlyPutOnAtPowerUp) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    sim::VirtualClock clock;
    sim::StandardDriveOptions options;
    options.feedback.fixedRateSwitch = on;
    sim::StandardDrive standard(clock, options);
    standard.drive().SetClientLine(19200, true);
    EXPECT_EQ(standard.drive().Register(25), on ? 0x08 : 0x00);
    standard.drive().SetRegister(25, 0xF7);
    const uint8_t read[] = {Rd(25), 0x55};
    EXPECT_EQ(standard.drive().Receive(read).front().byte, 0xF7) << "the switches as they are";
  }
}

TEST_F(QrvDriveTest, UartFollowsTheFastRateOnlyWhileTheDeviceIsReached) {
  const auto hearsFast = [&] {
    drive.SetClientLine(115200, true);
    const bool heard = drive.LineMatches();
    drive.SetClientLine(19200, true);
    return heard;
  };
  EXPECT_FALSE(hearsFast()) << "outside diagnostics mode";
  EnterDiagnostics();
  EXPECT_TRUE(hearsFast());
  EXPECT_TRUE(drive.LineMatches()) << "and its own rate as well";
  LeaveDiagnostics();
  clock.SleepMs(499);
  EXPECT_TRUE(hearsFast()) << "while the drive reads the device again";
  clock.SleepMs(1);
  EXPECT_FALSE(hearsFast());

  drive.SetRegister(25, 0x08);
  EnterDiagnostics();
  EXPECT_FALSE(hearsFast()) << "the setup switch keeps the drive's rate";
  drive.SetClientLine(57600, true);
  EXPECT_FALSE(drive.LineMatches());
}

TEST_F(QrvDriveTest, DriveCopyIsRefreshedWhenDiagnosticsModeHasBeenLeft) {
  auto& window = standard.window();
  const sim::MotorDatabase factory = sim::FactoryMotorDatabase();
  EXPECT_TRUE(std::equal(factory.begin(), factory.end(), window.Bytes(0, 384).begin()))
      << "read at power-up";
  EXPECT_EQ(std::accumulate(factory.begin(), factory.end(), 0u) & 0xFF, 0xFFu);

  sim::MotorDatabase changed = factory;
  changed[10] = 0x77;
  EnterDiagnostics();
  qrv.SetDeviceMotorDatabase(changed);
  LeaveDiagnostics();
  clock.SleepMs(499);
  Write(42, 10);
  Write(43, 0);
  EXPECT_EQ(Read(44), factory[10]) << "still the old copy";
  clock.SleepMs(1);
  EXPECT_EQ(Read(44), 0x77);

  for (const auto generation : {sim::QrvGeneration::kFirst, sim::QrvGeneration::kSecond}) {
    SCOPED_TRACE(static_cast<int>(generation));
    qrv.SetGeneration(generation);
    changed[383] = static_cast<uint8_t>(static_cast<int>(generation) + 0x40);
    qrv.SetDeviceMotorDatabase(changed);
    EXPECT_EQ(qrv.DeviceMotorDatabase(), changed);
    drive.PowerUp();
    EXPECT_EQ(window.Byte(383), changed[383]);
  }
  qrv.SetGeneration(sim::QrvGeneration::kNone);
  window.SetByte(0, 0x99);
  drive.PowerUp();
  EXPECT_EQ(window.Byte(0), 0x99) << "no device: the copy is left alone";
}

TEST_F(QrvDriveTest, RegistersAreOnlyTheDevicesInDiagnosticsMode) {
  Write(23, 3);
  Write(22, 0x0F);
  drive.SetRegister(24, 0x5A);
  EXPECT_EQ(Read(24), 0x5A) << "the plain register outside diagnostics mode";
  EnterDiagnostics();
  Write(23, 0x10);
  EXPECT_EQ(Read(24), 0x5A) << "a code that is neither bit-level access nor the engine's";
}

// ---- Generation 1 ------------------------------------------------------------------------------

TEST_F(QrvDriveTest, MicrowireWordsReadAndWriteLineByLine) {
  auto& eeprom = qrv.eeprom();
  EnterDiagnostics();
  Write(23, 3);
  Write(22, 0x08);
  struct Case {
    uint8_t address;
    uint16_t word;
  };
  const Case cases[] = {{0, 0x0580}, {2, 0x0980}, {64, 0x3102}, {255, 0x0000}, {130, 0xFFFF}};
  for (const auto& c : cases) eeprom.SetWord(c.address, c.word);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(ReadWord(c.address), c.word);
  }

  WriteWord(7, 0x1234);
  EXPECT_EQ(eeprom.Word(7), 0xFFFF) << "writes are disabled at power-up";
  Instruction(0xC0);
  EXPECT_TRUE(eeprom.WriteEnabled());
  WriteWord(7, 0x1234);
  EXPECT_EQ(eeprom.Word(7), 0x1234);
  EXPECT_EQ(ReadWord(7), 0x0000) << "busy for its programming time: no instruction taken";
  clock.SleepMs(10);
  EXPECT_EQ(ReadWord(7), 0x1234);
  Instruction(0x00);
  WriteWord(7, 0x4321);
  EXPECT_EQ(eeprom.Word(7), 0x1234) << "write disable";
  EXPECT_EQ(eeprom.Programmings(), 1u);

  // Without bit 3 the port's lines stay idle.
  Write(22, 0x01);
  EXPECT_EQ(Read(24), 0);
}

TEST(MicrowireEeprom, ShowsReadyOrBusyAndTakesOnlyWholeInstructions) {
  sim::MicrowireEeprom chip(5);
  uint32_t now = 0;
  const auto send = [&](uint32_t bits, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      const bool d = ((bits >> bit) & 1) != 0;
      chip.SetLines(true, false, d, now);
      chip.SetLines(true, true, d, now);
      chip.SetLines(true, false, d, now);
    }
  };
  chip.SetLines(true, false, false, now);
  send(0x4C0, 11);  // write enable
  chip.SetLines(false, false, false, now);
  chip.SetLines(true, false, false, now);
  send(0x505, 11);
  send(0xBEEF >> 4, 12);  // only 12 of the 16 data bits
  chip.SetLines(false, false, false, now);
  EXPECT_EQ(chip.Word(5), 0xFFFF) << "a write cut short programs nothing";

  chip.SetLines(true, false, false, now);
  send(0x505, 11);
  send(0xBEEF, 16);
  chip.SetLines(false, false, false, now);
  EXPECT_EQ(chip.Word(5), 0xBEEF);
  chip.SetLines(true, false, false, now);
  EXPECT_FALSE(chip.DataOut(now)) << "busy";
  now += 5;
  EXPECT_TRUE(chip.DataOut(now)) << "ready";
  chip.SetLines(false, false, false, now);

  chip.SetLines(true, false, false, now);
  send(0x705, 11);  // erase word 5
  chip.SetLines(false, false, false, now);
  EXPECT_EQ(chip.Word(5), 0xFFFF);
  now += 5;

  chip.SetWriteProtected(true);
  chip.SetLines(true, false, false, now);
  send(0x505, 11);
  send(0x1111, 16);
  chip.SetLines(false, false, false, now);
  EXPECT_EQ(chip.Word(5), 0xFFFF) << "write-protected";
}

// ---- Generation 2 ------------------------------------------------------------------------------

TEST(SerialFlash, ProgrammingClearsBitsAndOnlyErasingSetsThem) {
  sim::SerialFlash flash(2, 400);
  uint32_t now = 0;
  const uint8_t first[] = {0xF0, 0x0F, 0x5A};
  flash.ProgramPage(0x100, first, now);
  EXPECT_EQ(flash.Read(0x100), 0xFF) << "no write enable";
  flash.WriteEnable(now);
  EXPECT_EQ(flash.Status(now), 0x02);
  flash.ProgramPage(0x1FE, first, now);
  EXPECT_EQ(flash.Status(now), 0x03) << "programming, the latch still set";
  EXPECT_EQ(flash.Read(0x1FE), 0xF0);
  EXPECT_EQ(flash.Read(0x1FF), 0x0F);
  EXPECT_EQ(flash.Read(0x100), 0x5A) << "wraps within its page";
  now += 2;
  EXPECT_EQ(flash.Status(now), 0x00) << "done, and the latch dropped";

  const uint8_t second[] = {0x3C};
  flash.WriteEnable(now);
  flash.ProgramPage(0x1FE, second, now);
  now += 2;
  EXPECT_EQ(flash.Read(0x1FE), 0x30) << "old AND new";

  flash.WriteEnable(now);
  flash.EraseSector(0x1FE + 0x10000, now);
  EXPECT_EQ(flash.Read(0x1FE), 0x30) << "another sector";
  now += 399;
  flash.WriteEnable(now);
  EXPECT_EQ(flash.Status(now), 0x03) << "still erasing: write enable not taken";
  now += 1;
  EXPECT_EQ(flash.Status(now), 0x00);
  flash.WriteEnable(now);
  flash.EraseSector(0xFFFF, now);
  EXPECT_EQ(flash.Read(0x1FE), 0xFF);
  EXPECT_EQ(flash.SectorErases(), 2u);
  EXPECT_EQ(flash.PagePrograms(), 2u);
}

TEST_F(QrvDriveTest, FlashEngineReadsProgramsAndErasesTheImage) {
  qrv.SetGeneration(sim::QrvGeneration::kSecond);
  drive.PowerUp();
  drive.SetClientLine(19200, true);
  EnterDiagnostics();
  EXPECT_EQ(EngineRead(120), 0x03);
  EXPECT_EQ(EngineRead(118), 0xFE);
  EXPECT_EQ(EngineRead(116), 0x00) << "where the drive's own read left the engine";

  const auto setAddress = [&](uint32_t a) {
    Engine(121, static_cast<uint8_t>(a >> 16));
    Engine(119, static_cast<uint8_t>(a >> 8));
    Engine(117, static_cast<uint8_t>(a));
  };
  setAddress(0x3BD00);
  EXPECT_EQ(EngineRead(116), 0x00);
  EXPECT_EQ(EngineRead(118), 0xBD);
  Engine(115, 0x03);
  EXPECT_EQ(EngineRead(114) & 0x04, 0) << "not at once";
  clock.SleepMs(1);
  EXPECT_EQ(EngineRead(114) & 0x04, 0x04) << "data ready after the engine's latency";
  const std::vector<uint8_t> image = qrv.Image();
  EXPECT_EQ(EngineRead(112), image[0]);
  for (size_t i = 1; i < 8; ++i) {
    Write(22, 0);
    EXPECT_EQ(Read(24), image[i]);
  }

  // A page program: its first byte before the instruction, the rest after it.
  setAddress(0x3BD00 + 32 * 256);  // an erased page of the factory image
  Engine(115, 0x06);
  Engine(113, 0xA1);
  Engine(115, 0x02);
  Engine(113, 0xA2);
  Engine(113, 0xA3);
  Engine(115, 0xFF);
  EXPECT_EQ(EngineRead(114) & 0x03, 0x03) << "programming";
  clock.SleepMs(2);
  EXPECT_EQ(EngineRead(114) & 0x03, 0x00);
  const auto page = qrv.flash().Bytes(0x3BD00 + 32 * 256, 4);
  EXPECT_EQ(std::vector<uint8_t>(page.begin(), page.end()),
            (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xFF}));

  setAddress(0x3FF00);
  Engine(115, 0x06);
  Engine(115, 0xD8);
  EXPECT_EQ(EngineRead(114) & 0x01, 0x01) << "erasing";
  clock.SleepMs(400);
  EXPECT_EQ(EngineRead(114) & 0x01, 0x00);
  const std::vector<uint8_t> erased = qrv.Image();
  EXPECT_TRUE(std::all_of(erased.begin(), erased.end(), [](uint8_t b) { return b == 0xFF; }))
      << "the last sector holds the whole image";
}

TEST_F(QrvDriveTest, EngineWithoutAFlashAnswersNothing) {
  EnterDiagnostics();  // generation 1: no flash behind the engine
  EXPECT_EQ(EngineRead(120), 0);
  EXPECT_EQ(EngineRead(118), 0);
  EXPECT_EQ(EngineRead(116), 0);
  Engine(115, 0x03);
  clock.SleepMs(10);
  EXPECT_EQ(EngineRead(114), 0) << "no data ever becomes ready";
  EXPECT_EQ(EngineRead(112), 0xFF);
}

TEST(QrvFiles, LoadTheDeviceAndTheDrivesCopy) {
  const std::string dir = ::testing::TempDir();
  const auto writeFile = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  };
  std::vector<uint8_t> mdb(384, 0);
  mdb[0] = 9;
  mdb[383] = static_cast<uint8_t>(0xFF - 9);
  const std::string mdbPath = writeFile("mdb.bin", mdb);
  std::vector<uint8_t> words(512, 0xFF);
  words[0] = 0x80;
  words[1] = 0x05;
  const std::string wordsPath = writeFile("words.bin", words);
  const std::string shortPath = writeFile("short.bin", std::vector<uint8_t>(100, 0));

  sim::VirtualClock clock;
  sim::StandardDrive standard(clock);
  std::string error;
  ASSERT_TRUE(sim::LoadQrvFiles({wordsPath, mdbPath}, standard.feedback(), error)) << error;
  EXPECT_EQ(standard.feedback().eeprom().Word(0), 0x0580);
  EXPECT_EQ(standard.feedback().eeprom().Word(64), 0x0009) << "bytes 0 and 1 of the database";
  EXPECT_EQ(standard.window().Byte(0), 9) << "the drive's copy follows";

  EXPECT_FALSE(sim::LoadQrvFiles({shortPath, ""}, standard.feedback(), error));
  EXPECT_NE(error.find("512"), std::string::npos) << error;
  EXPECT_FALSE(sim::LoadQrvFiles({"", dir + "/missing.bin"}, standard.feedback(), error));
  standard.feedback().SetGeneration(sim::QrvGeneration::kSecond);
  EXPECT_FALSE(sim::LoadQrvFiles({wordsPath, ""}, standard.feedback(), error))
      << "generation 2 takes the 17152-byte image";
  ASSERT_TRUE(sim::LoadQrvFiles({"", mdbPath}, standard.feedback(), error)) << error;
  EXPECT_EQ(standard.feedback().Image()[16768], 9);
  std::remove(mdbPath.c_str());
  std::remove(wordsPath.c_str());
  std::remove(shortPath.c_str());
}

}  // namespace
