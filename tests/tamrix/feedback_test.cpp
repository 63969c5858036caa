// The feedback-device exports against the simulated drive and its QRV device, on virtual time:
// the motor database checked before anything is sent, the generation 1 parameters and motor
// database line by line with their verify and retry paths, the drive's copy, the generation 2
// image with its checksum, erase, page program and verify, the generation check and the writer
// that follows it, the motor database's fields as display texts, and what happens when the device
// or the link stops answering.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include "commtamrix/network_transport.h"
#include "sim/qrv_feedback.h"
#include "support/network_node.h"
#include "support/simulated_drive.h"

namespace {

using testing_support::Frame;
using testing_support::ReadFrame;
using testing_support::SimulatedDriveTest;
using testing_support::WriteFrame;
using Generation = sim::QrvGeneration;

constexpr size_t kMdb = TAMRIX_MDB_SIZE;
constexpr size_t kImage = TAMRIX_QRV_IMAGE_SIZE;
constexpr int32_t kUnset = TAMRIX_QRV_NOT_SET;

std::vector<int32_t> Values(const sim::MotorDatabase& db) {
  return std::vector<int32_t>(db.begin(), db.end());
}

// The values with their last byte making the sum's low byte 0xFF.
std::vector<int32_t> Sealed(std::vector<int32_t> values) {
  const int32_t sum = std::accumulate(values.begin(), values.end() - 1, 0);
  values[kMdb - 1] = (0xFF - (sum & 0xFF)) & 0xFF;
  return values;
}

bool ImageSumCorrect(const std::vector<uint8_t>& image) {
  const unsigned sum = std::accumulate(image.begin() + 16768, image.begin() + 17151, 0u);
  return ((sum + image[17151]) & 0xFF) == 0xFF;
}

size_t ErasedPages(const std::vector<uint8_t>& image) {
  size_t erased = 0;
  for (size_t p = 0; p < kImage / 256; ++p) {
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(p * 256);
    erased += std::all_of(first, first + 256, [](uint8_t b) { return b == 0xFF; }) ? 1 : 0;
  }
  return erased;
}

// Notes the rate the client's line runs at whenever register 58 is written: entering and leaving
// diagnostics mode.
class RateRecorder final : public sim::DriveModule {
 public:
  explicit RateRecorder(sim::SimulatedLine& line) : line_(line) {}
  bool Write(sim::Drive&, uint8_t address, uint8_t value) override {
    if (address == 58) {
      ((value & 0x02) != 0 ? entering : leaving).push_back(line_.AppliedLine()->baud);
    }
    return false;
  }
  std::vector<uint32_t> entering, leaving;

 private:
  sim::SimulatedLine& line_;
};

// Rewrites the drive's copy in the window once the client has selected `after` window addresses
// (each window read writes register 42 first), as a drive does that is still refreshing its copy.
class LateCopy final : public sim::DriveModule {
 public:
  LateCopy(sim::MemoryWindow& window, size_t after, sim::MotorDatabase copy)
      : window_(window), after_(after), copy_(copy) {}
  bool Write(sim::Drive&, uint8_t address, uint8_t) override {
    if (address == 42 && ++selects_ == after_) window_.SetBytes(0, copy_);
    return false;
  }

 private:
  sim::MemoryWindow& window_;
  size_t after_;
  size_t selects_ = 0;
  sim::MotorDatabase copy_;
};

using testing_support::NetworkNode;


class FeedbackTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }

  sim::QrvFeedback& qrv() { return standard.feedback(); }
  sim::MicrowireEeprom& qrvEeprom() { return standard.feedback().eeprom(); }
  sim::SerialFlash& flash() { return standard.feedback().flash(); }

  // Another device on the motor; the drive reads it as at power-up.
  void UseGeneration(Generation generation) {
    qrv().SetGeneration(generation);
    qrv().RefreshDriveCopy();
  }
  // Setup switch bit 3 of register 25: the fast rate is not to be used.
  void SetFixedRateSwitch(bool on) {
    drive().SetRegister(25, static_cast<uint8_t>(on ? drive().Register(25) | 0x08
                                                    : drive().Register(25) & ~0x08));
  }
  void SetCopy(const sim::MotorDatabase& copy) { standard.window().SetBytes(0, copy); }
  sim::MotorDatabase Copy() {
    sim::MotorDatabase copy{};
    const auto bytes = standard.window().Bytes(0, kMdb);
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    return copy;
  }
  void SetVersionText(uint8_t major, uint8_t minor, uint8_t letter) {
    standard.window().SetByte(511, major);
    standard.window().SetByte(510, minor);
    standard.window().SetByte(509, letter);
  }

  // The drive powered up again with the device as it was, the link back at 19200 and no frames
  // logged: where a dry run of an operation left off.
  void RestartWith(const sim::MicrowireEeprom::Words& words) {
    qrvEeprom().SetAllWords(words);
    drive().ClearFaults();
    drive().PowerUp();
    ASSERT_EQ(InitComPort(1, 19200), 1);
    drive().ClearFrameLog();
  }

  // Where in the frames logged the n-th (from 1) rising chip select of the bit-level port is.
  size_t NthSelect(size_t n) {
    const auto frames = Frames();
    uint8_t last = 0;
    size_t seen = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].first != WriteFrame(22, 0).first) continue;
      const uint8_t value = frames[i].second;
      if ((value & 1) != 0 && (last & 1) == 0 && ++seen == n) return i;
      last = value;
    }
    ADD_FAILURE() << "no select " << n;
    return frames.size();
  }
  size_t FirstFrame(const Frame& frame) {
    const auto frames = Frames();
    return static_cast<size_t>(std::find(frames.begin(), frames.end(), frame) - frames.begin());
  }
  // The drive falls silent from the frame at `offset` (counted from 0 as the log counts them)
  // for `count` frames.
  void SilenceFrom(size_t offset, uint32_t count = sim::kForever) {
    drive().Inject({sim::FaultKind::kSilence,
                    drive().ExchangeCount() + static_cast<uint32_t>(offset) + 1, count});
  }

  size_t Count(const Frame& frame) {
    const auto frames = Frames();
    return static_cast<size_t>(std::count(frames.begin(), frames.end(), frame));
  }
};

