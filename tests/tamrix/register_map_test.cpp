// The register map against the simulated drive: how bytes encode values, confirming reads,
// read-back and retry, EEPROM cells with their register check, the biquad block, the motor-data
// window and the current-limit layouts.
#include <gtest/gtest.h>

#include <vector>

#include "support/simulated_drive.h"
#include "tamrix/access/register_codec.h"

namespace {

using testing_support::Frame;
using testing_support::ReadFrame;
using testing_support::SimulatedDriveTest;
using testing_support::WriteFrame;

class RegisterMapTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }
  tamrix::RegisterLayout LayoutOf(const char* name) {
    return registers().FindRegister(name)->Layout();
  }
  // Faults aimed at the k-th frame from now on.
  void FaultAt(sim::FaultKind kind, uint32_t k, uint32_t count = 1) {
    drive().Inject({kind, drive().ExchangeCount() + k, count});
  }
};

TEST_F(RegisterMapTest, TableHasItsEntriesInOrder) {
  EXPECT_EQ(registers().size(), 158u);
  EXPECT_STREQ(registers().at(0).name, "AFBDivisorSrc");
  EXPECT_STREQ(registers().at(16).name, "BQ0B2");
  EXPECT_STREQ(registers().at(31).name, "BQ3K2");
  EXPECT_STREQ(registers().at(157).name, "SPI_EN");
  EXPECT_EQ(registers().HighestEepromCell(), 136);

  const tamrix::RegisterEntry& vbus = *registers().FindRegister("vbusov");
  EXPECT_EQ(vbus.fpgaAddress, 33);
  EXPECT_EQ(vbus.eepromAddress, 16);
  EXPECT_EQ(vbus.bitWidth, 2);
  EXPECT_EQ(vbus.nodeValue[2], -274);
  EXPECT_EQ(vbus.nodeValue[3], -245);
  const tamrix::RegisterEntry& halls = *registers().FindRegister("AFBHallsDis");
  EXPECT_EQ(halls.nodeValue[0], 0);
  EXPECT_EQ(halls.nodeValue[6], 1);
  const tamrix::RegisterEntry& command = *registers().FindRegister("Command");
  EXPECT_EQ(command.minA, -32767);
  EXPECT_EQ(command.minB, -19336);
  EXPECT_TRUE(registers().FindRegister("Velocity")->isStatus);
  EXPECT_EQ(registers().FindRegister("AuxFBType"), nullptr) << "computed, not a register";
  EXPECT_NE(registers().FindRegister("ExtFaults1"), nullptr);
}

struct CodecCase {
  const char* name;
  std::vector<uint8_t> topFirst;
  int32_t value;
};

