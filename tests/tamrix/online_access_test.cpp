// Variables read and written live on the simulated drive in engineering units: plain and scaled
// values, the composite variables with their register order, texts, the fault log, sampling and
// the raw byte operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/simulated_drive.h"
#ifdef _WIN32
#include "support/message_window.h"
#endif

namespace {

using testing_support::Frame;
using testing_support::ReadFrame;
using testing_support::SimulatedDriveTest;
using testing_support::WriteFrame;

class OnlineAccessTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }
  double Get(const char* name) {
    double value = std::nan("");
    EXPECT_EQ(GetVariableOnline_Tamrix(name, &value), 1) << name;
    return value;
  }
  // The registers a sequence of frames read or wrote, in order, without repeats in a row.
  std::vector<std::pair<char, int>> Touched() {
    std::vector<std::pair<char, int>> touched;
    for (const auto& f : drive().FrameLog()) {
      const std::pair<char, int> step{f.IsWrite() ? 'W' : 'R', f.Register()};
      if (touched.empty() || touched.back() != step) touched.push_back(step);
    }
    return touched;
  }
};

TEST_F(OnlineAccessTest, FactoryDriveReadsInEngineeringUnits) {
  struct {
    const char* name;
    double value;
  } const cases[] = {
      {"Model", 31},  {"OpMode", 2},       {"KVP", 0.032},  // 9 A x 0.000221 x 2^4
      {"KIP", 48.4159}, {"ILmtPlus", 100}, {"ILmtMinus", 100},
      {"DPoles", 3},  {"LogicVer", 4},     {"BQ3K1", 1549},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(Get(c.name), c.value);
  }
}

TEST_F(OnlineAccessTest, UnknownNamesAndTextsAreRefusedWithoutTraffic) {
  double value = 5;
  EXPECT_EQ(GetVariableOnline_Tamrix("SerialNum", &value), 8);
  EXPECT_EQ(GetVariableOnline_Tamrix("VerLW", &value), 8);
  EXPECT_EQ(PutVariableOnline_Tamrix("SerialNum", 1), 8);
  EXPECT_EQ(GetVariableOnline_Tamrix("NoSuchThing", &value), 8);
  EXPECT_EQ(GetVariableOnline_Tamrix(nullptr, &value), 8);
  EXPECT_EQ(GetVariableOnline_Tamrix("KVP", nullptr), 8);
  EXPECT_EQ(PutVariableOnline_Tamrix("NoSuchThing", 1), 8);
  EXPECT_DOUBLE_EQ(value, 5);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(OnlineAccessTest, WritesGoThroughConversionAndRangeCheck) {
  // 0.254 is 127.7 steps of 9 A x 0.000221: the nearest number the format holds is 2^7, raw
  // 0x70, stored with its nibbles exchanged.
  ASSERT_EQ(PutVariableOnline_Tamrix("KVP", 0.254), 1);
  EXPECT_EQ(drive().Register(16), 0x07);
  EXPECT_DOUBLE_EQ(Get("KVP"), 0.255);
  EXPECT_EQ(PutVariableOnline_Tamrix("DPoles", 40), 23);
  EXPECT_EQ(PutVariableOnline_Tamrix("DPoles", 1e300), 23) << "no integer holds it";
  EXPECT_EQ(PutVariableOnline_Tamrix("DPoles", std::nan("")), 23);
  ASSERT_EQ(PutVariableOnline_Tamrix("DPoles", 7.9), 1);
  EXPECT_DOUBLE_EQ(Get("DPoles"), 7) << "truncated toward zero";
  EXPECT_EQ(PutVariableOnline_Tamrix("IFB", 1), 99) << "a reading cannot be written";
}

TEST_F(OnlineAccessTest, OnlineUnitsAndModelSelectTheConversion) {
  configuration().onlineUnits = 2;
  double value = 0;
  EXPECT_EQ(GetVariableOnline_Tamrix("Command", &value), 22);
  configuration().onlineUnits = 0;
  configuration().onlineModel = 16;
  EXPECT_EQ(GetVariableOnline_Tamrix("KVP", &value), 9);
  EXPECT_EQ(GetVariableOnline_Tamrix("DPoles", &value), 1) << "plain values need no model";
}

TEST_F(OnlineAccessTest, OpModeAlsoSetsTheOnlineUnits) {
  drive().SetRegister(25, 0);  // S2-1 off
  ASSERT_EQ(PutVariableOnline_Tamrix("OpMode", 2.7), 1);
  EXPECT_EQ(drive().Register(1) >> 6, 2);
  EXPECT_EQ(configuration().onlineUnits, 1);
  ASSERT_EQ(PutVariableOnline_Tamrix("OpMode", 0), 1);
  EXPECT_EQ(configuration().onlineUnits, 0);
}

TEST_F(OnlineAccessTest, AuxFeedbackTypeIsFiveBitsInTheirOrder) {
  drive().SetRegister(121, 0x88);  // AFBMitEn (bit 7) and AFBHallsDis (bit 3): type 0
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 0);
  // Each bit is one register read twice; all five live in register 121.
  EXPECT_EQ(drive().FrameLog().size(), 10u);

  drive().SetRegister(121, 0x04);  // only AFBEnDatEnb: no such type
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), -1);

  ASSERT_EQ(PutVariableOnline_Tamrix("AuxFBType", 4), 1);
  EXPECT_EQ(drive().Register(121) & 0x8F, 0x8F);
  ASSERT_EQ(PutVariableOnline_Tamrix("AuxFBType", 6.5), 1);
  EXPECT_EQ(drive().Register(121) & 0x8F, 0x08);
  EXPECT_DOUBLE_EQ(Get("AuxFBType"), 6);
  EXPECT_EQ(PutVariableOnline_Tamrix("AuxFBType", 7), 22);
  EXPECT_EQ(PutVariableOnline_Tamrix("AuxFBType", -1), 22);
}