// ---- The motor database argument ------------------------------------------------------------

TEST_F(FeedbackTest, MotorDatabaseArgumentIsRefusedBeforeAnythingIsSent) {
  const std::vector<int32_t> good = Values(sim::FactoryMotorDatabase());
  struct Bad {
    const char* what;
    std::function<void(std::vector<int32_t>&)> spoil;
    int32_t status;
  };
  const Bad bads[] = {
      {"sum ends in 0xFE", [](auto& v) { v[10] = (v[10] + 255) % 256; }, 41},
      {"a value of 256", [](auto& v) { v[5] = 256; }, 40},
      {"a negative value", [](auto& v) { v[383] = -1; }, 40},
      {"256 keeping the sum", [](auto& v) { v[0] += 256; }, 40},
  };
  struct Operation {
    const char* name;
    std::function<int32_t(const int32_t*)> call;
    std::vector<Frame> sent;
  };
  int32_t a = 0, b = 0, c = 0, d = 0;
  const int32_t aux = 7, rdsin = 128;
  const Operation operations[] = {
      {"Check_QRVMDB", [&](const int32_t* v) { return Check_QRVMDB(v, &a, &b, &c, &d); }, {}},
      {"Write_QRVMDB", [&](const int32_t* v) { return Write_QRVMDB(v); }, {}},
      {"Write_Verify_QRVMDB",
       [&](const int32_t* v) { return Write_Verify_QRVMDB(v, &a, &b, &c, &d); },
       {ReadFrame(25)}},  // the rate decision comes first
      {"Write_Verify_QRV_2_MDB",
       [&](const int32_t* v) { return Write_Verify_QRV_2_MDB(v, &aux, &rdsin); }, {}},
      {"Write_Verify_QRVMDB_v2",
       [&](const int32_t* v) { return Write_Verify_QRVMDB_v2(v, &aux, &rdsin); }, {}},
  };
  for (const auto& bad : bads) {
    std::vector<int32_t> values = good;
    bad.spoil(values);
    for (const auto& op : operations) {
      SCOPED_TRACE(std::string(op.name) + ": " + bad.what);
      drive().ClearFrameLog();
      EXPECT_EQ(op.call(values.data()), bad.status);
      EXPECT_EQ(Frames(), op.sent);
    }
  }
  EXPECT_EQ(Check_QRVMDB(good.data(), &a, &b, &c, &d), 1) << "the unspoilt values pass";
}

// ---- Generation 1: the calibration parameters ------------------------------------------------