TEST_F(RegisterMapTest, BytesDecodeAndEncodeByFormat) {
  const CodecCase cases[] = {
      {"KIP", {0xDA}, 19},          // 3-bit halves exchanged; bits 7-6 belong to others
      {"KVP", {0x04}, 64},          // nibbles exchanged
      {"IUOffset", {0xFF}, -1},     // two's complement byte
      {"HstSet", {0xA8}, -88},
      {"VBusOV", {187, 128}, -274},  // 10-bit value in two bytes
      {"EncOutPPR", {0x80, 0x00}, 32768},  // unsigned two-byte format
      {"EncOutPPR", {0x9C, 0x40}, 40000},
      {"CommOff", {0xFF, 0xF0}, -1},
      {"PosFB", {0x12, 0x34, 0x56}, 0x123456},
      {"AuxFBDivisor", {0x01, 0x00, 0x00, 0x00}, 16777216},
      {"EnDatPPR", {0xFF, 0xFF, 0xFF, 0xFF}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tamrix::RegisterLayout layout = LayoutOf(c.name);
    EXPECT_EQ(tamrix::DecodeRaw(layout, c.topFirst), c.value);
    if (c.topFirst.size() == 1) {
      const uint8_t others = static_cast<uint8_t>(c.topFirst[0] & 0xC0);
      EXPECT_EQ(tamrix::EncodeOneByte(layout, c.value, others), c.topFirst[0]);
    } else if (c.topFirst.size() == 2) {
      const tamrix::TwoBytes pair = tamrix::EncodeTwoBytes(layout, c.value, c.topFirst[1]);
      EXPECT_EQ(pair.upper, c.topFirst[0]);
      EXPECT_EQ(pair.lower, c.topFirst[1]);
    }
  }
  // KIP keeps the two bits it does not own.
  EXPECT_EQ(tamrix::EncodeOneByte(LayoutOf("KIP"), 19, 0x00), 0x1A);
  EXPECT_EQ(tamrix::EncodeOneByte(LayoutOf("KIP"), 19, 0xC0), 0xDA);
}

TEST_F(RegisterMapTest, ReadIsConfirmedBySecondReadExceptStatusAndCommand) {
  int32_t value = 0;
  ASSERT_EQ(registers().ReadRegister("KVP", value), 1);
  EXPECT_EQ(value, 64);
  EXPECT_EQ(Frames(), (std::vector<Frame>{ReadFrame(16), ReadFrame(16)}));

  drive().ClearFrameLog();
  standard.signals().SetNoise(0);
  standard.signals().SetNominal(sim::LiveSignals::Signal::kVelocity, 0x0102);
  ASSERT_EQ(registers().ReadRegister("Velocity", value), 1);
  EXPECT_EQ(value, 0x0102);
  EXPECT_EQ(Frames(), (std::vector<Frame>{ReadFrame(73), ReadFrame(72)})) << "one sample";

  FaultAt(sim::FaultKind::kWrongByte, 2);
  EXPECT_EQ(registers().ReadRegister("KVP", value), 10) << "the readings disagree";

  drive().SetRegister(10, 0x00);
  drive().SetRegister(9, 0x05);
  FaultAt(sim::FaultKind::kWrongByte, 3);
  ASSERT_EQ(registers().ReadRegister("Command", value), 1);
  EXPECT_EQ(value, static_cast<int32_t>((0xFF << 8 | 0x05) - 65536)) << "second reading as is";

  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 1});
  value = 77;
  EXPECT_EQ(registers().ReadRegister("KVP", value), 0);
  EXPECT_EQ(value, 77);
}

TEST_F(RegisterMapTest, WriteIsReadBackAndRetriedOnce) {
  ASSERT_EQ(registers().WriteRegisterUnchecked("KVP", 100), 1);
  EXPECT_EQ(drive().Register(16), 0x46);
  EXPECT_EQ(Frames(), (std::vector<Frame>{ReadFrame(16), WriteFrame(16, 0x46), ReadFrame(16)}));

  drive().ClearFrameLog();
  FaultAt(sim::FaultKind::kDropWrite, 2);
  ASSERT_EQ(registers().WriteRegisterUnchecked("KVP", 64), 1);
  EXPECT_EQ(Frames(), (std::vector<Frame>{ReadFrame(16), WriteFrame(16, 0x04), ReadFrame(16),
                                          ReadFrame(16), WriteFrame(16, 0x04), ReadFrame(16)}));

  drive().ClearFrameLog();
  drive().Inject({sim::FaultKind::kDropWrite, drive().ExchangeCount() + 1});
  EXPECT_EQ(registers().WriteRegisterUnchecked("KVP", 100), 10);
  EXPECT_EQ(Frames().size(), 6u);
}

TEST_F(RegisterMapTest, TwoByteWriteKeepsTheLowerBitsAndGoesLowerFirst) {
  drive().SetRegister(32, 0x3F);  // VBusOV's lower byte: its own bits are 7-6
  ASSERT_EQ(registers().WriteRegisterUnchecked("VBusOV", -274), 1);
  EXPECT_EQ(drive().Register(33), 187);
  EXPECT_EQ(drive().Register(32), 0x80 | 0x3F);
  const std::vector<Frame> frames = Frames();
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0], ReadFrame(32));
  EXPECT_EQ(frames[1], WriteFrame(32, 0xBF));
  EXPECT_EQ(frames[2], WriteFrame(33, 187));
}

TEST_F(RegisterMapTest, PwmMinusIsNotReadBack) {
  // The drive answers the read of the lower byte but not the two writes.
  FaultAt(sim::FaultKind::kSilence, 2, 2);
  ASSERT_EQ(registers().WriteRegisterUnchecked("PWMMinus", -5174), 1);
  EXPECT_EQ(Frames().size(), 3u);
  EXPECT_EQ(Frames()[0], ReadFrame(5));
}