TEST_F(OnlineAccessTest, CommandGainAndOffsetRewriteBothPwmRegistersMinusFirst) {
  ASSERT_EQ(PutVariableOnline_Tamrix("PWMPlus", 5174), 1);
  ASSERT_EQ(PutVariableOnline_Tamrix("PWMMinus", -5174), 1);
  const double gain = Get("CmdGain");
  EXPECT_DOUBLE_EQ(Get("CmdOffset"), 0);

  drive().ClearFrameLog();
  ASSERT_EQ(PutVariableOnline_Tamrix("CmdOffset", 2.5), 1);
  // Confirmed reads of PWMMinus (6, 5), PWMPlus (8, 7) and CmdSrc (1); then PWMMinus is written
  // (lower byte 5 read first, no read-back), then PWMPlus with its read-back.
  const std::vector<std::pair<char, int>> expected = {
      {'R', 6}, {'R', 5}, {'R', 6}, {'R', 5}, {'R', 8}, {'R', 7}, {'R', 8}, {'R', 7},
      {'R', 1}, {'R', 5}, {'W', 5}, {'W', 6}, {'R', 7}, {'W', 7}, {'W', 8}, {'R', 8},
      {'R', 7}};
  EXPECT_EQ(Touched(), expected);
  EXPECT_NEAR(Get("CmdOffset"), 2.5, 0.001);
  EXPECT_NEAR(Get("CmdGain"), gain, 1e-6) << "the gain stays";

  ASSERT_EQ(PutVariableOnline_Tamrix("CmdGain", gain * 2), 1);
  EXPECT_NEAR(Get("CmdGain"), gain * 2, 1e-6);
  EXPECT_NEAR(Get("CmdOffset"), 2.5, 0.001) << "the offset stays";
}