TEST_F(FeedbackTest, ParametersAreWrittenAsRegisterEntriesAndReadBack) {
  struct Word {
    uint8_t address;
    uint16_t word;
  };
  struct Case {
    const char* name;
    double value;
    std::vector<Word> words;
    double reads;
  };
  const Case cases[] = {
      {"singain", 1023.9, {{2, 0x09FF}, {1, 0x07C0}}, 1023},
      {"SINGain", 513, {{2, 0x0980}, {1, 0x0740}}, 513},
      {"SinGain", 0.99, {{2, 0x0900}, {1, 0x0700}}, 0},
      {"RDSINOffset", -0.5, {{0, 0x0500}}, 0},
      {"rdsinoffset", 200.7, {{0, 0x05C8}}, 200},
      {"RDSINOFFSET", 255, {{0, 0x05FF}}, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    for (const auto& w : c.words) qrvEeprom().SetWord(w.address, 0x1111);
    ASSERT_EQ(Write_QRV(c.name, c.value), 1);
    for (const auto& w : c.words) EXPECT_EQ(qrvEeprom().Word(w.address), w.word);
    EXPECT_FALSE(qrvEeprom().WriteEnabled()) << "write-protected again";
    EXPECT_FALSE(qrv().DiagnosticsRequested());
    double read = -1;
    ASSERT_EQ(Read_QRV(c.name, &read), 1);
    EXPECT_EQ(read, c.reads);
  }

  qrvEeprom().SetWord(2, 0x09FF);
  qrvEeprom().SetWord(1, 0x07C0);
  double read = 0;
  ASSERT_EQ(Read_QRV("SINGain", &read), 1);
  EXPECT_EQ(read, 1023) << "low byte x 4 + bits 7-6 of the word below";
  qrvEeprom().SetWord(1, 0x0780);
  ASSERT_EQ(Read_QRV("SINGain", &read), 1);
  EXPECT_EQ(read, 1022);
}

TEST_F(FeedbackTest, ParameterOutOfRangeOrUnknownIsRefused) {
  struct Case {
    const char* name;
    double value;
    int32_t status;
    bool sendsNothing;
  };
  const Case cases[] = {
      {"RDSINOffset", 256, 23, false}, {"RDSINOffset", -1, 23, false},
      {"SINGain", 1024, 23, false},    {"SINGain", -1.5, 23, false},
      {"SINGain", 1e300, 23, false},   {"Poles", 1, 8, true},
      {"SINGain2", 1, 8, true},        {"", 1, 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    const auto before = qrvEeprom().AllWords();
    drive().ClearFrameLog();
    EXPECT_EQ(Write_QRV(c.name, c.value), c.status);
    EXPECT_EQ(qrvEeprom().AllWords(), before);
    EXPECT_EQ(Frames().empty(), c.sendsNothing);
    EXPECT_FALSE(qrvEeprom().WriteEnabled());
    EXPECT_EQ(drive().Register(22), 0) << "the port released";
  }
  double value = 42;
  drive().ClearFrameLog();
  EXPECT_EQ(Read_QRV("Poles", &value), 8);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(value, 42);
  EXPECT_EQ(Read_QRV("SINGain", nullptr), 8);
  EXPECT_EQ(Write_QRV(nullptr, 1), 8);
}

TEST_F(FeedbackTest, WordThatCannotBeReadIsAnErrorNotAValue) {
  const auto words = qrvEeprom().AllWords();
  double value = 0;
  ASSERT_EQ(Read_QRV("RDSINOffset", &value), 1);
  EXPECT_EQ(value, 128);
  const size_t firstInputRead = FirstFrame(ReadFrame(24));
  RestartWith(words);

  SilenceFrom(firstInputRead, 2);  // both tries of one read of register 24
  value = -7;
  EXPECT_EQ(Read_QRV("RDSINOffset", &value), 0) << "no response";
  EXPECT_EQ(value, -7) << "no value is reported";
  EXPECT_EQ(drive().Register(22), 0) << "the port released";
  EXPECT_TRUE(qrv().DiagnosticsRequested()) << "a failure leaves diagnostics mode as it is";
}

TEST_F(FeedbackTest, FastRateFollowsTheSetupSwitchAndTheOperation) {
  auto& rates = drive().Add<RateRecorder>(line);
  const std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  int32_t a, b, c, d;
  double value;
  struct Case {
    const char* what;
    bool fixedRate;
    std::function<int32_t()> call;
    uint32_t leavingAt;
  };
  const Case cases[] = {
      {"Write_QRV", false, [] { return Write_QRV("RDSINOffset", 100); }, 115200},
      {"Write_QRV, switch on", true, [] { return Write_QRV("RDSINOffset", 100); }, 19200},
      {"Write_Verify_QRVMDB", false,
       [&] { return Write_Verify_QRVMDB(values.data(), &a, &b, &c, &d); }, 115200},
      {"Write_Verify_QRVMDB, switch on", true,
       [&] { return Write_Verify_QRVMDB(values.data(), &a, &b, &c, &d); }, 19200},
      {"Read_QRV never goes fast", false, [&] { return Read_QRV("SINGain", &value); }, 19200},
      {"Write_QRVMDB never goes fast", false, [&] { return Write_QRVMDB(values.data()); },
       19200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFixedRateSwitch(c.fixedRate);
    rates.entering.clear();
    rates.leaving.clear();
    ASSERT_EQ(c.call(), 1);
    EXPECT_EQ(rates.entering, std::vector<uint32_t>{19200});
    EXPECT_EQ(rates.leaving, std::vector<uint32_t>{c.leavingAt});
    EXPECT_EQ(line.AppliedLine()->baud, 19200u) << "back at the normal rate";
  }
}

// ---- Generation 1: the motor database ----------------------------------------------------------

TEST_F(FeedbackTest, MotorDatabaseIsWrittenIntoTheDeviceAndReadBackThroughTheCopy) {
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[0] = 0x34;
  values[1] = 0x12;
  for (size_t i = 240; i < 256; ++i) values[i] = 'A' + static_cast<int32_t>(i % 26);
  values = Sealed(values);
  ASSERT_EQ(Write_QRVMDB(values.data()), 1);
  EXPECT_EQ(qrvEeprom().Word(64), 0x1234) << "pair (0x34, 0x12) for k = 0";
  for (size_t k = 0; k < kMdb / 2; ++k) {
    const int32_t word = values[2 * k + 1] * 256 + values[2 * k];
    EXPECT_EQ(qrvEeprom().Word(static_cast<uint8_t>(64 + k)), word) << "word " << 64 + k;
  }
  EXPECT_FALSE(qrvEeprom().WriteEnabled());

  std::vector<int32_t> read(kMdb, -1);
  ASSERT_EQ(Read_QRVMDB(read.data()), 1);
  EXPECT_EQ(read, values);
  int32_t retries = -1, index = -1, readValue = -1, expected = -1;
  EXPECT_EQ(Check_QRVMDB(values.data(), &retries, &index, &readValue, &expected), 1);
  EXPECT_EQ(retries, 0);
  EXPECT_EQ(index, kUnset);
  EXPECT_EQ(readValue, kUnset);
  EXPECT_EQ(expected, kUnset);

  // The verify reads the drive's copy: a drive slower to refresh it than the second it is given
  // shows the old block.
  qrv().SetReloadMs(1500);
  std::vector<int32_t> other = values;
  other[20] ^= 0x0F;
  other = Sealed(other);
  EXPECT_EQ(Write_QRVMDB(other.data()), 42);
}

TEST_F(FeedbackTest, VerifiedWriteWritesOnlyThePairsThatDiffer) {
  const std::vector<int32_t> factory = Values(sim::FactoryMotorDatabase());
  int32_t retries = -1, failedIndex = -1, readBack = -1, expected = -1;
  size_t programmed = qrvEeprom().Programmings();
  drive().ClearFrameLog();
  ASSERT_EQ(Write_Verify_QRVMDB(factory.data(), &retries, &failedIndex, &readBack, &expected), 1);
  EXPECT_EQ(qrvEeprom().Programmings(), programmed) << "nothing differs, nothing is written";
  EXPECT_EQ(Count(WriteFrame(23, 3)), 1u) << "the port was opened all the same";
  const auto frames = Frames();
  const auto writesOf58 = [&](bool asking) {
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](auto f) {
      return f.first == WriteFrame(58, 0).first && ((f.second & 0x02) != 0) == asking;
    }));
  };
  const size_t entered = writesOf58(true);
  const size_t left = writesOf58(false);
  EXPECT_EQ(entered, 1u);
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(retries, 0);
  EXPECT_EQ(failedIndex, kUnset);

  std::vector<int32_t> values = factory;
  values[6] = 0x44;    // pair 3
  values[201] = 0x99;  // pair 100
  values = Sealed(values);  // and pair 191, the checksum's
  programmed = qrvEeprom().Programmings();
  ASSERT_EQ(Write_Verify_QRVMDB(values.data(), &retries, &failedIndex, &readBack, &expected), 1);
  EXPECT_EQ(qrvEeprom().Programmings() - programmed, 3u);
  EXPECT_EQ(qrvEeprom().Word(67) & 0xFF, 0x44);
  EXPECT_EQ(qrvEeprom().Word(164) >> 8, 0x99);
  EXPECT_EQ(Values(qrv().DeviceMotorDatabase()), values);
  std::vector<int32_t> copy(kMdb, -1);
  ASSERT_EQ(Read_QRVMDB(copy.data()), 1);
  EXPECT_EQ(copy, values) << "the drive has read the device again";
  EXPECT_EQ(readBack, values[383] * 256 + values[382]) << "the last word read";
}