TEST_F(RegisterMapTest, RangeChecksBeforeWriting) {
  struct {
    const char* name;
    int32_t value;
    int32_t selector;
    int32_t status;
  } const cases[] = {
      {"KVP", 256, 1, 23},
      {"KVP", -1, 0, 23},
      {"Command", 20000, 1, 1},
      {"Command", 20000, 0, 23},  // torque range is narrower
      {"ILmtMinus", 0, 1, 1},     // 256 is held as 0
      {"ILmtMinus", 104, 1, 23},
      {"ILmtMinus", 105, 1, 1},
      {"FBDivisor", 0, 1, 23},
      {"FBDivisor", 12345, 1, 1},
      {"fbdivisor", 12345, 1, 23},  // other spellings meet the plain range, 1 to -1
      {"EnDatPPR", 0, 1, 1},        // 0 to -1: the whole unsigned span
      {"EnDatPPR", -5, 1, 1},
      {"NoSuchName", 1, 1, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.value);
    drive().ClearFrameLog();
    EXPECT_EQ(registers().WriteRegister(c.name, c.value, c.selector), c.status);
    if (c.status != 1) {
      for (const auto& frame : Frames()) EXPECT_EQ(frame.first & 1, 0) << "nothing written";
    }
  }
}

TEST_F(RegisterMapTest, NodeCacheChecksRangeAndNode) {
  int32_t value = 0;
  EXPECT_EQ(registers().GetNodeRaw("KVP", 3, value), 1);
  EXPECT_EQ(value, 64);
  EXPECT_EQ(registers().GetNodeRaw("KVP", 7, value), 23);
  EXPECT_EQ(registers().GetNodeRaw("Nope", 0, value), 8);
  EXPECT_EQ(registers().SetNodeRaw("KVP", 99, 0, 3), 1);
  EXPECT_EQ(registers().FindRegister("KVP")->nodeValue[3], 99);
  EXPECT_EQ(registers().SetNodeRaw("KVP", 99, 0, -1), 23);
  EXPECT_EQ(registers().SetNodeRaw("KVP", 256, 0, 3), 23);
  EXPECT_EQ(registers().SetNodeRaw("ILmtMinus", 0, 0, 0), 23) << "only the drive takes 0";
  EXPECT_EQ(registers().SetNodeRaw("fbdivisor", 0, 0, 0), 23);
  EXPECT_EQ(registers().SetNodeRaw("fbdivisor", 9, 0, 0), 1);
  EXPECT_TRUE(Frames().empty()) << "the cache never reaches the drive";

  // Loads into a node outside 0-6 land in node 0.
  ASSERT_EQ(registers().LoadNodeFromFPGA("KVP", 9), 1);
  EXPECT_EQ(registers().FindRegister("KVP")->nodeValue[0], 64);
}