TEST_F(OnlineAccessTest, WritingOnePwmRegisterRewritesTheOtherFirst) {
  drive().SetRegister(6, 0x12);
  drive().SetRegister(5, 0x34);
  drive().ClearFrameLog();
  ASSERT_EQ(PutVariableOnline_Tamrix("PWMPlus", 1000), 1);
  const std::vector<std::pair<char, int>> touched = Touched();
  ASSERT_GE(touched.size(), 4u);
  EXPECT_EQ(touched[0], (std::pair<char, int>{'R', 6})) << "the current PWMMinus";
  EXPECT_EQ(drive().Register(6), 0x12);
  EXPECT_EQ(drive().Register(5), 0x34);
  // PWMMinus is written before PWMPlus.
  size_t minusWrite = 0, plusWrite = 0;
  for (size_t i = 0; i < touched.size(); ++i) {
    if (touched[i] == std::pair<char, int>{'W', 6}) minusWrite = i;
    if (touched[i] == std::pair<char, int>{'W', 8}) plusWrite = i;
  }
  EXPECT_GT(minusWrite, 0u);
  EXPECT_LT(minusWrite, plusWrite);
  EXPECT_EQ(drive().Register(8) * 256 + drive().Register(7), 1000);
}

TEST_F(OnlineAccessTest, CurrentLimitsFollowTheLogicVersion) {
  standard.logic().SetVersion(2);
  drive().SetRegister(13, 0x0B);  // ILmtPlus bits 3-2: 2, ILmtMinus bits 1-0: 3
  EXPECT_DOUBLE_EQ(Get("ILmtPlus"), 2);
  EXPECT_EQ(library().layouts.ConversionOf(*catalogue().find("ILmtPlus")),
            tamrix::Conversion::kChoice);
  EXPECT_DOUBLE_EQ(Get("ILmtMinus"), 3);
  standard.logic().SetVersion(4);
  EXPECT_DOUBLE_EQ(Get("ILmtPlus"), 100);
  EXPECT_EQ(library().layouts.ConversionOf(*catalogue().find("ILmtPlus")),
            tamrix::Conversion::kCurrentLimitPlus);
  // A write checks its range in the layout the entry has; a read puts the new layout back.
  EXPECT_EQ(PutVariableOnline_Tamrix("ILmtMinus", 50), 23);
  EXPECT_DOUBLE_EQ(Get("ILmtMinus"), 100);
  ASSERT_EQ(PutVariableOnline_Tamrix("ILmtMinus", 50), 1);
  EXPECT_EQ(drive().Register(84), 181);
}

TEST_F(OnlineAccessTest, ExternalFaultsAndHeatSinkTrip) {
  drive().SetRegister(63, 0x00);
  drive().SetRegister(67, 0x01);
  EXPECT_DOUBLE_EQ(Get("ExtFaults"), 9);
  drive().SetRegister(63, 0x03);
  EXPECT_DOUBLE_EQ(Get("ExtFaults"), 16);
  drive().SetRegister(39, static_cast<uint8_t>(-88));
  EXPECT_DOUBLE_EQ(Get("HSOT"), Get("HstSet"));
  EXPECT_EQ(PutVariableOnline_Tamrix("ExtFaults", 1), 21);
}

TEST_F(OnlineAccessTest, FactoryTestResultsComeFromEepromCells) {
  eeprom().SetWord(42, sim::Eeprom::Cell(99, 0x5A));  // the register half is not checked
  eeprom().SetWord(43, 0xFFFF);
  EXPECT_DOUBLE_EQ(Get("FTPass"), 0x5A);
  EXPECT_DOUBLE_EQ(Get("FTFail"), 255);
}