TEST_F(FeedbackTest, VerifiedWriteRetriesAndReportsAWordThatDoesNotTake) {
  const std::vector<int32_t> factory = Values(sim::FactoryMotorDatabase());
  std::vector<int32_t> values = factory;
  values[118] = 0x10;  // pair 59, word 123: JMtot's mantissa
  values = Sealed(values);
  const uint16_t wanted = static_cast<uint16_t>(values[119] * 256 + values[118]);
  struct Case {
    const char* what;
    uint32_t programMs;
    bool writeProtected;
    int32_t status, retries, failedIndex, readBack, expected;
    bool written;
  };
  const uint16_t old = qrvEeprom().Word(123);
  ASSERT_NE(old, 0) << "a word that reads back as something other than 0";
  const Case cases[] = {
      // Still programming when read back: 0, then 0 again after the rewrite, then the word.
      {"slow device", 150, false, 1, 4, kUnset, values[383] * 256 + values[382], kUnset, true},
      {"device that keeps its word", 10, true, 10, 1, 59, old, wanted, false},
      // The word went in, but the device stays busy: it reads 0 and takes no write disable.
      {"device that never finishes", 1000000, false, 13, 2, 59, 0, wanted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qrv().SetGeneration(Generation::kFirst);
    drive().PowerUp();
    qrvEeprom().SetAllWords(sim::FactoryQrvWords());
    qrv().RefreshDriveCopy();
    ASSERT_EQ(InitComPort(1, 19200), 1);
    qrvEeprom().SetProgramMs(c.programMs);
    qrvEeprom().SetWriteProtected(c.writeProtected);
    int32_t retries = -1, failedIndex = -1, readBack = -1, expected = -1;
    const uint32_t start = NowMs();
    EXPECT_EQ(Write_Verify_QRVMDB(values.data(), &retries, &failedIndex, &readBack, &expected),
              c.status);
    EXPECT_EQ(retries, c.retries);
    EXPECT_EQ(failedIndex, c.failedIndex);
    EXPECT_EQ(readBack, c.readBack);
    EXPECT_EQ(expected, c.expected);
    EXPECT_GE(NowMs() - start, static_cast<uint32_t>(c.retries) * 4000u) << "2 s before and after";
    EXPECT_EQ(qrvEeprom().Word(123) == wanted, c.written);
    if (c.status != 1) {
      EXPECT_EQ(qrvEeprom().WriteEnabled(), qrvEeprom().Busy(NowMs())) << "write-protected again";
      EXPECT_EQ(drive().Register(22), 0) << "the port released";
      EXPECT_TRUE(qrv().DiagnosticsRequested()) << "diagnostics mode left as it is";
    }
    qrvEeprom().SetWriteProtected(false);
  }
}

TEST_F(FeedbackTest, VerifiedWriteThatCannotWriteAWordReportsStatusByteAndPair) {
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[8] = 0x22;  // pair 4, word 68
  values = Sealed(values);
  const auto words = sim::FactoryQrvWords();
  int32_t retries, failedIndex, readBack, expected;

  struct Case {
    const char* what;
    size_t select;  // the chip select at which the drive falls silent
    bool writeProtected;
    int32_t status;
  };
  // Selects: 1 write enable, 2 write of pair 4, 3 its programming time, 4 its read-back, 5 its
  // write after the pause.
  const Case cases[] = {
      {"first write and its repetition", 2, false, (0 * 1000 + 0x22) * 1000 + 4},
      {"the write after the pause", 5, true, ((0 + 1) * 1000 + 0x22) * 1000 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RestartWith(words);
    qrv().RefreshDriveCopy();
    qrvEeprom().SetWriteProtected(c.writeProtected);
    (void)Write_Verify_QRVMDB(values.data(), &retries, &failedIndex, &readBack, &expected);
    const size_t at = NthSelect(c.select);
    RestartWith(words);
    qrv().RefreshDriveCopy();
    SilenceFrom(at);
    const uint32_t start = NowMs();
    EXPECT_EQ(Write_Verify_QRVMDB(values.data(), &retries, &failedIndex, &readBack, &expected),
              c.status);
    EXPECT_EQ(failedIndex, 4);
    EXPECT_LT(NowMs() - start, 60000u) << "a silent drive ends the write within a minute";
    qrvEeprom().SetWriteProtected(false);
  }
}

TEST_F(FeedbackTest, CheckComparesWithTheDrivesCopyAndLooksTwiceAtADifference) {
  const sim::MotorDatabase factory = sim::FactoryMotorDatabase();
  const std::vector<int32_t> values = Values(factory);
  sim::MotorDatabase copy = factory;
  copy[100] = static_cast<uint8_t>(copy[100] + 1);
  SetCopy(copy);
  int32_t retries = -1, index = -1, readValue = -1, expected = -1;
  const uint32_t start = NowMs();
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(Check_QRVMDB(values.data(), &retries, &index, &readValue, &expected), 42);
  const auto real = std::chrono::steady_clock::now() - realStart;
  EXPECT_EQ(index, 100);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(readValue, copy[100]);
  EXPECT_EQ(expected, values[100]);
  EXPECT_GE(NowMs() - start, 4200u) << "100 ms twice, then 2 s twice";
  EXPECT_LT(NowMs() - start, 6000u);
  EXPECT_LT(real, std::chrono::seconds(2)) << "the waits are virtual";

  // A difference that is gone when looked at again.
  drive().Add<LateCopy>(standard.window(), 102, factory);  // right after byte 100's first read
  EXPECT_EQ(Check_QRVMDB(values.data(), &retries, &index, &readValue, &expected), 1);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(index, kUnset);
}

TEST_F(FeedbackTest, ReadingACopyThatSumsWrongReadsItAgain) {
  const sim::MotorDatabase factory = sim::FactoryMotorDatabase();
  sim::MotorDatabase wrong = factory;
  wrong[200] ^= 0x01;
  SetCopy(wrong);
  std::vector<int32_t> read(kMdb, -1);
  EXPECT_EQ(Read_QRVMDB(read.data()), 41);
  EXPECT_EQ(read, std::vector<int32_t>(kMdb, -1)) << "nothing is handed out";

  // The drive has its copy right by the second reading.
  drive().Add<LateCopy>(standard.window(), kMdb, factory);
  const uint32_t start = NowMs();
  EXPECT_EQ(Read_QRVMDB(read.data()), 1);
  EXPECT_EQ(read, Values(factory)) << "the second reading";
  EXPECT_GE(NowMs() - start, 2 * kMdb * 10 + 4000 + 40u);
}

TEST_F(FeedbackTest, DeviceInformationComesFromTheWindowsLastBytes) {
  SetVersionText(4, 7, 3);
  int32_t info[3] = {-1, -1, -1};
  ASSERT_EQ(Read_QRVFPGA(info), 1);
  EXPECT_EQ(std::vector<int32_t>(info, info + 3), (std::vector<int32_t>{3, 7, 4}));
  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 1, sim::kForever});
  int32_t untouched[3] = {-1, -1, -1};
  EXPECT_EQ(Read_QRVFPGA(untouched), 99) << "saving the bank register failed";
  EXPECT_EQ(untouched[0], -1);
}