TEST_F(RegisterMapTest, UnsupportedLayoutsAreSystemErrors) {
  int32_t value = 0;
  EXPECT_EQ(registers().ReadRegister("SerialNum", value), 99);
  EXPECT_EQ(registers().ReadRegister("VerLW", value), 99);
  EXPECT_EQ(registers().ReadRegisterNV("Velocity", value), 99);
  EXPECT_EQ(registers().WriteRegisterNV("Velocity", 1), 99);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(RegisterMapTest, EepromCellMustBelongToTheRegister) {
  int32_t value = 0;
  ASSERT_EQ(registers().ReadRegisterNV("KVP", value), 1);  // factory cell 23: register 16
  EXPECT_EQ(value, 64);
  EXPECT_EQ(Frames().size(), 8u) << "the cell read twice, four frames each";

  drive().ClearFrameLog();
  eeprom().SetWord(23, sim::Eeprom::Cell(17, 0x04));
  EXPECT_EQ(registers().ReadRegisterNV("KVP", value), 7);
  EXPECT_EQ(Frames().size(), 4u) << "no further read";
}

TEST_F(RegisterMapTest, EepromWriteGoesToTheCellsBelowTheTop) {
  ASSERT_EQ(registers().WriteRegisterNV("VBusOV", -274), 1);
  EXPECT_EQ(eeprom().Word(16), sim::Eeprom::Cell(33, 187));
  EXPECT_EQ(eeprom().Word(15) >> 8, 32 * 2 + 1) << "the lower byte's cell names register 32";
  EXPECT_EQ(eeprom().Word(15) & 0xC0, 0x80);
  int32_t value = 0;
  ASSERT_EQ(registers().ReadRegisterNV("VBusOV", value), 1);
  EXPECT_EQ(value, -274);

  ASSERT_EQ(registers().WriteRegisterNV("KVP", 100), 1);
  EXPECT_EQ(eeprom().Word(23), sim::Eeprom::Cell(16, 0x46));
}

TEST_F(RegisterMapTest, WritingOneCoefficientWritesTheWholeBiquadBlock) {
  ASSERT_EQ(registers().WriteRegisterUnchecked("bq1k2", 777), 1);
  const std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 64u);
  const int32_t initial[16] = {852, 10989, 128, 132, 852, 10989, 128, 777,
                               852, 10989, 128, 132, 0,   1549,  0,   219};
  for (int k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const auto v = static_cast<uint32_t>(initial[k]);
    EXPECT_EQ(frames[4 * k], WriteFrame(42, static_cast<uint8_t>(2 * k)));
    EXPECT_EQ(frames[4 * k + 1], WriteFrame(108, static_cast<uint8_t>(v & 0xFF)));
    EXPECT_EQ(frames[4 * k + 2], WriteFrame(42, static_cast<uint8_t>(2 * k + 1)));
    EXPECT_EQ(frames[4 * k + 3], WriteFrame(108, static_cast<uint8_t>(v >> 8)));
    EXPECT_EQ(standard.biquad().Coefficient(static_cast<size_t>(k)), v);
  }
  EXPECT_EQ(registers().FindRegister("BQ1K2")->nodeValue[0], 777);

  drive().ClearFrameLog();
  int32_t value = 0;
  ASSERT_EQ(registers().ReadRegister("BQ1K2", value), 1);
  EXPECT_EQ(value, 777);
  EXPECT_EQ(Frames(), (std::vector<Frame>{WriteFrame(42, 14), ReadFrame(108), WriteFrame(42, 15),
                                          ReadFrame(108)}));

  FaultAt(sim::FaultKind::kSilence, 5);
  EXPECT_EQ(registers().WriteRegisterUnchecked("BQ0B2", 1), 99);
}

TEST_F(RegisterMapTest, CoefficientsInEepromAreIndexAndDataPairs) {
  ASSERT_EQ(registers().WriteRegisterNV("BQ0K1", 0x1234), 1);
  EXPECT_EQ(eeprom().Word(77), sim::Eeprom::Cell(42, 2));
  EXPECT_EQ(eeprom().Word(78), sim::Eeprom::Cell(108, 0x34));
  EXPECT_EQ(eeprom().Word(79), sim::Eeprom::Cell(42, 3));
  EXPECT_EQ(eeprom().Word(80), sim::Eeprom::Cell(108, 0x12));
  int32_t value = 0;
  ASSERT_EQ(registers().ReadRegisterNV("BQ0K1", value), 1);
  EXPECT_EQ(value, 0x1234);
}