TEST_F(OnlineAccessTest, SerialNumberTexts) {
  const char* letters = "AB1";
  for (int i = 0; i < 3; ++i) eeprom().SetWord(static_cast<uint8_t>(255 - i), 0xFF00 | letters[i]);
  eeprom().SetWord(252, 0xFFFF);
  char text[TAMRIX_STRING_SIZE];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(GetStringOnline_Tamrix("SerialNum", nullptr, text), 1);
  EXPECT_STREQ(text, "AB1");
  EXPECT_EQ(catalogue().firmwareVersion, "AB1");

  ASSERT_EQ(PutStringOnline_Tamrix("SerialNum", "M7Q-42"), 1);
  ASSERT_EQ(GetStringOnline_Tamrix("SerialNum", nullptr, text), 1);
  EXPECT_STREQ(text, "M7Q-42");
  EXPECT_EQ(eeprom().Word(232), 0xFFFF) << "the rest of the block is filled";
  EXPECT_EQ(eeprom().Word(250), 0xFF00 | '2');

  ASSERT_EQ(PutStringOnline_Tamrix("SerialNum", ""), 1);
  for (int cell = 232; cell <= 255; ++cell) EXPECT_EQ(eeprom().Word(static_cast<uint8_t>(cell)), 0xFFFF);

  drive().ClearFrameLog();
  const std::string tooLong(TAMRIX_SERIAL_NUMBER_LENGTH + 1, 'Z');
  EXPECT_EQ(PutStringOnline_Tamrix("SerialNum", tooLong.c_str()), 12);
  for (const auto& f : drive().FrameLog()) EXPECT_NE(f.Register(), 20) << "no EEPROM operation";
  EXPECT_EQ(PutStringOnline_Tamrix("VerLW", "9.9Z"), 1);
  EXPECT_EQ(GetStringOnline_Tamrix("Other", nullptr, text), 1);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(catalogue().firmwareVersion, "") << "an empty text replaces the last one";

  standard.logic().SetVersion(2);
  EXPECT_EQ(GetStringOnline_Tamrix("SerialNum", nullptr, text), 11);
  EXPECT_EQ(PutStringOnline_Tamrix("SerialNum", "X"), 11);
}