TEST_F(FeedbackTest, DiagnosticsModeThatDoesNotComeOrGoIsReported) {
  const std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  std::vector<int32_t> image(kImage);
  int32_t a, b, c, d;
  double value;
  struct Operation {
    const char* name;
    std::function<int32_t()> call;
  };
  const Operation operations[] = {
      {"Read_QRV", [&] { return Read_QRV("SINGain", &value); }},
      {"Write_QRV", [&] { return Write_QRV("SINGain", 300); }},
      {"Write_QRVMDB", [&] { return Write_QRVMDB(values.data()); }},
      {"Write_Verify_QRVMDB", [&] { return Write_Verify_QRVMDB(values.data(), &a, &b, &c, &d); }},
      {"Read_QRV_2_Memory", [&] { return Read_QRV_2_Memory(image.data()); }},
      {"Correct_chs", [&] { return Correct_chs(0); }},
      {"Check_gen_of_QRV", [&] { return Check_gen_of_QRV(&a, &b, &c); }},
  };
  qrv().SetGeneration(Generation::kNone);
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.call(), 50);
  }
  qrv().SetGeneration(Generation::kFirst);
  qrv().SetHoldsDiagnostics(true);
  for (const auto& op : {operations[0], operations[1], operations[3], operations[6]}) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.call(), 51);
  }
}

// ---- Generation 2: the image ------------------------------------------------------------------

class ImageTest : public FeedbackTest {
 protected:
  void SetUp() override {
    FeedbackTest::SetUp();
    UseGeneration(Generation::kSecond);
  }
  std::vector<uint8_t> Image() { return qrv().Image(); }
};

TEST_F(ImageTest, ReadCopiesTheWholeImageAtTheFastRate) {
  auto& rates = drive().Add<RateRecorder>(line);
  std::vector<int32_t> image(kImage, -1);
  ASSERT_EQ(Read_QRV_2_Memory(image.data()), 1);
  const std::vector<uint8_t> device = Image();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), device.begin()));
  EXPECT_EQ(check_check_sum_all(), 1);
  EXPECT_EQ(rates.leaving, std::vector<uint32_t>{115200});
  EXPECT_EQ(line.AppliedLine()->baud, 19200u);

  std::vector<uint8_t> corrupt = device;
  corrupt[17000] ^= 0x40;
  qrv().SetImage(corrupt);
  std::fill(image.begin(), image.end(), -1);
  EXPECT_EQ(Read_QRV_2_Memory(image.data()), 41);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), corrupt.begin())) << "handed out all the same";
  EXPECT_EQ(check_check_sum_all(), 0);
  EXPECT_EQ(compute_check_sum_all(), 1);
  EXPECT_EQ(check_check_sum_all(), 1);
  EXPECT_FALSE(qrv().DiagnosticsRequested());
}

TEST_F(ImageTest, MotorDatabaseGoesIntoTheImageAndFFPagesAreNotProgrammed) {
  const std::vector<uint8_t> before = Image();
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[125] = 0x01;
  values[240] = 'Z';
  values = Sealed(values);
  const int32_t aux = 0x15A, rdsin = 0x3C;  // only the low bytes go in
  ASSERT_EQ(Write_Verify_QRV_2_MDB(values.data(), &aux, &rdsin), 1);
  const std::vector<uint8_t> after = Image();
  for (size_t i = 0; i < kImage; ++i) {
    uint8_t expected = before[i];
    if (i >= 16768) expected = static_cast<uint8_t>(values[i - 16768]);
    if (i == 16642) expected = 0x3C;
    if (i == 16692) expected = 0x5A;
    ASSERT_EQ(after[i], expected) << "offset " << i;
  }
  EXPECT_EQ(after[17151], values[383]) << "the recomputed checksum is the caller's last value";
  EXPECT_TRUE(ImageSumCorrect(after));
  EXPECT_EQ(flash().SectorErases(), 1u);
  const size_t erased = ErasedPages(after);
  EXPECT_EQ(erased, 33u) << "the factory image's unused pages";
  EXPECT_EQ(flash().PagePrograms(), kImage / 256 - erased);
  std::vector<int32_t> copy(kMdb, -1);
  ASSERT_EQ(Read_QRVMDB(copy.data()), 1);
  EXPECT_EQ(copy, values) << "the drive's copy after diagnostics mode";
  EXPECT_EQ(line.AppliedLine()->baud, 19200u);
}

TEST_F(ImageTest, ImageWithAWrongChecksumIsNotRewritten) {
  std::vector<uint8_t> image = Image();
  image[16800] ^= 0x01;
  qrv().SetImage(image);
  const std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  const int32_t aux = 1, rdsin = 2;
  EXPECT_EQ(Write_Verify_QRV_2_MDB(values.data(), &aux, &rdsin), 41);
  EXPECT_EQ(flash().SectorErases(), 0u);
  EXPECT_EQ(Image(), image);
  EXPECT_FALSE(qrv().DiagnosticsRequested()) << "left normally";
}