TEST_F(RegisterMapTest, WindowReadRestoresTheBankRegister) {
  standard.window().SetByte(511, 0x4D);
  drive().SetRegister(43, 0x00);
  uint8_t byte = 0;
  ASSERT_EQ(registers().ReadMtrByte(511, byte), 1);
  EXPECT_EQ(byte, 0x4D);
  EXPECT_EQ(Frames(), (std::vector<Frame>{ReadFrame(43), WriteFrame(43, 1), WriteFrame(42, 255),
                                          ReadFrame(44), WriteFrame(43, 0)}));
  drive().ClearFrameLog();
  EXPECT_EQ(registers().ReadMtrByte(512, byte), 5);
  EXPECT_TRUE(Frames().empty());

  standard.window().SetByte(300, 0x21);
  ASSERT_EQ(registers().ReadMtrByteLow(300, byte), 1);
  EXPECT_EQ(byte, 0x21);
  EXPECT_EQ(Frames(), (std::vector<Frame>{WriteFrame(43, 1), WriteFrame(42, 44), ReadFrame(44)}));
  drive().ClearFrameLog();
  EXPECT_EQ(registers().ReadMtrByteLow(384, byte), 5);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(RegisterMapTest, WindowStepsAreTriedTwice) {
  standard.window().SetByte(7, 0x99);
  uint8_t byte = 0;
  FaultAt(sim::FaultKind::kSilence, 1);  // the bank write
  ASSERT_EQ(registers().ReadMtrByteLow(7, byte), 1);
  EXPECT_EQ(byte, 0x99);
  EXPECT_EQ(Frames().size(), 4u);

  FaultAt(sim::FaultKind::kSilence, 1, 2);
  EXPECT_EQ(registers().ReadMtrByteLow(7, byte), 0);

  FaultAt(sim::FaultKind::kSilence, 1);  // saving the bank register is not retried
  EXPECT_EQ(registers().ReadMtrByte(7, byte), 99);
}

TEST_F(RegisterMapTest, CurrentLimitsFollowTheDrivesLogicVersion) {
  standard.logic().SetVersion(2);
  ASSERT_TRUE(registers().GetRegisterLayout("ilmtplus"));
  EXPECT_EQ(registers().LayoutNow("ILmtPlus")->fpgaAddress, 85) << "only the exact name adapts";
  const auto old = registers().GetRegisterLayout("ILmtPlus");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->fpgaAddress, 13);
  EXPECT_EQ(old->msbPosition, 3);
  EXPECT_EQ(old->bitWidth, 2);

  standard.logic().SetVersion(4);
  const auto fresh = registers().GetRegisterLayout("ILmtPlus");
  EXPECT_EQ(fresh->fpgaAddress, 85);
  EXPECT_EQ(fresh->formatCode, 44);

  // A drive that cannot tell its version leaves the layout as it is.
  standard.logic().SetVersion(2);
  drive().Inject({sim::FaultKind::kSilence});
  EXPECT_EQ(registers().GetRegisterLayout("ILmtMinus")->fpgaAddress, 84);
}

TEST_F(RegisterMapTest, OldLogicGetsTwoBitCurrentLimitsInEeprom) {
  struct {
    const char* name;
    int32_t cached;
    uint8_t code;
  } const cases[] = {{"ILmtPlus", 50, 1}, {"ILmtPlus", 151, 3}, {"ILmtMinus", 220, 0},
                     {"ILmtMinus", 150, 2}};
  standard.logic().SetVersion(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.cached);
    registers().SetILmtPlusLayout(4);
    registers().SetILmtMinusLayout(4);
    registers().FindRegister(c.name)->nodeValue[2] = c.cached;
    ASSERT_EQ(registers().StoreNodeToNV(c.name, 2), 1);
    const tamrix::RegisterLayout entry = *registers().LayoutNow(c.name);
    EXPECT_EQ(entry.eepromAddress, 12);
    const int shift = entry.msbPosition - 1;
    EXPECT_EQ((eeprom().Word(12) >> shift) & 3, c.code);
  }
  standard.logic().SetVersion(4);
  registers().FindRegister("ILmtPlus")->nodeValue[0] = 140;
  ASSERT_EQ(registers().StoreNodeToNV("ILmtPlus", 0), 1);
  EXPECT_EQ(eeprom().Word(45), sim::Eeprom::Cell(85, 140));
}

TEST_F(RegisterMapTest, DeadBandLayouts) {
  const auto range = [&](int32_t selector) {
    int32_t min = 0, max = 0, cached = 0;
    EXPECT_TRUE(registers().GetRegisterRange("DeadBand", selector, min, max, cached));
    return max;
  };
  EXPECT_TRUE(registers().SetDeadBandLayout(2));
  EXPECT_EQ(registers().LayoutNow("DeadBand")->bitWidth, 6);
  EXPECT_EQ(range(1), 63);
  EXPECT_FALSE(registers().SetDeadBandLayout(3));
  EXPECT_EQ(registers().LayoutNow("DeadBand")->bitWidth, 6);
  EXPECT_TRUE(registers().SetDeadBandLayout(1));
  EXPECT_EQ(registers().LayoutNow("DeadBand")->msbPosition, 4);
  EXPECT_EQ(range(0), 31);
  // The table itself keeps the narrow field, whatever the layout in force.
  EXPECT_TRUE(registers().SetDeadBandLayout(2));
  EXPECT_EQ(registers().FindRegister("DeadBand")->bitWidth, 5);
}

}  // namespace