TEST_F(OnlineAccessTest, LogicVersionTextLeavesTheWindowAddressAlone) {
  struct {
    uint8_t major, minor, letter;
    const char* text;
    int deadBandWidth;
  } const cases[] = {{3, 2, 0, "3.2A", 6}, {129, 0, 1, "S1.0B", 5}, {255, 1, 2, "255.1C", 5},
                     {4, 0, 3, "4.0D", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    standard.window().SetByte(511, c.major);
    standard.window().SetByte(510, c.minor);
    standard.window().SetByte(509, c.letter);
    drive().SetRegister(43, 0x00);
    drive().SetRegister(42, 0x21);
    char text[TAMRIX_STRING_SIZE] = {};
    ASSERT_EQ(GetStringOnline_Tamrix("VerLW", nullptr, text), 1);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(catalogue().firmwareVersion, c.text);
    EXPECT_EQ(drive().Register(43), 0x00);
    EXPECT_EQ(drive().Register(42), 0x21);
    EXPECT_EQ(registers().LayoutNow("DeadBand")->bitWidth, c.deadBandWidth);
  }
}

TEST_F(OnlineAccessTest, RawByteOperationsBypassTheMap) {
  int32_t value = -1, fpga = -1;
  ASSERT_EQ(WriteUnitFPGA_Tamrix(9, 0x77), 1);
  ASSERT_EQ(ReadUnitFPGA_Tamrix(9, &value), 1);
  EXPECT_EQ(value, 0x77);
  EXPECT_EQ(WriteUnitFPGA_Tamrix(128, 0), 4);
  EXPECT_EQ(WriteUnitFPGA_Tamrix(1, 256), 5);
  EXPECT_EQ(WriteUnitFPGA_Tamrix(-1, 0), 4);
  ASSERT_EQ(WriteUnitEEPROM_Tamrix(100, 12, 0x34), 1);
  ASSERT_EQ(ReadUnitEEPROM_Tamrix(100, &fpga, &value), 1);
  EXPECT_EQ(fpga, 12);
  EXPECT_EQ(value, 0x34);
  EXPECT_EQ(WriteUnitEEPROM_Tamrix(256, 0, 0), 4);
  EXPECT_EQ(ReadUnitFPGA_Tamrix(1, nullptr), 8);

  drive().Inject({sim::FaultKind::kSilence});
  value = 55;
  EXPECT_EQ(ReadUnitFPGA_Tamrix(9, &value), 0) << "the link's status, unchanged";
  EXPECT_EQ(value, 55);
}

TEST_F(OnlineAccessTest, FaultHistoryNeverFails) {
  uint8_t fault = 9;
  EXPECT_EQ(GetFaultHistory_Tamrix(64, 0, &fault), 1) << "window address 512";
  EXPECT_EQ(fault, 0);
  drive().Inject({sim::FaultKind::kSilence});
  fault = 9;
  EXPECT_EQ(GetFaultHistory_Tamrix(0, 0, &fault), 1);
  EXPECT_EQ(fault, 0);
}

TEST_F(OnlineAccessTest, SamplingGivesMeanSpreadAndUnit) {
  double mean = -1, spread = -1;
  char unit[TAMRIX_UNIT_SIZE] = "unchanged";
  ASSERT_EQ(GetParmMeanRMS_Tamrix("KVP", 1, &mean, &spread, unit), 1);
  EXPECT_DOUBLE_EQ(mean, 0.032);
  EXPECT_DOUBLE_EQ(spread, 0);
  EXPECT_STREQ(unit, " Arms/rad/sec");

  ASSERT_EQ(GetParmMeanRMS_Tamrix("Command", 3, &mean, &spread, unit), 1);
  EXPECT_STREQ(unit, " Arms") << "torque units on an analog command";
  configuration().onlineUnits = 2;
  EXPECT_EQ(GetParmMeanRMS_TamrixT("CmdIn", 2, &mean, &spread), 22) << "no position scaling";
  configuration().onlineUnits = 0;

  EXPECT_EQ(GetParmMeanRMS_Tamrix("KVP", 0, &mean, &spread, unit), 8) << "nothing to average";
  EXPECT_EQ(GetParmMeanRMS_Tamrix("Nope", 2, &mean, &spread, unit), 8);

  int samples = 0;
  SetSampleHook_Tamrix([](void* context) { ++*static_cast<int*>(context); }, &samples);
  ASSERT_EQ(GetParmMeanRMS_TamrixT("KVP", 5, &mean, &spread), 1);
  EXPECT_EQ(samples, 5);
  SetSampleHook_Tamrix(nullptr, nullptr);
  ASSERT_EQ(GetParmMeanRMS_TamrixT("KVP", 5, &mean, &spread), 1);
  EXPECT_EQ(samples, 5);

  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 3});
  mean = 42;
  EXPECT_EQ(GetParmMeanRMS_Tamrix("KVP", 4, &mean, &spread, unit), 0);
  EXPECT_DOUBLE_EQ(mean, 42);
}

#ifdef _WIN32
// Each sample lets one waiting message of the caller's thread through to its window, so that a
// front end stays responsive while a long sampling runs; the rest wait for the front end.
TEST_F(OnlineAccessTest, OnWindowsEachSampleDispatchesOneWaitingMessage) {
  testing_support::MessageWindow window;
  for (WPARAM i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageA(window.Handle(), WM_APP, i, 0));
  double mean = 0, spread = 0;
  ASSERT_EQ(GetParmMeanRMS_TamrixT("KVP", 3, &mean, &spread), 1);
  EXPECT_EQ(window.received, (std::vector<testing_support::WindowMessage>{
                                 {WM_APP, 0, 0}, {WM_APP, 1, 0}, {WM_APP, 2, 0}}));
  window.Pump();
  EXPECT_EQ(window.received.size(), 5u);
}
#endif

}  // namespace