TEST_F(ImageTest, ChecksumIsCorrectedAndTheRewriteVerified) {
  std::vector<uint8_t> image = Image();
  image[17151] ^= 0xFF;
  image[3] = 0x00;
  qrv().SetImage(image);
  ASSERT_EQ(Correct_chs(12345), 1);
  const std::vector<uint8_t> after = Image();
  EXPECT_TRUE(ImageSumCorrect(after));
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 17151, image.begin()))
      << "every other byte carried over";
  EXPECT_EQ(check_check_sum_all(), 1);

  // A flash that takes nothing: the re-read still has the wrong checksum, or differs.
  flash().SetWriteProtected(true);
  qrv().SetImage(image);
  EXPECT_EQ(Correct_chs(0), 41);
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[130] ^= 0x20;
  values = Sealed(values);
  qrv().SetImage(after);
  const int32_t aux = 7, rdsin = 118;
  EXPECT_EQ(Write_Verify_QRV_2_MDB(values.data(), &aux, &rdsin), 13);
  EXPECT_EQ(Image(), after);
}

TEST_F(ImageTest, EveryWaitOnTheDeviceIsBounded) {
  std::vector<int32_t> image(kImage);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<int32_t()> call;
    int32_t status;
    uint32_t withinMs;
    bool erased;
  };
  const Case cases[] = {
      {"no data ever ready (a device without flash)",
       [&] { qrv().SetGeneration(Generation::kFirst); },
       [&] { return Read_QRV_2_Memory(image.data()); }, 49, 5000, false},
      {"drive silent from the middle of the read",
       [&] { drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 2000}); },
       [&] { return Read_QRV_2_Memory(image.data()); }, 0, 20000, false},
      {"a read that breaks off is never written back",
       [&] { drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 3000}); },
       [&] { return Correct_chs(0); }, 0, 20000, false},
      {"an erase that never ends", [&] { flash().SetTimes(2, 10000000); },
       [&] { return Correct_chs(0); }, 49, 30000, true},
      {"a page program that never ends", [&] { flash().SetTimes(10000000, 400); },
       [&] { return Correct_chs(0); }, 49, 30000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qrv().SetGeneration(Generation::kSecond);
    qrv().SetImage(sim::FactoryQrvImage());
    drive().ClearFaults();
    drive().PowerUp();
    ASSERT_EQ(InitComPort(1, 19200), 1);
    flash().SetTimes(2, 400);
    const size_t erasesBefore = flash().SectorErases();
    c.arrange();
    const uint32_t start = NowMs();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(c.call(), c.status);
    EXPECT_LT(NowMs() - start, c.withinMs);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
    EXPECT_EQ(flash().SectorErases() > erasesBefore, c.erased);
  }
}

// ---- The generation check and the writer that follows it --------------------------------------

TEST_F(FeedbackTest, GenerationCheckTellsTheDevicesAndTheFastPathApart) {
  struct Case {
    const char* what;
    uint8_t major, minor, letter;  // "VerLW"; letter 0 is A
    bool fixedRate;
    Generation device;
    std::optional<uint32_t> engineAddress;  // what the drive's own read left, if not the usual
    int32_t generation, rateCode, capable;
  };
  const Case cases[] = {
      {"3.2M, generation 1", 3, 2, 12, false, Generation::kFirst, {}, 1, 19, 0},
      {"3.2N, generation 1", 3, 2, 13, false, Generation::kFirst, {}, 1, 115, 1},
      {"3.2N, switch on, generation 1", 3, 2, 13, true, Generation::kFirst, {}, 1, 19, 1},
      {"3.2N, generation 2", 3, 2, 13, false, Generation::kSecond, {}, 2, 115, 1},
      {"3.2N, switch on, generation 2", 3, 2, 13, true, Generation::kSecond, {}, 2, 19, 0},
      {"3.3A", 3, 3, 0, false, Generation::kSecond, {}, 2, 115, 1},
      {"4.2A", 4, 2, 0, false, Generation::kSecond, {}, 2, 115, 1},
      {"3.1Z", 3, 1, 25, false, Generation::kSecond, {}, 2, 19, 0},
      {"2.9Z", 2, 9, 25, false, Generation::kFirst, {}, 1, 19, 0},
      {"read-backs 3, 254, 1", 4, 2, 0, false, Generation::kSecond, 0x03FE01, 255, 115, 0},
      {"read-backs 3, 253, 0", 4, 2, 0, false, Generation::kSecond, 0x03FD00, 255, 115, 0},
      {"read-backs 0, 0, 0", 4, 2, 0, false, Generation::kSecond, 0x000000, 1, 115, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetVersionText(c.major, c.minor, c.letter);
    SetFixedRateSwitch(c.fixedRate);
    UseGeneration(c.device);
    if (c.engineAddress) qrv().SetEngineAddress(*c.engineAddress);
    int32_t generation = -1, rateCode = -1, capable = -1;
    ASSERT_EQ(Check_gen_of_QRV(&generation, &rateCode, &capable), 1);
    EXPECT_EQ(generation, c.generation);
    EXPECT_EQ(rateCode, c.rateCode);
    EXPECT_EQ(capable, c.capable);
    EXPECT_FALSE(qrv().DiagnosticsRequested());
    EXPECT_EQ(line.AppliedLine()->baud, 19200u);
  }

  // The logic version text cannot be read: too old.
  standard.logic().SetVersion(2);
  UseGeneration(Generation::kSecond);
  SetFixedRateSwitch(false);
  int32_t generation = -1, rateCode = -1, capable = -1;
  ASSERT_EQ(Check_gen_of_QRV(&generation, &rateCode, &capable), 1);
  EXPECT_EQ(generation, 2);
  EXPECT_EQ(rateCode, 19);
  EXPECT_EQ(capable, 0);
}

TEST_F(FeedbackTest, WriterTakesThePathTheGenerationCheckFinds) {
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[250] = 'Q';
  values = Sealed(values);
  const sim::MotorDatabase factory = sim::FactoryMotorDatabase();

  // Generation 1: RDSINOffset through its word, then the database.
  int32_t aux = 3, rdsin = 77;
  ASSERT_EQ(Write_Verify_QRVMDB_v2(values.data(), &aux, &rdsin), 1);
  EXPECT_EQ(qrvEeprom().Word(0), 0x0500 + 77);
  EXPECT_EQ(Values(qrv().DeviceMotorDatabase()), values);

  // Generation 2: the image, with the offset less 10.
  UseGeneration(Generation::kSecond);
  ASSERT_EQ(Write_Verify_QRVMDB_v2(values.data(), &aux, &rdsin), 1);
  const std::vector<uint8_t> image = qrv().Image();
  EXPECT_EQ(image[16642], 67);
  EXPECT_EQ(image[16692], 3);
  EXPECT_EQ(Values(qrv().DeviceMotorDatabase()), values);

  struct Case {
    const char* what;
    Generation device;
    std::function<void()> arrange;
    int32_t aux, rdsin, status;
    bool sendsNothing;
  };
  const Case cases[] = {
      {"aux -1", Generation::kSecond, [] {}, -1, 100, 23, true},
      {"aux 256", Generation::kFirst, [] {}, 256, 100, 23, true},
      {"offset -1", Generation::kFirst, [] {}, 0, -1, 23, true},
      {"offset 5 on generation 2", Generation::kSecond, [] {}, 0, 5, 23, false},
      {"offset 9 on generation 2", Generation::kSecond, [] {}, 0, 9, 23, false},
      {"logic 3.2M", Generation::kFirst, [&] { SetVersionText(3, 2, 12); }, 0, 100, 11, false},
      {"neither generation", Generation::kSecond, [&] { qrv().SetEngineAddress(0x03FE01); }, 0,
       100, 49, false},
      {"generation 2, switch on", Generation::kSecond, [&] { SetFixedRateSwitch(true); },
       0, 100, 49, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetVersionText(4, 2, 0);
    SetFixedRateSwitch(false);
    UseGeneration(c.device);
    qrv().SetDeviceMotorDatabase(factory);
    c.arrange();
    const size_t programmings = qrvEeprom().Programmings();
    const size_t erases = flash().SectorErases();
    drive().ClearFrameLog();
    EXPECT_EQ(Write_Verify_QRVMDB_v2(values.data(), &c.aux, &c.rdsin), c.status);
    EXPECT_EQ(Frames().empty(), c.sendsNothing);
    EXPECT_EQ(qrvEeprom().Programmings(), programmings) << "nothing written";
    EXPECT_EQ(flash().SectorErases(), erases);
    EXPECT_EQ(qrv().DeviceMotorDatabase(), factory);
  }
  EXPECT_EQ(Write_Verify_QRVMDB_v2(values.data(), nullptr, &rdsin), 8);

  // Generation 1 with nothing in the database to change: the offset's failure is the result.
  SetVersionText(4, 2, 0);
  UseGeneration(Generation::kFirst);
  qrv().SetDeviceMotorDatabase(factory);
  qrv().RefreshDriveCopy();
  qrvEeprom().SetWriteProtected(true);
  const std::vector<int32_t> same = Values(factory);
  const int32_t otherOffset = 90;
  EXPECT_EQ(Write_Verify_QRVMDB_v2(same.data(), &aux, &otherOffset), 10);
  EXPECT_EQ(qrvEeprom().Word(0), 0x0500 + 77) << "as written before";
}

TEST_F(ImageTest, OnTheNetworkLinkThereIsNoRateToSwitch) {
  NetworkNode node{standard.drive(), clock};
  link().UseNetworkTransport(&node, commtamrix::RinglinkGeneration::kV4);
  ASSERT_EQ(GetCommType(), 2);
  std::vector<int32_t> image(kImage, -1);
  EXPECT_EQ(Read_QRV_2_Memory(image.data()), 1);
  EXPECT_EQ(image[16768], sim::FactoryMotorDatabase()[0]);
  std::vector<int32_t> values = Values(sim::FactoryMotorDatabase());
  values[300] = 0x42;
  values = Sealed(values);
  const int32_t aux = 7, rdsin = 118;
  EXPECT_EQ(Write_Verify_QRV_2_MDB(values.data(), &aux, &rdsin), 1);
  EXPECT_EQ(Values(qrv().DeviceMotorDatabase()), values);
  int32_t generation = -1, rateCode = -1, capable = -1;
  ASSERT_EQ(Check_gen_of_QRV(&generation, &rateCode, &capable), 1);
  EXPECT_EQ(generation, 2);
}

// ---- The motor database's fields ---------------------------------------------------------------

class MotorDataTest : public FeedbackTest {
 protected:
  std::string Shown(const char* name) {
    char text[TAMRIX_MOTOR_TEXT_SIZE];
    std::memset(text, 0x7E, sizeof text);
    const int32_t status = GetMotorData_QRVMDB(name, text);
    EXPECT_EQ(status, 1) << name;
    return status == 1 ? std::string(text) : std::string("<") + std::to_string(status) + ">";
  }
  // The drive's copy with `bytes` set, loaded into the cache.
  void Load(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    for (const auto& [position, value] : bytes) standard.window().SetByte(position, value);
    ASSERT_EQ(LoadShowData_QRVMDB(), 1);
  }
};

TEST_F(MotorDataTest, EveryFieldIsShownAsItsKindSays) {
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> bytes;
    const char* text;
  };
  const Case cases[] = {
      {"DCWeek", {{238, 255}}, "255"},
      {"DCYear", {{239, 21}}, "2021"},
      {"DPoles", {{383, 3}}, "3"},
      {"MemSum", {{1, 0x31}}, "49"},
      {"MemVer", {{0, 7}}, "7"},
      {"MotTLim", {{382, 32}}, "32"},
      {"MPoles", {{256, 4}}, "8"},
      {"RLim", {{382, 32}}, "2270"},
      {"RLim", {{382, 1}}, "53"},
      {"RLim", {{382, 64}}, "6810"},
      {"RLim", {{382, 200}}, "0"},
      {"RLim", {{382, 129}}, "0"},
      {"RLim", {{382, 0}}, "N/A"},
      {"RLim", {{382, 65}}, "N/A"},
      {"RLim", {{382, 128}}, "N/A"},
      {"JMtot", {{119, 0xFE}, {118, 0x40}}, "0.37500"},
      {"Kt", {{125, 0x00}, {124, 0x80}}, "-2.00000"},
      {"Ke", {{127, 0x80}, {126, 0x00}}, "0.00000"},
      {"Kdv", {{121, 0xEF}, {120, 0x00}}, "0.00001"},
      {"Rll", {{123, 1}, {122, 96}}, "3.50000"},
      {"KVPAuto", {{377, 0xFC}, {376, 0x50}}, "0.10156"},
      {"Ldll", {{379, 0xF9}, {378, 0x19}}, "0.00934"},
      {"Lqll", {{381, 0xFF}, {380, 0xC0}}, "-1.25000"},
      {"MICont", {{373, 1}, {372, 0x33}}, "2.79688"},  // 2.796875: the half rounds up
      {"MIPeak", {{375, 3}, {374, 0x0C}}, "8.75000"},
      {"MTF0", {{371, 9}, {370, 0x40}}, "768.00000"},
      {"Kt", {{125, 0xEF}, {124, 0x80}}, "-0.00002"},  // -1.5259: upward is toward -1 only from .5
      {"Kt", {{125, 0xEE}, {124, 0x80}}, "-0.00001"},
      {"Kt", {{125, 0x80}, {124, 0xFF}}, "0.00000"},   // a tiny negative value shows no sign
      {"Ke", {{127, 0x80}, {126, 0x01}}, "0.00000"},   // e = -128 is only zero with m = 0
      {"MNum", {}, "ABCDEFGHIJKLMNOP"},
  };
  for (size_t i = 0; i < 16; ++i) standard.window().SetByte(240 + i, static_cast<uint8_t>('A' + i));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " -> " + c.text);
    for (const auto& [position, value] : c.bytes) standard.window().SetByte(position, value);
    ASSERT_EQ(LoadShowData_QRVMDB(), 1);
    EXPECT_EQ(Shown(c.name), c.text);
  }
  standard.window().SetByte(245, 0);
  ASSERT_EQ(LoadShowData_QRVMDB(), 1);
  EXPECT_EQ(Shown("MNum"), "ABCDE") << "a zero byte ends the text";
}

TEST_F(MotorDataTest, LongestTextFitsItsBuffer) {
  Load({{381, 127}, {380, 0xFF}});
  char text[TAMRIX_MOTOR_TEXT_SIZE];
  std::memset(text, 0x7E, sizeof text);
  ASSERT_EQ(GetMotorData_QRVMDB("Lqll", text), 1);
  EXPECT_EQ(std::strlen(text), 46u);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(-509[0-9]{36}\.00000)"))) << text;
  for (size_t i = 47; i < sizeof text; ++i) EXPECT_EQ(text[i], 0x7E) << "byte " << i;
}

TEST_F(MotorDataTest, CacheStartsAtZeroAndKeepsWhatWasReadBeforeAFailure) {
  struct Zero {
    const char* name;
    const char* text;
  };
  const Zero zeros[] = {{"DCYear", "2000"}, {"MPoles", "0"}, {"RLim", "N/A"},
                        {"Kt", "1.00000"},  {"MNum", ""},    {"DCWeek", "0"}};
  for (const auto& z : zeros) EXPECT_EQ(Shown(z.name), z.text) << "before the first load";

  drive().ClearFrameLog();
  Load({{238, 9}, {239, 22}, {383, 5}, {119, 0}, {118, 0}});
  EXPECT_EQ(Count(ReadFrame(44)), 8 + 11 * 2 + 16u) << "one, two or sixteen reads a field";

  standard.window().SetByte(238, 10);
  standard.window().SetByte(239, 23);
  standard.window().SetByte(119, 1);
  // Each window read: bank, address, byte. The drive falls silent after DCWeek and DCYear.
  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 7, sim::kForever});
  EXPECT_EQ(LoadShowData_QRVMDB(), 0);
  EXPECT_EQ(Shown("DCWeek"), "10");
  EXPECT_EQ(Shown("DCYear"), "2023");
  EXPECT_EQ(Shown("DPoles"), "5") << "not read again";
  EXPECT_EQ(Shown("JMtot"), "1.00000");
}

TEST_F(MotorDataTest, NamesAndUnits) {
  struct Unit {
    const char* name;
    const char* unit;
  };
  const Unit units[] = {
      {"DCWeek", "Weeks"},      {"DCYear", "Years"},         {"DPoles", "Pole Pairs"},
      {"JMtot", "Kg-cm2"},      {"Kdv", "MN-m/kRPM"},        {"Ke", "Vrms/rad/sec"},
      {"Kt", "N-m/Arms"},       {"KVPAuto", "Arms/rad/sec"}, {"Ldll", "Henry"},
      {"Lqll", "Henry"},        {"MemSum", "   "},           {"MemVer", "   "},
      {"MICont", "Arms"},       {"MIPeak", "Arms"},          {"MNum", "..."},
      {"MotTLim", "Counts"},    {"MPoles", "Poles"},         {"MTF0", "Hz"},
      {"RLim", "Ohs"},          {"Rll", "Ohm"},              {"rll", "Ohm"},
      {"MTF0", "Hz"},           {"kvpauto", "Arms/rad/sec"}, {"DCYEAR", "Years"},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(u.name);
    char unit[TAMRIX_UNIT_SIZE];
    ASSERT_EQ(GetDataUnit_QRVMDB(u.name, unit), 1);
    EXPECT_STREQ(unit, u.unit);
  }
  Load({{239, 21}});
  EXPECT_EQ(Shown("dcyear"), "2021");
  for (const char* unknown : {"Poles", "", "DCYear ", "RLimit", "A", "Zz"}) {
    SCOPED_TRACE(unknown);
    char text[TAMRIX_MOTOR_TEXT_SIZE] = "untouched";
    EXPECT_EQ(GetMotorData_QRVMDB(unknown, text), 8);
    EXPECT_EQ(GetDataUnit_QRVMDB(unknown, text), 8);
    EXPECT_STREQ(text, "untouched");
  }
  EXPECT_EQ(GetMotorData_QRVMDB(nullptr, nullptr), 8);
}

TEST_F(MotorDataTest, FieldsOfTheFactoryDatabaseReadThroughTheWholeStack) {
  // The drive read its device at power-up; the fields come from that copy.
  ASSERT_EQ(LoadShowData_QRVMDB(), 1);
  EXPECT_EQ(Shown("MNum"), "MQ75-2048-B4");
  EXPECT_EQ(Shown("DCYear"), "2023");
  EXPECT_EQ(Shown("MPoles"), "8");
  EXPECT_EQ(Shown("Kt"), "1.20313");  // 1.203125
  EXPECT_EQ(Shown("RLim"), "2270");
}

}  // namespace
