// Whole parameter sets between a node's offline copy and the simulated drive: round trips through
// the drive's NV and a power cycle, nodes prepared for another logic generation written to a
// drive and read back, transfers that fail part-way, write-verification of the QRV motor
// parameters, the network link's write set, the factory defaults, the erasing of unused NV cells,
// and parameter files combined with the drive's NV.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commtamrix/network_transport.h"
#include "support/network_node.h"
#include "support/scratch_directory.h"
#include "support/simulated_drive.h"
#include "tamrix/access/parameter_files.h"
#include "tamrix/access/parameter_sets.h"
#include "tamrix/access/unit_scaling.h"
#include "tamrix/catalogue/default_tables.h"
#include "tamrix/catalogue/parameter_availability.h"
#include "tamrix/catalogue/value_strings.h"

namespace {

using testing_support::SimulatedDriveTest;
using tamrix::Selection;
using tamrix::VariableList;

constexpr int32_t kNoResponse = 0;
constexpr int32_t kSystemError = 99;

using testing_support::NetworkNode;


// The exchanges of one step of a rehearsed operation, counted from its start (1 is its first).
struct ExchangeSpan {
  uint32_t first;
  uint32_t last;
};

struct Rehearsal {
  uint32_t prelude;  // the exchanges before the first step
  std::vector<ExchangeSpan> steps;
};

// A variable's value in the drive's NV or registers: the status of reading it and the value.
using Reading = std::pair<int32_t, int32_t>;

class ParameterSetTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
  }

  // The drive's logic generation: its version register and the version bytes of its memory window.
  void SetLogic(uint8_t major, uint8_t minor = 2, uint8_t letter = 0) {
    standard.logic().SetVersion(major);
    standard.window().SetByte(sim::MemoryWindow::kLogicVersionByte, major);
    standard.window().SetByte(sim::MemoryWindow::kLogicMinorByte, minor);
    standard.window().SetByte(sim::MemoryWindow::kLogicLetterByte, letter);
  }
  void UseNetwork() {
    link().UseNetworkTransport(&network_, commtamrix::RinglinkGeneration::kV4);
    ASSERT_EQ(GetCommType(), 2);
  }

  VariableList Set(Selection selection) { return catalogue().select(selection); }
  // The variables of a list that a drive with this logic version has.
  static VariableList Having(const VariableList& list, int logic) {
    VariableList having;
    for (const auto* record : list) {
      if (record->minLogicVersion <= logic) having.push_back(record);
    }
    return having;
  }
  static size_t IndexOf(const VariableList& list, const char* name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const auto* r) { return std::string(r->name) == name; });
    EXPECT_NE(it, list.end()) << name << " is not in the list";
    return static_cast<size_t>(it - list.begin());
  }

  int32_t Cached(const char* name, int node) {
    return registers().FindRegister(name)->nodeValue[static_cast<size_t>(node)];
  }
  void SetCached(const char* name, int node, int32_t value) {
    registers().FindRegister(name)->nodeValue[static_cast<size_t>(node)] = value;
  }
  std::map<std::string, int32_t> CachedValues(const VariableList& list, int node) {
    std::map<std::string, int32_t> values;
    for (const auto* record : list) values[record->name] = Cached(record->name, node);
    return values;
  }
  Reading Nv(const char* name) {
    int32_t value = 0;
    const int32_t r = registers().ReadRegisterNV(name, value);
    return {r, r == 1 ? value : 0};
  }
  Reading Live(const char* name) {
    int32_t value = 0;
    const int32_t r = registers().ReadRegister(name, value);
    return {r, r == 1 ? value : 0};
  }

  // The raw range a register takes for torque units, as the register map checks it.
  std::pair<int64_t, int64_t> RangeOf(const char* name) {
    const tamrix::RegisterLayout layout = *registers().LayoutNow(name);
    int32_t minB = 0, maxB = 0, cached = 0;
    EXPECT_TRUE(registers().GetRegisterRange(name, 0, minB, maxB, cached));
    if (std::string(name) == "FBDivisor") return {1, 0x7FFFFFFF};
    // ILmtMinus counts down from 256, which its byte holds as 0; keep clear of that end.
    if (layout.formatCode == tamrix::kFormatCurrentLimitMinus) return {105, 255};
    if (maxB < minB) return {minB, 0x7FFFFFFF};
    return {minB, maxB};
  }

  // A raw value of its own for each variable of the list that the drive has, written to the
  // drive's registers; each differs from what the register held before. `accept`, when given,
  // has the last word on each value (with the values chosen so far).
  using Acceptance =
      std::function<bool(const char* name, int32_t raw, const std::map<std::string, int32_t>&)>;
  void FillRegisters(const VariableList& list, uint32_t seed, const Acceptance& accept = nullptr) {
    double logic = 0;
    ASSERT_EQ(GetVariableOnline_Tamrix("LogicVer", &logic), 1);
    std::mt19937 random(seed);
    std::map<std::string, int32_t> chosen;
    for (const auto* record : Having(list, static_cast<int>(logic))) {
      SCOPED_TRACE(record->name);
      ASSERT_TRUE(registers().GetRegisterLayout(record->name));  // current limits follow the logic
      const auto [before, was] = Live(record->name);
      ASSERT_EQ(before, 1);
      const auto [low, high] = RangeOf(record->name);
      std::uniform_int_distribution<int64_t> pick(low, high);
      const auto accepted = [&](int64_t v) {
        return !accept || accept(record->name, static_cast<int32_t>(v), chosen);
      };
      int64_t value = pick(random);
      for (int attempt = 0; attempt < 2000; ++attempt) {
        if (value == was) value = value == high ? low : value + 1;
        if (accepted(value)) break;
        value = attempt < 1000 ? pick(random) : low + (attempt - 1000) % (high - low + 1);
      }
      // Where nothing else will do, the value stays.
      if (!accepted(value)) value = was;
      ASSERT_TRUE(accepted(value));
      chosen[record->name] = static_cast<int32_t>(value);
      ASSERT_EQ(registers().WriteRegister(record->name, static_cast<int32_t>(value), 0), 1);
    }
  }

  // Virtual time on to the next whole second. How often the EEPROM's ready bit is polled depends
  // on where in a millisecond a wait begins, so an operation started there takes the same
  // exchanges each time.
  void Align() { clock.AdvanceToUs((clock.NowUs() / 1000000 + 1) * 1000000); }
  // The drive's number of the `counted`-th exchange from now (1: the next one).
  uint32_t Exchange(uint32_t counted) { return drive().ExchangeCount() + counted; }

  // Runs `prelude` and then `step` `count` times from a whole second, as an operation made of them
  // runs, noting the exchanges of each step.
  Rehearsal Rehearse(const std::function<void()>& prelude, size_t count,
                     const std::function<int32_t(size_t)>& step) {
    Align();
    const uint32_t start = drive().ExchangeCount();
    prelude();
    Rehearsal rehearsal{drive().ExchangeCount() - start, {}};
    for (size_t i = 0; i < count; ++i) {
      const uint32_t first = drive().ExchangeCount() - start + 1;
      EXPECT_EQ(step(i), 1) << "step " << i;
      rehearsal.steps.push_back({first, drive().ExchangeCount() - start});
    }
    return rehearsal;
  }
  Rehearsal Rehearse(const std::function<void()>& prelude, const VariableList& list,
                     const std::function<int32_t(const char*)>& operation) {
    return Rehearse(prelude, list.size(), [&](size_t i) { return operation(list[i]->name); });
  }

  // The drive's memory as it is, to be put back after an operation that was run only to count
  // its exchanges.
  struct DriveState {
    sim::Eeprom::Image words;
    std::array<uint8_t, sim::Drive::kRegisters> registers;
  };
  DriveState Keep() {
    DriveState state{eeprom().Words(), {}};
    for (size_t a = 0; a < state.registers.size(); ++a) {
      state.registers[a] = drive().Register(static_cast<uint8_t>(a));
    }
    return state;
  }
  void Restore(const DriveState& state) {
    for (size_t a = 0; a < state.words.size(); ++a) {
      eeprom().SetWord(static_cast<uint8_t>(a), state.words[a]);
    }
    for (size_t a = 0; a < state.registers.size(); ++a) {
      drive().SetRegister(static_cast<uint8_t>(a), state.registers[a]);
    }
  }

  // The bits of the drive's memory a variable occupies: (cell or register, bit mask) pairs.
  static std::set<std::pair<int, int>> BitsOf(const tamrix::RegisterEntry& e, bool nv) {
    std::set<std::pair<int, int>> bits;
    const int top = nv ? e.eepromAddress : e.fpgaAddress;
    if (e.formatCode == tamrix::kFormatIndirectCoefficient) {
      for (int k = 0; k < 4; ++k) bits.insert({nv ? top + k : 1000 + top, 0xFF});
      return bits;
    }
    if (e.byteCount == 1) {
      bits.insert({top, ((1 << e.bitWidth) - 1) << (e.msbPosition - e.bitWidth + 1)});
    } else if (e.byteCount == 2 || e.byteCount == tamrix::kTwoBytesNoReadBack) {
      bits.insert({top, 0xFF});
      bits.insert({top - 1, (((1 << e.bitWidth) - 1) << (8 - e.bitWidth)) & 0xFF});
    } else {
      for (int k = 0; k < e.byteCount; ++k) bits.insert({top - k, 0xFF});
    }
    return bits;
  }
  // Whether any bit of `name` belongs to one of the variables begin .. end - 1 of the list too
  // (with `wholeCells`, any of its cells: writing a variable into an erased cell gives the cell's
  // other bits a register address, and so a value).
  bool SharesBits(const VariableList& list, size_t begin, size_t end, const char* name, bool nv,
                  bool wholeCells = false) {
    const auto mine = BitsOf(*registers().FindRegister(name), nv);
    for (size_t i = begin; i < end; ++i) {
      for (const auto& [where, mask] : BitsOf(*registers().FindRegister(list[i]->name), nv)) {
        for (const auto& [w, m] : mine) {
          if (w == where && (wholeCells || (m & mask) != 0)) return true;
        }
      }
    }
    return false;
  }

  NetworkNode network_{standard.drive(), clock};
};

// ---- Round trips ------------------------------------------------------------------------------

// The drive's registers into the offline copy, the copy into NV, the drive power-cycled (its NV
// replays into its registers), and the registers and the NV read back into other nodes: every
// variable of both sets that the drive's logic has comes back as it was.
TEST_F(ParameterSetTest, ParameterSetsSurviveAPowerCycleThroughNV) {
  struct {
    uint8_t logic;
    int node;  // the node the drive's values are read into and written from
  } const cases[] = {{4, 0}, {3, 0}, {2, 0}, {4, 3}, {3, 3}, {2, 3}};
  uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "logic " << int(c.logic) << ", node " << c.node);
    tamrix::ReloadLibrary();
    SetLogic(c.logic);
    const VariableList all = Set(Selection::kTransferSet);
    const VariableList having = Having(all, c.logic);
    FillRegisters(all, seed++);
    if (HasFatalFailure()) return;

    ASSERT_EQ(SetNode_Tamrix(c.node), 1);
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    const auto original = CachedValues(having, c.node);
    for (const auto* record : having) {
      EXPECT_EQ(Live(record->name), Reading(1, original.at(record->name))) << record->name;
    }
    EXPECT_EQ(configuration().Node(c.node).logicVersion, c.logic)
        << "the node's values are in the drive's formats now";
    ASSERT_EQ(WRToNVUser_Tamrix(), 1);
    ASSERT_EQ(WRToNVMfg_Tamrix(), 1);

    drive().PowerUp();
    ASSERT_EQ(SetNode_Tamrix(5), 1);
    const auto untouched = CachedValues(all, 5);
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    ASSERT_EQ(SetNode_Tamrix(6), 1);
    ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
    for (const auto* record : all) {
      SCOPED_TRACE(record->name);
      if (record->minLogicVersion > c.logic) {
        EXPECT_EQ(Cached(record->name, 5), untouched.at(record->name)) << "not in this logic";
        continue;
      }
      EXPECT_EQ(Cached(record->name, 5), original.at(record->name)) << "registers after power-up";
      EXPECT_EQ(Cached(record->name, 6), original.at(record->name)) << "NV";
    }
  }
}

TEST_F(ParameterSetTest, ManufacturerSetAloneMovesOnlyTheFactoryVariables) {
  const VariableList mfg = Set(Selection::kMfgTransferSet);
  ASSERT_EQ(mfg.size(), 14u);
  FillRegisters(Set(Selection::kTransferSet), 7);
  ASSERT_EQ(SetNode_Tamrix(2), 1);
  const auto before = CachedValues(Set(Selection::kTransferSet), 2);
  ASSERT_EQ(RDFromDriveMfg_Tamrix(), 1);
  for (const auto* record : Set(Selection::kTransferSet)) {
    const bool factory = std::find(mfg.begin(), mfg.end(), record) != mfg.end();
    if (factory) {
      EXPECT_EQ(Reading(1, Cached(record->name, 2)), Live(record->name)) << record->name;
    } else {
      EXPECT_EQ(Cached(record->name, 2), before.at(record->name)) << record->name;
    }
  }
  ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
  for (const auto* record : Set(Selection::kTransferSet)) {
    const bool factory = std::find(mfg.begin(), mfg.end(), record) != mfg.end();
    if (factory) {
      EXPECT_EQ(Nv(record->name), Reading(1, Cached(record->name, 2))) << record->name;
    }
  }
  // The factory image leaves the user-only cells of the transfer set erased: none was written.
  EXPECT_EQ(Nv("KPP").first, 7);
  EXPECT_EQ(Nv("CmdF0").first, 7);
}

// Old logic has no FbType, FilterType or the other variables of logic 3 and 4: their NV cells stay
// erased when the set is written, and reading the set leaves them alone instead of failing on them.
TEST_F(ParameterSetTest, VariablesTheLogicLacksAreSkipped) {
  SetLogic(2);
  ASSERT_EQ(WRToNVUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
  EXPECT_EQ(Nv("FbType").first, 7);
  EXPECT_EQ(Nv("BQ0B2").first, 1) << "biquad cells are the factory's";
  ASSERT_EQ(SetNode_Tamrix(4), 1);
  const VariableList all = Set(Selection::kTransferSet);
  for (const auto* record : all) SetCached(record->name, 4, -12345);
  ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
  for (const auto* record : all) {
    if (record->minLogicVersion > 2) {
      EXPECT_EQ(Cached(record->name, 4), -12345) << record->name;
    } else {
      EXPECT_NE(Cached(record->name, 4), -12345) << record->name;
    }
  }
}

// ---- Nodes prepared for another logic generation ---------------------------------------------

// Old logic keeps each current limit as a code of four steps (0, 33, 67, 100 %) in two bits of
// register 13, newer logic as a percentage on a raw scale of its own. A node keeps its limits in
// the format of its own logic version; the drive gets them in its format; the node keeps its own
// values; and reading the set back gives the drive's format with the drive's version.
TEST_F(ParameterSetTest, CurrentLimitsAreTranslatedBetweenLogicGenerations) {
  const auto newPlus = [](double percent) { return tamrix::RoundToInt(percent * 1.51); };
  const auto newMinus = [](double percent) { return tamrix::RoundToInt(-1.51 * percent) & 255; };
  struct {
    uint8_t nodeLogic;
    uint8_t driveLogic;
    int32_t plus, minus;          // the node's cached values
    int32_t plusNv, minusNv;      // what the drive's NV holds afterwards
    int32_t plusBack, minusBack;  // the node after reading the set back
  } const cases[] = {
      // Codes 2 and 1 (67 % and 33 %) become percentages.
      {2, 3, 2, 1, newPlus(67), newMinus(33), newPlus(67), newMinus(33)},
      {2, 4, 0, 3, newPlus(0), newMinus(100), newPlus(0), newMinus(100)},
      {2, 3, 3, 0, newPlus(100), 0, newPlus(100), 0},  // 0 % of ILmtMinus is 0 in its byte
      // Percentages fall into the four steps.
      {3, 2, 101, 206, 2, 1, 2, 1},
      {4, 2, 151, 105, 3, 3, 3, 3},
      {3, 2, 38, 218, 0, 0, 0, 0},
      {3, 2, 39, 217, 1, 1, 1, 1},
      {3, 2, 114, 142, 2, 2, 2, 2},
      {3, 2, 0, 256, 0, 0, 0, 0},  // 0 % of ILmtMinus, either way it is held
      {3, 2, 0, 0, 0, 0, 0, 0},
      // The same side of the change: nothing to translate.
      {3, 4, 77, 180, 77, 180, 77, 180},
      {2, 2, 1, 2, 1, 2, 1, 2},
      // A node never given values of its own (logic version 0) holds the register map's initial
      // percentages: old logic gets their steps, newer logic the percentages as they are.
      {0, 2, 151, 105, 3, 3, 3, 3},
      {0, 3, 151, 105, 151, 105, 151, 105},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "node logic " << int(c.nodeLogic) << ", drive logic "
                                    << int(c.driveLogic) << ", limits " << c.plus << "/"
                                    << c.minus);
    tamrix::ReloadLibrary();
    SetLogic(c.driveLogic);
    configuration().Node(3).logicVersion = c.nodeLogic;
    ASSERT_EQ(SetNode_Tamrix(3), 1);
    SetCached("ILmtPlus", 3, c.plus);
    SetCached("ILmtMinus", 3, c.minus);
    const auto others = CachedValues(Set(Selection::kTransferSet), 3);

    ASSERT_EQ(WRToNVUser_Tamrix(), 1);
    ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
    EXPECT_EQ(Nv("ILmtPlus"), Reading(1, c.plusNv));
    EXPECT_EQ(Nv("ILmtMinus"), Reading(1, c.minusNv));
    EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 3), others) << "the node keeps its own";
    EXPECT_EQ(configuration().Node(3).logicVersion, c.nodeLogic);

    ASSERT_EQ(WRToDriveUser_Tamrix(), 1);
    EXPECT_EQ(Live("ILmtPlus"), Reading(1, c.plusNv));
    EXPECT_EQ(Live("ILmtMinus"), Reading(1, c.minusNv));
    EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 3), others);

    ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
    EXPECT_EQ(Cached("ILmtPlus", 3), c.plusBack);
    EXPECT_EQ(Cached("ILmtMinus", 3), c.minusBack);
    EXPECT_EQ(configuration().Node(3).logicVersion, c.driveLogic);
  }
}

// The steps old logic makes of the new-layout raw values: the bands of raw values each step
// takes, ILmtMinus's counting down from 256. Both of ILmtMinus's forms of 0 % (0, which its byte
// register holds, and 256) are the 0 % step; every raw value outside the bands is 100 %.
struct StepBand {
  int32_t first, last, step;
};
constexpr StepBand kPlusSteps[] = {{0, 38, 0}, {39, 77, 1}, {78, 114, 2}};
constexpr StepBand kMinusSteps[] = {{0, 0, 0}, {218, 256, 0}, {180, 217, 1}, {142, 179, 2}};

// The conversion of a limit's percentage in the new layout.
tamrix::Conversion PercentConversionOf(bool minus) {
  return minus ? tamrix::Conversion::kCurrentLimitMinus : tamrix::Conversion::kCurrentLimitPlus;
}

int32_t StepOfBands(bool minus, int32_t raw) {
  for (const StepBand& band : minus ? std::span<const StepBand>(kMinusSteps)
                                    : std::span<const StepBand>(kPlusSteps)) {
    if (raw >= band.first && raw <= band.last) return band.step;
  }
  return 3;
}

// Old logic keeps a current limit as one of four steps. Node 0's own write into an old-logic
// drive's NV and the transfer from a node prepared for newer logic make the same step of every
// raw value 0-256 of either limit, the step the band table gives, ILmtMinus's two forms of 0 %
// (0 and 256) included; 0 % is the step of 0 %, and a larger percentage never makes a smaller
// step.
TEST_F(ParameterSetTest, EveryCurrentLimitValueBecomesTheSameStepOnEitherPath) {
  SetLogic(2);
  tamrix::ParameterSets& sets = library().sets;
  for (const char* name : {"ILmtPlus", "ILmtMinus"}) {
    const tamrix::VariableDefinition* variable = catalogue().find(name);
    ASSERT_NE(variable, nullptr);
    const bool minus = std::string(name) == "ILmtMinus";
    const tamrix::Conversion percent = PercentConversionOf(minus);
    std::map<double, int32_t> stepOfPercent;
    for (int32_t raw = 0; raw <= 256; ++raw) {
      SCOPED_TRACE(testing::Message() << name << " raw " << raw);
      double value = 0.0;
      ASSERT_EQ(library().scaling.RawToEng(percent, 0, tamrix::kModelM7QB,
                                           raw, 3, value),
                1);
      stepOfPercent[value] = StepOfBands(minus, raw);
      registers().SetILmtPlusLayout(3);
      registers().SetILmtMinusLayout(3);
      SetCached(name, 0, raw);
      ASSERT_EQ(registers().StoreNodeToNV(name, 0), 1);
      const Reading own = Nv(name);
      SetCached(name, 3, raw);
      ASSERT_EQ(sets.TranslateForLogic(*variable, 3, 3, 2), 1);
      const int32_t transferred = Cached(name, 3);
      ASSERT_EQ(sets.RestoreFromLogic(*variable, 3, 3, 2), 1);
      EXPECT_EQ(Cached(name, 3), raw) << "the node keeps its own value";
      EXPECT_EQ(own, Reading(1, transferred));
      EXPECT_EQ(transferred, StepOfBands(minus, raw));
      if (value == 0.0) {
        EXPECT_EQ(transferred, 0) << "0 % is the lowest step";
      }
      if (HasFatalFailure()) return;
    }
    int32_t lastStep = 0;
    for (const auto& [value, step] : stepOfPercent) {
      EXPECT_GE(step, lastStep) << name << " " << value << " %";
      lastStep = step;
    }
  }
}

// The other way, from a node prepared for old logic to a newer drive: each of the four step codes
// becomes its step's percentage (0, 33, 67, 100 %) on the limit's raw scale, which the conversion
// reads back as that percentage to the scale's resolution and old logic takes again as the same
// step; every other raw value 4-256 is already a percentage and goes as it is. The node keeps its
// own value.
TEST_F(ParameterSetTest, EveryCurrentLimitStepBecomesItsPercentageForNewerLogic) {
  SetLogic(3);
  tamrix::ParameterSets& sets = library().sets;
  constexpr double kStepPercent[] = {0.0, 33.0, 67.0, 100.0};
  for (const char* name : {"ILmtPlus", "ILmtMinus"}) {
    const tamrix::VariableDefinition* variable = catalogue().find(name);
    ASSERT_NE(variable, nullptr);
    const bool minus = std::string(name) == "ILmtMinus";
    const tamrix::Conversion percent = PercentConversionOf(minus);
    const auto newRaw = [&](double value) {
      return minus ? tamrix::RoundToInt(-1.51 * value) & 255 : tamrix::RoundToInt(value * 1.51);
    };
    for (int32_t raw = 0; raw <= 256; ++raw) {
      SCOPED_TRACE(testing::Message() << name << " raw " << raw);
      SetCached(name, 3, raw);
      ASSERT_EQ(sets.TranslateForLogic(*variable, 3, 2, 3), 1);
      const int32_t transferred = Cached(name, 3);
      ASSERT_EQ(sets.RestoreFromLogic(*variable, 3, 2, 3), 1);
      EXPECT_EQ(Cached(name, 3), raw) << "the node keeps its own value";
      if (raw > 3) {
        EXPECT_EQ(transferred, raw) << "already a percentage";
        continue;
      }
      const double stepPercent = kStepPercent[raw];
      EXPECT_EQ(transferred, newRaw(stepPercent));
      double value = 0.0;
      ASSERT_EQ(library().scaling.RawToEng(percent, 0, tamrix::kModelM7QB,
                                           transferred, 3, value),
                1);
      EXPECT_NEAR(value, stepPercent, 0.5 * 100.0 / 151.0);
      EXPECT_EQ(StepOfBands(minus, transferred), raw) << "and back to the same step";
      if (HasFatalFailure()) return;
    }
  }
}

// The drive's logic version is read twice before a write, as the raw register and as a value.
// When only the first read fails, the second one's version is the drive's.
TEST_F(ParameterSetTest, TheDrivesLogicVersionSurvivesOneFailedRead) {
  SetLogic(3);
  catalogue().firmwareVersion = "3.2A";
  configuration().Node(3).logicVersion = 2;
  ASSERT_EQ(SetNode_Tamrix(3), 1);
  SetCached("ILmtPlus", 3, 2);
  struct {
    const char* what;
    std::function<int32_t()> write;
    std::function<Reading()> read;
  } const cases[] = {
      {"NV", WRToNVUser_Tamrix, [&] { return Nv("ILmtPlus"); }},
      {"registers", WRToDriveUser_Tamrix, [&] { return Live("ILmtPlus"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The raw read's two readings disagree.
    drive().Inject({sim::FaultKind::kWrongByte, Exchange(2), 1});
    ASSERT_EQ(c.write(), 1);
    drive().ClearFaults();
    EXPECT_EQ(c.read(), Reading(1, tamrix::RoundToInt(67 * 1.51))) << "code 2 became 67 %";
    EXPECT_EQ(Cached("ILmtPlus", 3), 2);
  }
}

// The gain and filter formats that changed with the logic: the drive holds the node's engineering
// value in its own format (to the format's resolution), and the node keeps its exact raw values.
// Formats that did not change are written as they are.
TEST_F(ParameterSetTest, GainAndFilterFormatsAreTranslatedOthersWrittenAsTheyAre) {
  struct {
    const char* name;
    uint8_t nodeLogic;
    uint8_t driveLogic;
    int32_t raw;
    bool translated;   // the two logic versions keep it in different formats
    double tolerance;  // relative: at most half a step of the coarser format
  } const cases[] = {
      {"KVP", 2, 4, 0x47, true, 0.0},      {"KVP", 4, 2, 0x47, true, 0.0},
      {"KVI", 2, 3, 0x5A, true, 1.0 / 32}, {"ARF0", 2, 4, 0x70, true, 0.001},
      {"ARF1", 3, 2, 0x9C, true, 1.0 / 32}, {"CmdF0", 2, 4, 0x9E, true, 0.001},
      {"I2TF0", 0, 4, 0x91, true, 0.0},
      // Written as the node holds them: the same format on both sides. (Through the engineering
      // value CommOff 12 would come back as 13.)
      {"I2TF0", 2, 4, 0x91, false, 0.0},   {"CommOff", 2, 4, 12, false, 0.0},
      {"I2TTrip", 2, 4, 20, false, 0.0},   {"KPP", 2, 4, 0x40, false, 0.0},
      {"KVP", 3, 4, 0x47, false, 0.0},     {"ARF0", 0, 2, 0x70, false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " from logic " << int(c.nodeLogic) << " to "
                                    << int(c.driveLogic));
    tamrix::ReloadLibrary();
    SetLogic(c.driveLogic);
    configuration().Node(3).logicVersion = c.nodeLogic;
    ASSERT_EQ(SetNode_Tamrix(3), 1);
    SetCached(c.name, 3, c.raw);
    double offline = 0;
    ASSERT_EQ(GetVariable_Tamrix(c.name, &offline), 1);

    ASSERT_EQ(WRToNVUser_Tamrix(), 1);
    ASSERT_EQ(WRToDriveUser_Tamrix(), 1);
    EXPECT_EQ(Cached(c.name, 3), c.raw) << "the node keeps its raw value";
    EXPECT_EQ(configuration().Node(3).logicVersion, c.nodeLogic);
    if (!c.translated) {
      EXPECT_EQ(Nv(c.name), Reading(1, c.raw));
      EXPECT_EQ(Live(c.name), Reading(1, c.raw));
      continue;
    }
    double online = 0;
    ASSERT_EQ(GetVariableOnline_Tamrix(c.name, &online), 1);
    EXPECT_NEAR(online, offline, std::abs(offline) * c.tolerance + 1e-9);
    const Reading nv = Nv(c.name);
    EXPECT_EQ(nv, Live(c.name)) << "registers and NV alike";
    EXPECT_NE(nv.second, c.raw) << "the formats differ";
  }
}

// A value the drive's format cannot hold is not written in the node's format instead: the write
// stops there, and the node keeps its values and its logic version.
TEST_F(ParameterSetTest, AValueTheDrivesFormatCannotHoldStopsTheWrite) {
  SetLogic(2);
  configuration().Node(3).logicVersion = 3;
  ASSERT_EQ(SetNode_Tamrix(3), 1);
  // KVP raw 5: 1.3125 x 9 A x 0.000221 in the new format is below the old format's smallest gain.
  SetCached("KVP", 3, 5);
  SetCached("KIP", 3, 0x22);
  const auto before = CachedValues(Set(Selection::kTransferSet), 3);
  const VariableList list = Having(Set(Selection::kUserWriteSet), 2);
  const size_t j = IndexOf(list, "KVP");
  std::map<std::string, Reading> nvBefore;
  for (const auto* record : list) nvBefore[record->name] = Nv(record->name);
  EXPECT_EQ(WRToNVUser_Tamrix(), 40023);
  EXPECT_EQ(Nv("KIP"), Reading(1, 0x22));
  for (size_t i = 0; i < list.size(); ++i) {
    const char* name = list[i]->name;
    if (i < j) {
      EXPECT_EQ(Nv(name).first, 1) << name << " before KVP: written";
    } else if (!SharesBits(list, 0, j, name, true, true)) {
      EXPECT_EQ(Nv(name), nvBefore.at(name)) << name << " from KVP on: untouched";
    }
  }
  EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 3), before);
  EXPECT_EQ(configuration().Node(3).logicVersion, 3);
  EXPECT_EQ(WRToDriveUser_Tamrix(), 20023);
}

// ---- Failures part-way ------------------------------------------------------------------------

struct FaultCase {
  const char* target;  // the variable whose last exchange is lost
  int32_t inner;       // the error that stops the transfer
};

// One frame lost at the last exchange of a variable's read: the transfer stops there with the
// read's error in its context, the variables before it are in the node's copy, the failing one
// and those after it are as they were.
TEST_F(ParameterSetTest, ALoadThatFailsPartWayStopsAtTheVariable) {
  FillRegisters(Set(Selection::kTransferSet), 11);
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
  constexpr int kNode = 4;
  ASSERT_EQ(SetNode_Tamrix(kNode), 1);

  struct {
    const char* what;
    Selection selection;
    bool nv;
    int32_t context;
    std::function<int32_t()> run;
    std::vector<FaultCase> targets;
  } const transfers[] = {
      {"NV, user", Selection::kTransferSet, true, 30000, RDFromNVUser_Tamrix,
       {{"AFBDivisorSrc", kNoResponse}, {"BQ2K1", kSystemError}, {"ILmtPlus", kNoResponse},
        {"VBusUV", kNoResponse}}},
      {"registers, manufacturer", Selection::kMfgTransferSet, false, 10000, RDFromDriveMfg_Tamrix,
       {{"DeadBand", kNoResponse}, {"IUOffset", kNoResponse}, {"VBusUV", kNoResponse}}},
      {"registers, user", Selection::kTransferSet, false, 10000, RDFromDriveUser_Tamrix,
       {{"BQ0B2", kSystemError}, {"Command", kNoResponse}}},
  };
  for (const auto& t : transfers) {
    const VariableList list = Set(t.selection);
    tamrix::ParameterSets& sets = library().sets;
    // The transfer's steps, each variable's read into node 5.
    const Rehearsal rehearsal = Rehearse(
        [&] {
          if (!t.nv) {
            int32_t model = 0;
            ASSERT_EQ(GetModelOnline_Tamrix(&model), 1);
            EXPECT_EQ(sets.LoadSetFromFPGA({}, kNode), tamrix::kSetDone);
          } else {
            EXPECT_EQ(sets.LoadSetFromNV({}, kNode), tamrix::kSetDone);
          }
        },
        list,
        [&](const char* name) {
          return t.nv ? registers().LoadNodeFromNV(name, 5) : registers().LoadNodeFromFPGA(name, 5);
        });
    const auto reference = CachedValues(list, 5);

    for (const FaultCase& f : t.targets) {
      SCOPED_TRACE(testing::Message() << t.what << ", lost at " << f.target);
      const size_t j = IndexOf(list, f.target);
      for (const auto* record : list) SetCached(record->name, kNode, ~reference.at(record->name));
      Align();
      drive().Inject({sim::FaultKind::kSilence, Exchange(rehearsal.steps[j].last), 1});
      EXPECT_EQ(t.run(), t.context + f.inner);
      drive().ClearFaults();
      for (size_t i = 0; i < list.size(); ++i) {
        const char* name = list[i]->name;
        EXPECT_EQ(Cached(name, kNode), i < j ? reference.at(name) : ~reference.at(name)) << name;
      }
    }
  }
}

// The same for writes: the variables before the failing one are in the drive, the ones after it
// as they were (but for bits they share with a variable already written).
TEST_F(ParameterSetTest, AStoreThatFailsPartWayStopsAtTheVariable) {
  catalogue().firmwareVersion = "4.2A";
  FillRegisters(Set(Selection::kTransferSet), 12);
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);

  struct {
    const char* what;
    VariableList list;
    bool nv;
    int32_t context;
    std::function<int32_t()> run;
    std::vector<FaultCase> targets;
  } const transfers[] = {
      {"NV, user", Set(Selection::kUserWriteSet), true, 40000, WRToNVUser_Tamrix,
       {{"AFBDivisorSrc", kNoResponse}, {"BQ0K1", kSystemError}, {"KVP", kNoResponse},
        {"QRVSpan", kNoResponse}}},
      {"NV, manufacturer", Set(Selection::kMfgTransferSet), true, 40000, WRToNVMfg_Tamrix,
       {{"DeadBand", kNoResponse}, {"IVOffset", kNoResponse}}},
      {"registers, manufacturer", Set(Selection::kMfgTransferSet), false, 20000,
       WRToDriveMfg_Tamrix,
       {{"DeadBand", kNoResponse}, {"HstSet", kNoResponse}, {"VBusUV", kNoResponse}}},
  };
  for (const auto& t : transfers) {
    tamrix::ParameterSets& sets = library().sets;
    // What the write takes of the list, in its order: into NV not a variable that later ones of
    // the list overwrite whole.
    const VariableList list = t.nv ? sets.NvWrites(t.list, 4) : t.list;
    // The drive as the failing write finds it: other values than node 0's.
    FillRegisters(Set(Selection::kTransferSet), 13);
    if (HasFatalFailure()) return;
    if (t.nv) {
      ASSERT_EQ(SetNode_Tamrix(6), 1);
      ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
      for (const auto* record : list) ASSERT_EQ(registers().StoreNodeToNV(record->name, 6), 1);
      ASSERT_EQ(SetNode_Tamrix(0), 1);
    }
    const DriveState initial = Keep();
    std::map<std::string, Reading> old;
    for (const auto* record : list) {
      old[record->name] = t.nv ? Nv(record->name) : Live(record->name);
    }

    const Rehearsal rehearsal = Rehearse(
        [&] {
          EXPECT_EQ(t.nv ? sets.StoreSetToNV({}, 0) : sets.StoreSetToFPGA({}, 0),
                    tamrix::kSetDone);
        },
        list,
        [&](const char* name) {
          return t.nv ? registers().StoreNodeToNV(name, 0) : registers().StoreNodeToFPGA(name, 0);
        });

    for (const FaultCase& f : t.targets) {
      SCOPED_TRACE(testing::Message() << t.what << ", lost at " << f.target);
      Restore(initial);
      const size_t j = IndexOf(list, f.target);
      Align();
      drive().Inject({sim::FaultKind::kSilence, Exchange(rehearsal.steps[j].last), 1});
      EXPECT_EQ(t.run(), t.context + f.inner);
      drive().ClearFaults();
      for (size_t i = 0; i < list.size(); ++i) {
        const char* name = list[i]->name;
        const Reading now = t.nv ? Nv(name) : Live(name);
        if (i < j) {
          EXPECT_EQ(now, Reading(1, Cached(name, 0))) << name << " before: written";
        } else if (i > j && !SharesBits(list, 0, j + 1, name, t.nv)) {
          EXPECT_EQ(now, old.at(name)) << name << " after: untouched";
        }
      }
    }
  }
}

// A node prepared for old logic gets its own values and version back when a write to newer logic
// fails at one of its translated variables.
TEST_F(ParameterSetTest, AFailedWriteLeavesATranslatedNodeAsItWas) {
  configuration().Node(3).logicVersion = 2;
  ASSERT_EQ(SetNode_Tamrix(3), 1);
  SetCached("ILmtPlus", 3, 2);
  SetCached("KVP", 3, 0x47);
  const auto before = CachedValues(Set(Selection::kTransferSet), 3);
  for (const char* target : {"ILmtPlus", "KVP"}) {
    SCOPED_TRACE(target);
    tamrix::ParameterSets& sets = library().sets;
    const VariableList list = Having(sets.UserWriteSet(), 4);
    const size_t j = IndexOf(list, target);
    // The write's steps up to the target, as node 0's writes of the same cells (the translation
    // exchanges nothing with the drive).
    const DriveState initial = Keep();
    const Rehearsal rehearsal =
        Rehearse([&] { (void)sets.StoreSetToNV({}, 3); },
                 VariableList(list.begin(), list.begin() + long(j) + 1),
                 [&](const char* name) { return registers().StoreNodeToNV(name, 0); });
    Restore(initial);
    Align();
    drive().Inject({sim::FaultKind::kSilence, Exchange(rehearsal.steps[j].last), 1});
    EXPECT_EQ(WRToNVUser_Tamrix(), 40000);
    drive().ClearFaults();
    EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 3), before);
    EXPECT_EQ(configuration().Node(3).logicVersion, 2);
  }
}

// ---- Writing to the registers -----------------------------------------------------------------

// With its motor parameters taken from the QRV device the drive does not keep what is written to
// them: a failed read-back of one of them does not stop the write, of any other variable it does.
TEST_F(ParameterSetTest, WriteVerificationOfQrvMotorParametersDoesNotStopTheSet) {
  catalogue().firmwareVersion = "4.2A";
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  tamrix::ParameterSets& sets = library().sets;
  const VariableList list = sets.UserWriteSet();
  // Node 0 holds what the drive holds: the rehearsal changes nothing.
  const Rehearsal rehearsal =
      Rehearse([&] { (void)sets.StoreSetToFPGA({}, 0); }, list,
               [&](const char* name) { return registers().StoreNodeToFPGA(name, 0); });

  struct {
    const char* refused;  // its register does not take the write
    int32_t status;
  } const cases[] = {{"KVP", 1}, {"ILmtPlus", 1}, {"SelQRVParam", 1}, {"CmdF0", 20010},
                     {"KPP", 20010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    // Node 0 now differs from the drive in the refused variable and in the set's last one.
    const auto [low, high] = RangeOf(c.refused);
    SetCached(c.refused, 0, Cached(c.refused, 0) == low ? int32_t(high) : int32_t(low));
    SetCached("QRVSpan", 0, 1 - Cached("QRVSpan", 0));
    const Reading refusedBefore = Live(c.refused);
    const size_t j = IndexOf(list, c.refused);
    // Its writes and the second attempt's are lost; reads go through.
    const ExchangeSpan& span = rehearsal.steps[j];
    Align();
    drive().Inject({sim::FaultKind::kDropWrite, Exchange(span.first),
                    2 * (span.last - span.first + 1)});
    EXPECT_EQ(WRToDriveUser_Tamrix(), c.status);
    drive().ClearFaults();
    EXPECT_EQ(Live(c.refused), refusedBefore);
    EXPECT_EQ(Live("QRVSpan") == Reading(1, Cached("QRVSpan", 0)), c.status == 1)
        << "the variables after it are written only when the set goes on";
  }
}

// From logic 3 on the firmware version text decides which variables the drive has. A write before
// any text was read would write nothing and report success; the text is read first.
TEST_F(ParameterSetTest, WritingToTheRegistersReadsTheFirmwareVersionFirst) {
  struct {
    uint8_t logic, minor, letter;
    const char* text;      // as the drive's window gives it
    const char* written;   // one variable that firmware has
    const char* withheld;  // one that it lacks (null: none)
  } const cases[] = {
      {3, 1, 0, "3.1A", "EncOutPPR", "EncOutZOffset"},
      {3, 2, 0, "3.2A", "EncOutZOffset", "BQ0K1"},
      {4, 0, 1, "4.0B", "FbType", "BQ0K1"},
      {4, 2, 0, "4.2A", "BQ0K1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tamrix::ReloadLibrary();
    SetLogic(c.logic, c.minor, c.letter);
    ASSERT_TRUE(catalogue().firmwareVersion.empty());
    FillRegisters(Set(Selection::kTransferSet), 21);
    ASSERT_EQ(SetNode_Tamrix(2), 1);
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    FillRegisters(Set(Selection::kTransferSet), 22);
    const Reading withheldBefore = c.withheld ? Live(c.withheld) : Reading{};
    ASSERT_EQ(WRToDriveUser_Tamrix(), 1);
    EXPECT_EQ(catalogue().firmwareVersion, c.text);
    EXPECT_EQ(Live(c.written), Reading(1, Cached(c.written, 2)));
    EXPECT_EQ(Live("KVP"), Reading(1, Cached("KVP", 2)));
    if (c.withheld) {
      EXPECT_EQ(Live(c.withheld), withheldBefore);
    }
  }

  // A drive that does not give its text gets nothing written.
  tamrix::ReloadLibrary();
  FillRegisters(Set(Selection::kTransferSet), 23);
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  FillRegisters(Set(Selection::kTransferSet), 24);
  const Reading kvp = Live("KVP");
  // The drive answers the write's reads of its logic version and model, and then no more.
  const Rehearsal rehearsal = Rehearse(
      [&] {
        int32_t raw = 0;
        double value = 0;
        int32_t model = 0;
        ASSERT_EQ(registers().ReadRegister("LogicVer", raw), 1);
        ASSERT_EQ(GetModelOnline_Tamrix(&model), 1);
        ASSERT_EQ(library().online.ReadVariableOnline("LogicVer", value), 1);
      },
      0, nullptr);
  Align();
  drive().Inject({sim::FaultKind::kSilence, Exchange(rehearsal.prelude + 1)});
  EXPECT_EQ(WRToDriveUser_Tamrix(), 20000 + kNoResponse);
  drive().ClearFaults();
  EXPECT_EQ(Live("KVP"), kvp);
}

// ---- The network link's write set -------------------------------------------------------------

// The network controller owns the gear ratio and the inhibit enables: a user set written over the
// network leaves them as the drive has them. (AuxFBDivisor, which network drives use, shares its
// four bytes with GearIn and GearOut.)
TEST_F(ParameterSetTest, TheNetworkWriteSetLeavesOutWhatTheControllerOwns) {
  const char* const owned[] = {"GearIn", "GearOut", "EnInhibitCCW", "EnInhibitCW"};
  struct {
    bool network;
    bool nv;
  } const cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.network ? "network" : "serial") << ", "
                                    << (c.nv ? "NV" : "registers"));
    tamrix::ReloadLibrary();
    catalogue().firmwareVersion = "4.2A";
    link().UseNetworkTransport(nullptr, commtamrix::RinglinkGeneration::kV4);
    ASSERT_EQ(InitComPort(1, 19200), 1);
    FillRegisters(Set(Selection::kTransferSet), 31);
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    ASSERT_EQ(WRToNVUser_Tamrix(), 1);
    // Node 0 now holds other values for the four and the divisor than the drive and its NV.
    SetCached("GearIn", 0, 0x1234);
    SetCached("GearOut", 0, 0x0567);
    SetCached("AuxFBDivisor", 0, 0x0ABCDEF0);
    SetCached("EnInhibitCCW", 0, 1 - Cached("EnInhibitCCW", 0));
    SetCached("EnInhibitCW", 0, 1 - Cached("EnInhibitCW", 0));
    std::map<std::string, Reading> before;
    for (const char* name : owned) before[name] = c.nv ? Nv(name) : Live(name);
    if (c.network) UseNetwork();
    const size_t setSize = library().sets.UserWriteSet().size();
    EXPECT_EQ(setSize, c.network ? 65u : 69u);

    ASSERT_EQ(c.nv ? WRToNVUser_Tamrix() : WRToDriveUser_Tamrix(), 1);
    const auto read = [&](const char* name) { return c.nv ? Nv(name) : Live(name); };
    EXPECT_EQ(read("AuxFBDivisor").second & 0xFFFF,
              c.network ? 0xDEF0 : Cached("GearIn", 0));
    for (const char* name : owned) {
      SCOPED_TRACE(name);
      const bool divisorBytes = std::string(name).rfind("Gear", 0) == 0;
      if (!c.network) {
        EXPECT_EQ(read(name), Reading(1, Cached(name, 0)));
      } else if (divisorBytes) {
        EXPECT_NE(read(name), Reading(1, Cached(name, 0))) << "the divisor's bytes, not its own";
      } else {
        EXPECT_EQ(read(name), before.at(name));
      }
    }
    EXPECT_EQ(read("CmdInNullEnb"), Reading(1, Cached("CmdInNullEnb", 0)))
        << "their neighbour in the same byte is written";
  }
}

// ---- Factory defaults -------------------------------------------------------------------------

// The value a default text gives a node, as the node's offline copy shows it: an enumeration's
// value, or the number the text holds.
struct DefaultCheck {
  bool choice;
  double value;
};

class ParameterSetDefaultsTest : public ParameterSetTest {
 protected:
  DefaultCheck Expected(const tamrix::DefaultEntry& entry, int column, int node) {
    const char* text = entry.texts[static_cast<size_t>(column)];
    const auto* record = catalogue().find(entry.name);
    const auto code = static_cast<int32_t>(record->conversion);
    // Node 0 is the drive: its limits follow the drive's logic (old when it cannot be read).
    double logic = configuration().Node(node).logicVersion;
    if (node == 0 && library().online.ReadVariableOnline("LogicVer", logic) != 1) logic = 0;
    const bool percentLimits = logic >= 3;
    const std::string name = record->name;
    if ((name == "ILmtPlus" || name == "ILmtMinus") && !percentLimits) {
      return {true, double(tamrix::ValueStrings(library().facts).ValueOfFileText(
                        name, std::to_string(std::atoi(text)), node))};
    }
    if (code == 0 || code == 1 || code == 3) {
      return {true, double(tamrix::ValueStrings(library().facts).ValueOfFileText(name, text, node))};
    }
    return {false, std::atof(text)};
  }
  // The first `count` entries of the table as the node holds them now (all by default). The
  // command gain and offset become the node's only with the end step that follows the table.
  void ExpectTableLoaded(const tamrix::DefaultTable& table, int node, size_t count = 1000) {
    const int column = tamrix::DefaultColumnOf(configuration().Node(node).model);
    ASSERT_GE(column, 0);
    const bool ended = count >= table.entries.size();
    for (const auto& entry : table.entries.first(std::min(count, table.entries.size()))) {
      SCOPED_TRACE(entry.name);
      const auto code = static_cast<int32_t>(catalogue().find(entry.name)->conversion);
      if (!ended && (code == 601 || code == 602)) continue;
      const DefaultCheck expected = Expected(entry, column, node);
      double value = 0;
      ASSERT_EQ(library().offline.GetOfflineValue(entry.name, node, value), 1);
      if (expected.choice) {
        EXPECT_EQ(value, expected.value);
      } else {
        // The raw formats hold the value to a few per cent (4-bit mantissas) or better.
        EXPECT_NEAR(value, expected.value, std::abs(expected.value) * 0.04 + 0.06);
      }
    }
  }
};

// What loading a table must end with, worked out on a twin node configured alike, as the
// parameter-file routine takes each entry's text in turn (torque units), the user tables then
// finished by the end step that makes the PWM pair: the status, and how many entries were set.
struct TableOutcome {
  int32_t status;
  size_t entries;
};

TableOutcome LoadOnTwin(tamrix::TamrixLibrary& library, const tamrix::DefaultTable& table,
                        bool user, int twin) {
  const int32_t version = library.configuration().Node(twin).logicVersion;
  library.registers.SetILmtPlusLayout(version);
  library.registers.SetILmtMinusLayout(version);
  const int32_t model = library.configuration().Node(twin).model;
  const int column = tamrix::DefaultColumnOf(model);
  tamrix::ParameterFiles& files = library.files;
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const auto& entry = table.entries[i];
    const int32_t r =
        files.PutNodeText(entry.name, 0, model, entry.texts[static_cast<size_t>(column)], twin);
    if (r != 1) return {user ? 100000 + entry.number * 100 + r : 100000 + r, i};
  }
  if (!user) return {1, table.entries.size()};
  const int32_t end = files.PutNodeText("END", 0, model, "", twin);
  return {end == 1 ? 1 : 100000 + end, table.entries.size()};
}

TEST_F(ParameterSetDefaultsTest, DefaultsGoIntoTheCurrentNodeOnly) {
  struct {
    int32_t driveType;
    int32_t logic;
    int32_t model;
    const tamrix::DefaultTable& user;
    const tamrix::DefaultTable& mfg;
  } const cases[] = {
      {1, 3, 31, tamrix::UserSerialDefaults(), tamrix::MfgSerialDefaults()},
      {1, 2, 30, tamrix::UserSerialDefaults(), tamrix::MfgSerialDefaults()},
      {2, 4, 26, tamrix::UserNetworkDefaults4(), tamrix::MfgNetworkDefaults4()},
      {1, 4, 15, tamrix::UserSerialDefaults4(), tamrix::MfgSerialDefaults4()},
      {2, 3, 29, tamrix::UserNetworkDefaults(), tamrix::MfgNetworkDefaults()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.driveType << ", logic " << c.logic
                                    << ", model " << c.model);
    tamrix::ReloadLibrary();
    constexpr int kTwin = 5;
    for (const int n : {2, kTwin}) {
      tamrix::NodeConfiguration& node = configuration().Node(n);
      node.driveType = c.driveType;
      node.logicVersion = c.logic;
      node.model = c.model;
      SetCached("LogicVer", n, c.logic);
    }
    // The nodes' initial values differ here and there; the twin starts from node 2's.
    for (size_t i = 0; i < registers().size(); ++i) {
      tamrix::RegisterEntry& entry = *registers().FindRegister(registers().at(i).name);
      entry.nodeValue[kTwin] = entry.nodeValue[2];
    }
    ASSERT_EQ(SetNode_Tamrix(2), 1);
    const auto words = eeprom().Words();
    const auto node0 = CachedValues(Set(Selection::kTransferSet), 0);
    const auto same = [&] {
      for (const auto* record : Set(Selection::kTransferSet)) {
        EXPECT_EQ(Cached(record->name, 2), Cached(record->name, kTwin)) << record->name;
      }
    };

    const TableOutcome user = LoadOnTwin(library(), c.user, true, kTwin);
    EXPECT_EQ(SetDefaultUser_Tamrix(), user.status);
    same();
    ExpectTableLoaded(c.user, 2, user.entries);
    const TableOutcome mfg = LoadOnTwin(library(), c.mfg, false, kTwin);
    EXPECT_EQ(SetDefaultMfg_Tamrix(), mfg.status);
    same();
    ExpectTableLoaded(c.mfg, 2, mfg.entries);
    ExpectTableLoaded(c.user, 2, user.entries);  // the manufacturer defaults leave the user's alone
    (void)LoadOnTwin(library(), c.user, true, kTwin);
    (void)LoadOnTwin(library(), c.mfg, false, kTwin);
    EXPECT_EQ(SetParamsArray_Tamrix(), user.status != 1 ? user.status : mfg.status);
    same();

    EXPECT_EQ(eeprom().Words(), words) << "nothing written to the drive";
    EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 0), node0);
  }
}

// Loading the manufacturer defaults leaves the node's command gain and offset as they are, even
// when a file or the user defaults left other command values pending.
TEST_F(ParameterSetDefaultsTest, ManufacturerDefaultsKeepTheCommandScaling) {
  ASSERT_EQ(SetNode_Tamrix(2), 1);
  ASSERT_EQ(SetDefaultUser_Tamrix(), 1);  // leaves the table's command values pending
  for (const double gain : {0.0, 2.5}) {
    SCOPED_TRACE(gain);
    ASSERT_EQ(PutVariable_Tamrix("CmdGain", 1.7), 1);
    ASSERT_EQ(PutVariable_Tamrix("CmdOffset", 0.5), 1);
    library().pendingCommand.gain = gain;
    const int32_t plus = Cached("PWMPlus", 2);
    const int32_t minus = Cached("PWMMinus", 2);
    ASSERT_EQ(SetDefaultMfg_Tamrix(), 1);
    EXPECT_EQ(Cached("PWMPlus", 2), plus);
    EXPECT_EQ(Cached("PWMMinus", 2), minus);
  }
}

// Node 0 is the drive: its defaults go on into NV, with the drive's own current-sensor offsets,
// and the cells no variable uses are erased.
TEST_F(ParameterSetDefaultsTest, DefaultsOfNodeZeroGoToTheDrivesNV) {
  for (uint8_t cell = 130; cell < 240; ++cell) eeprom().SetWord(cell, sim::Eeprom::Cell(99, cell));
  const auto factory = eeprom().Words();
  drive().SetRegister(40, 0xFB);  // IUOffset -5
  drive().SetRegister(41, 0x07);  // IVOffset 7
  ASSERT_EQ(SetDefaultMfg_Tamrix(), 1);
  EXPECT_EQ(Nv("IUOffset"), Reading(1, -5));
  EXPECT_EQ(Nv("IVOffset"), Reading(1, 7));
  for (const auto* record : Set(Selection::kMfgTransferSet)) {
    EXPECT_EQ(Nv(record->name), Reading(1, Cached(record->name, 0))) << record->name;
  }
  ExpectTableLoaded(tamrix::MfgSerialDefaults4(), 0);
  const int first = registers().HighestEepromCell() + 1;
  EXPECT_EQ(first, 137);
  for (int cell = 130; cell < 240; ++cell) {
    const bool erased = cell >= first && cell <= 230;
    EXPECT_EQ(eeprom().Word(uint8_t(cell)), erased ? sim::Eeprom::kErased : factory[size_t(cell)])
        << "cell " << cell;
  }

  ASSERT_EQ(SetDefaultUser_Tamrix(), 1);
  ExpectTableLoaded(tamrix::UserSerialDefaults4(), 0);
  const VariableList user = library().sets.UserWriteSet();
  for (size_t i = 0; i < user.size(); ++i) {
    // AuxFBDivisor's four cells are GearIn's and GearOut's, which are written after it.
    if (SharesBits(user, i + 1, user.size(), user[i]->name, true)) continue;
    EXPECT_EQ(Nv(user[i]->name), Reading(1, Cached(user[i]->name, 0))) << user[i]->name;
  }
  EXPECT_EQ(Nv("IUOffset"), Reading(1, -5)) << "the user defaults do not touch it";
}

// Without the offsets from the drive the NV write would replace its calibration.
TEST_F(ParameterSetDefaultsTest, ManufacturerDefaultsNeedTheDrivesOffsets) {
  drive().SetRegister(40, 0xFB);
  const auto words = eeprom().Words();
  const int32_t deadBand = Cached("DeadBand", 0);
  std::string text;
  const Rehearsal rehearsal =
      Rehearse([&] { ASSERT_EQ(library().online.GetString("VerLW", text), 1); }, 0, nullptr);
  struct {
    uint32_t at;  // from the end of the version text's reading: IVOffset's two reads, IUOffset's
    sim::FaultKind kind;
    int32_t status;
  } const cases[] = {{1, sim::FaultKind::kSilence, 10000},
                     {2, sim::FaultKind::kWrongByte, 10010},
                     {3, sim::FaultKind::kSilence, 10000},
                     {4, sim::FaultKind::kWrongByte, 10010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    Align();
    drive().Inject({c.kind, Exchange(rehearsal.prelude + c.at), 1});
    EXPECT_EQ(SetDefaultMfg_Tamrix(), c.status);
    drive().ClearFaults();
    EXPECT_EQ(eeprom().Words(), words);
    EXPECT_EQ(Cached("DeadBand", 0), deadBand) << "no defaults loaded";
  }
  // On a node prepared offline the defaults do not need the drive at all.
  ASSERT_EQ(SetNode_Tamrix(2), 1);
  drive().Inject({sim::FaultKind::kSilence, drive().ExchangeCount() + 1});
  EXPECT_EQ(SetDefaultMfg_Tamrix(), 1);
  EXPECT_EQ(SetDefaultUser_Tamrix(), 1);
  EXPECT_EQ(SetParamsArray_Tamrix(), 1);
}

TEST_F(ParameterSetDefaultsTest, AModelWithoutDefaultsIsReported) {
  ASSERT_EQ(SetNode_Tamrix(2), 1);
  ASSERT_EQ(SetModel_Tamrix(99), 1);
  const auto before = CachedValues(Set(Selection::kTransferSet), 2);
  const int32_t firstEntry = tamrix::UserSerialDefaults().entries.front().number;
  EXPECT_EQ(SetDefaultUser_Tamrix(), 100000 + firstEntry * 100 + 9);
  EXPECT_EQ(SetDefaultMfg_Tamrix(), 100009);
  EXPECT_EQ(SetParamsArray_Tamrix(), 100000 + firstEntry * 100 + 9);
  EXPECT_EQ(CachedValues(Set(Selection::kTransferSet), 2), before);
  ASSERT_EQ(SetDriveType_Tamrix(2), 1);
  configuration().Node(2).driveType = 5;  // a variant the tables do not know
  EXPECT_EQ(SetDefaultUser_Tamrix(), 100005);
  EXPECT_EQ(SetParamsArray_Tamrix(), 100005);
}

// Loading both sets' defaults talks to the drive only to learn its link, logic and model (and the
// logic version byte of its memory window, which the dead band's width follows).
TEST_F(ParameterSetDefaultsTest, LoadingBothSetsOnlyAsksTheDrive) {
  const auto words = eeprom().Words();
  drive().ClearFrameLog();
  ASSERT_EQ(SetParamsArray_Tamrix(), 1);
  ExpectTableLoaded(tamrix::UserSerialDefaults4(), 0);
  ExpectTableLoaded(tamrix::MfgSerialDefaults4(), 0);
  EXPECT_EQ(eeprom().Words(), words);
  const std::set<int> asked = {30, 4, 43, 44};  // LogicVer, Model, the window
  const std::set<int> windowAddress = {42, 43};
  ASSERT_FALSE(Frames().empty());
  for (const auto& f : drive().FrameLog()) {
    if (f.IsWrite()) {
      EXPECT_TRUE(windowAddress.contains(f.Register())) << "write of register " << int(f.Register());
    } else {
      EXPECT_TRUE(asked.contains(f.Register())) << "read of register " << int(f.Register());
    }
  }
}

TEST_F(ParameterSetDefaultsTest, UnusedCellsAreErasedUpToTheSerialNumber) {
  for (int cell = 0; cell < 256; ++cell) eeprom().SetWord(uint8_t(cell), sim::Eeprom::Cell(9, 9));
  const auto before = eeprom().Words();
  tamrix::ParameterSets& sets = library().sets;
  ASSERT_EQ(sets.EraseUnusedNV(), 1);
  for (int cell = 0; cell < 256; ++cell) {
    const bool erased = cell >= 137 && cell <= 230;
    EXPECT_EQ(eeprom().Word(uint8_t(cell)), erased ? sim::Eeprom::kErased : before[size_t(cell)])
        << cell;
  }
  // The first erase that fails ends it: here the EEPROM stops getting ready from cell 140 on.
  for (int cell = 0; cell < 256; ++cell) eeprom().SetWord(uint8_t(cell), sim::Eeprom::Cell(9, 9));
  const Rehearsal rehearsal = Rehearse([] {}, 94, [](size_t i) {
    return NVEraseUnit(static_cast<uint32_t>(137 + i));
  });
  for (int cell = 0; cell < 256; ++cell) eeprom().SetWord(uint8_t(cell), sim::Eeprom::Cell(9, 9));
  Align();
  drive().Inject({sim::FaultKind::kEepromNeverReady, Exchange(rehearsal.steps[3].first),
                  sim::kForever});
  EXPECT_EQ(sets.EraseUnusedNV(), 6);
  drive().ClearFaults();
  for (int cell = 137; cell <= 230; ++cell) {
    EXPECT_EQ(eeprom().Word(uint8_t(cell)) == sim::Eeprom::kErased, cell <= 140) << cell;
  }
}

// ---- Without a link ---------------------------------------------------------------------------

TEST_F(ParameterSetDefaultsTest, WithoutALinkTheFirstReadFailsInTheExportsContext) {
  ASSERT_EQ(ClosePort(), 1);
  int32_t value = 0;
  const int32_t noLink = registers().ReadRegister("Model", value);
  ASSERT_NE(noLink, 1);
  struct {
    const char* what;
    std::function<int32_t()> run;
    int32_t context;
  } const cases[] = {
      {"RDFromDriveUser", RDFromDriveUser_Tamrix, 80000},
      {"RDFromDriveMfg", RDFromDriveMfg_Tamrix, 80000},
      {"WRToDriveUser", WRToDriveUser_Tamrix, 20000},
      {"WRToDriveMfg", WRToDriveMfg_Tamrix, 20000},
      {"RDFromNVUser", RDFromNVUser_Tamrix, 30000},
      {"RDFromNVMfg", RDFromNVMfg_Tamrix, 30000},
      {"WRToNVUser", WRToNVUser_Tamrix, 40000},
      {"WRToNVMfg", WRToNVMfg_Tamrix, 40000},
      // The defaults are chosen without the drive; writing them to it fails.
      {"SetDefaultUser", SetDefaultUser_Tamrix, 40000},
      {"SetDefaultMfg", SetDefaultMfg_Tamrix, 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(), c.context + noLink) << c.what;
  }
  // Node 0's defaults were chosen without the drive: old logic, the last model known.
  ExpectTableLoaded(tamrix::UserSerialDefaults(), 0);
}

// ---- Parameter files and the drive's NV --------------------------------------------------------

class ParameterSetFileTest : public ParameterSetTest {
 protected:
  void SetUp() override {
    ParameterSetTest::SetUp();
    dir_ = testing_support::MakeScratchDirectory("parameter-sets");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    ParameterSetTest::TearDown();
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string FirstToken(const std::string& line) {
    std::istringstream tokens(line);
    std::string token;
    tokens >> token;
    return token;
  }
  // Every line of the variable gets the value text `value`, as a user would edit the file.
  static size_t Edit(const std::string& path, const std::string& name, const std::string& value) {
    std::vector<std::string> lines = Lines(path);
    size_t edited = 0;
    for (std::string& line : lines) {
      if (FirstToken(line) != name) continue;
      line = name + " = " + value + "\r";
      ++edited;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
    return edited;
  }
  static size_t Count(const std::vector<std::string>& lines, const std::string& first) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
      return FirstToken(line) == first;
    }));
  }
  double Offline(const char* name, int node) {
    double value = std::nan("");
    EXPECT_EQ(library().offline.GetOfflineValue(name, node, value), 1) << name;
    return value;
  }

  std::filesystem::path dir_;
};

// Values a parameter file holds exactly, so that a set through a file comes back as it was: a
// choice of the variable's list, or a scaled value that its six decimals bring back to the same
// raw value (the PWM pair as the command gain and offset it is filed as). The drive runs in
// velocity units (operating mode 1) with the model it has.
bool FileHoldsExactly(tamrix::TamrixLibrary& library, const char* name, int32_t raw,
                      const std::map<std::string, int32_t>& chosen) {
  const std::string n = name;
  constexpr int32_t kUnits = 1;
  const int32_t model = library.configuration().onlineModel;
  if (n == "OpMode") return raw == 1;
  const auto text = [](double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    return std::strtod(buffer, nullptr);
  };
  if (n == "PWMMinus") return true;  // judged with its partner
  if (n == "PWMPlus") {
    const int32_t minus = chosen.at("PWMMinus");
    const int32_t source = chosen.at("CmdSrc");
    double gain = 0, offset = 0;
    int32_t plus = 0, back = 0;
    if (tamrix::CmdGainFromPWM(raw, minus, source, kUnits, model, gain) != 1 ||
        tamrix::CmdOffsetFromPWM(raw, minus, source, model, offset) != 1 ||
        tamrix::PWMPlusFromCmd(text(gain), text(offset), source, kUnits, model, plus) != 1 ||
        tamrix::PWMMinusFromCmd(text(gain), text(offset), source, kUnits, model, back) != 1) {
      return false;
    }
    return plus == raw && back == minus;
  }
  double logic = 0;
  if (library.online.ReadVariableOnline("LogicVer", logic) != 1) return false;
  auto code = static_cast<int32_t>(library.catalogue.find(name)->conversion);
  if (n == "ILmtPlus" || n == "ILmtMinus") code = logic < 3 ? 1 : (n == "ILmtPlus" ? 44 : 43);
  if (code == 0 || code == 1) {
    return tamrix::ValueStrings(library.facts).FileTextOfValue(name, raw, 0).has_value();
  }
  if (n == "FBDivisor") return raw != 0;
  double value = 0;
  int32_t back = 0;
  const auto conversion = static_cast<tamrix::Conversion>(code);
  if (library.scaling.RawToEng(conversion, kUnits, model, raw, 0, value) != 1 ||
      library.scaling.EngToRaw(conversion, kUnits, model, text(value), 0, back) != 1) {
    return false;
  }
  if (code == 43 && (back < 105 || back > 256)) return false;  // the offline copy's range
  return back == raw;
}

// The drive's NV into a user file, one value edited, the file back into the NV: after a power
// cycle the drive has the edited value and all others as before.
TEST_F(ParameterSetFileTest, UserSetGoesFromNVThroughAnEditedFileBackIntoNV) {
  for (const uint8_t logic : {4, 3, 2}) {
    SCOPED_TRACE(testing::Message() << "logic " << int(logic));
    tamrix::ReloadLibrary();
    SetLogic(logic);
    std::string text;
    if (logic >= 3) {
      ASSERT_EQ(library().online.GetString("VerLW", text), 1);
    }
    const auto exact = [&](const char* name, int32_t raw, const auto& chosen) {
      return FileHoldsExactly(library(), name, raw, chosen);
    };
    FillRegisters(Set(Selection::kTransferSet), 40 + logic, exact);
    if (HasFatalFailure()) return;
    ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
    ASSERT_EQ(WRToNVUser_Tamrix(), 1);
    ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
    // Node 0 forgets the set: the file takes it from the NV.
    ASSERT_EQ(SetNode_Tamrix(5), 1);
    ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
    ASSERT_EQ(SetNode_Tamrix(0), 1);
    const VariableList user = Having(library().sets.UserWriteSet(), logic);
    std::map<std::string, double> original;
    for (const auto* record : user) original[record->name] = Offline(record->name, 5);
    original["CmdGain"] = Offline("CmdGain", 5);
    original["CmdOffset"] = Offline("CmdOffset", 5);
    for (const auto* record : Set(Selection::kTransferSet)) SetCached(record->name, 0, 0);

    const std::string file = Path("user.txt");
    ASSERT_EQ(GetUserParamsNV_TamrixT(file.c_str()), 1);
    const auto lines = Lines(file);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("FileVersion " + std::to_string(logic), 0), 0u) << lines[1];
    EXPECT_EQ(Count(lines, "PWMMinus") + Count(lines, "PWMPlus"), 0u)
        << "the pair goes as the command gain and offset";
    EXPECT_GE(Count(lines, "CmdGain"), 1u);
    EXPECT_EQ(Count(lines, "KVP"), 2u) << "the transfer set, then the user file set";
    // FBDivisor: in the transfer set from logic 3 on, in the user file set with firmware that
    // has it.
    const bool firmwareHasDivisor = tamrix::IsSupportedByFirmware(
        "FBDivisor", logic > 2 ? catalogue().firmwareVersion : std::string(), logic);
    EXPECT_EQ(Count(lines, "FBDivisor"), (logic >= 3 ? 1u : 0u) + (firmwareHasDivisor ? 1u : 0u))
        << "only what the drive has";
    ASSERT_GE(Edit(file, "KVP", "0.100000"), 1u);

    ASSERT_EQ(SetUserParamsNV_TamrixT(file.c_str()), 1);
    EXPECT_EQ(configuration().CurrentNode(), 0);
    for (size_t i = 0; i < user.size(); ++i) {
      // AuxFBDivisor's cells are GearIn's and GearOut's, written after it.
      if (SharesBits(user, i + 1, user.size(), user[i]->name, true)) continue;
      EXPECT_EQ(Nv(user[i]->name), Reading(1, Cached(user[i]->name, 1)))
          << user[i]->name << ": node 1's value, as the file gave it";
    }

    drive().PowerUp();
    ASSERT_EQ(SetNode_Tamrix(6), 1);
    ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
    EXPECT_NEAR(Offline("KVP", 6), 0.1, 0.1 / 32);
    for (const auto& [name, value] : original) {
      if (name == "KVP") continue;
      EXPECT_NEAR(Offline(name.c_str(), 6), value, std::abs(value) * 1e-6 + 1e-9) << name;
    }
  }
}

TEST_F(ParameterSetFileTest, ManufacturerSetGoesFromNVThroughAnEditedFileBackIntoNV) {
  FillRegisters(Set(Selection::kTransferSet), 50, [&](const char* name, int32_t raw,
                                                       const auto& chosen) {
    return FileHoldsExactly(library(), name, raw, chosen);
  });
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
  for (int cell = 137; cell < 240; ++cell) eeprom().SetWord(uint8_t(cell), sim::Eeprom::Cell(9, 9));
  const auto words = eeprom().Words();
  const VariableList mfg = Set(Selection::kMfgFileSet);
  std::map<std::string, double> original;
  for (const auto* record : mfg) original[record->name] = Offline(record->name, 0);

  const std::string file = Path("factory.txt");
  ASSERT_EQ(GetMfgParamsNV_TamrixT(file.c_str()), 1);
  const auto lines = Lines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(FirstToken(lines[0]), "Drive--M7Q_Base_Unit--Mfg");
  EXPECT_EQ(Count(lines, "HstSet"), 2u) << "the transfer set, then the manufacturer set";
  ASSERT_EQ(Edit(file, "HstSet", "60.000000"), 2u);

  ASSERT_EQ(SetMfgParamsNV_TamrixT(file.c_str()), 1);
  drive().PowerUp();
  ASSERT_EQ(SetNode_Tamrix(4), 1);
  ASSERT_EQ(RDFromNVMfg_Tamrix(), 1);
  EXPECT_NEAR(Offline("HstSet", 4), 60.0, 0.8);
  for (const auto& [name, value] : original) {
    if (name == "HstSet") continue;
    EXPECT_NEAR(Offline(name.c_str(), 4), value, std::abs(value) * 1e-6 + 1e-9) << name;
  }
  for (int cell = 137; cell < 240; ++cell) {
    EXPECT_EQ(eeprom().Word(uint8_t(cell)),
              cell <= 230 ? sim::Eeprom::kErased : words[size_t(cell)])
        << "cell " << cell;
  }
}

TEST_F(ParameterSetFileTest, FileFailuresAreReportedInTheirContexts) {
  FillRegisters(Set(Selection::kTransferSet), 60, [&](const char* name, int32_t raw,
                                                       const auto& chosen) {
    return FileHoldsExactly(library(), name, raw, chosen);
  });
  ASSERT_EQ(RDFromDriveUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVUser_Tamrix(), 1);
  ASSERT_EQ(WRToNVMfg_Tamrix(), 1);
  const std::string user = Path("user.txt");
  const std::string factory = Path("factory.txt");
  ASSERT_EQ(GetUserParamsNV_TamrixT(user.c_str()), 1);
  ASSERT_EQ(GetMfgParamsNV_TamrixT(factory.c_str()), 1);
  const auto words = eeprom().Words();

  // A copy of the user file with one header line replaced.
  const auto variant = [&](const char* name, size_t line, const std::string& text) {
    auto lines = Lines(user);
    lines[line] = text + "\r";
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << "\n";
    return path;
  };
  struct {
    const char* what;
    std::function<int32_t()> run;
    int32_t status;
    int currentAfter;
  } const cases[] = {
      {"no such file", [&] { return SetUserParamsNV_TamrixT(Path("none.txt").c_str()); }, 50031, 1},
      {"a drive of another model",
       [&] {
         // The drive says M7Q-A (model 30 in bits 7-3 of register 4); the file is an M7Q-B's.
         const uint8_t saved = drive().Register(4);
         drive().SetRegister(4, static_cast<uint8_t>((30 << 3) | (saved & 0x07)));
         const int32_t r = SetUserParamsNV_TamrixT(user.c_str());
         drive().SetRegister(4, saved);
         return r;
       },
       80009, 1},
      {"version 5",
       [&] { return SetUserParamsNV_TamrixT(variant("v5.txt", 1, "FileVersion 5").c_str()); }, 33,
       1},
      {"a user file as manufacturer file",
       [&] { return SetMfgParamsNV_TamrixT(user.c_str()); }, 50032, 0},
      {"a manufacturer file as user file",
       [&] { return SetUserParamsNV_TamrixT(factory.c_str()); }, 50032, 1},
      {"a file that cannot be made",
       [&] { return GetUserParamsNV_TamrixT(Path("no/such/dir.txt").c_str()); }, 60031, 0},
      {"no file name", [] { return GetMfgParamsNV_TamrixT(nullptr); }, 8, 0},
      {"no file name", [] { return SetUserParamsNV_TamrixT(nullptr); }, 8, 0},
      {"no file name", [] { return SetMfgParamsNV_TamrixT(nullptr); }, 8, 0},
      {"no file name", [] { return GetUserParamsNV_TamrixT(nullptr); }, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    configuration().SetCurrentNode(0);
    EXPECT_EQ(c.run(), c.status);
    EXPECT_EQ(configuration().CurrentNode(), c.currentAfter);
    EXPECT_EQ(eeprom().Words(), words) << "nothing written";
  }

  // The file states the node's command source: one the drive's NV holds outside 0-2 stops it.
  configuration().SetCurrentNode(0);
  const uint16_t register1 = eeprom().Word(0);  // OpMode, CmdSrc (bits 5-4), CommMode, EMUFunc
  eeprom().SetWord(0, static_cast<uint16_t>(register1 | 0x30));
  EXPECT_EQ(GetUserParamsNV_TamrixT(Path("source.txt").c_str()), 80023);
  EXPECT_FALSE(std::filesystem::exists(Path("source.txt")));
  eeprom().SetWord(0, register1);

  // The NV the file is made from must be readable: a cell of another register stops it.
  eeprom().SetWord(static_cast<uint8_t>(registers().FindRegister("KVP")->eepromAddress),
                   sim::Eeprom::Cell(5, 0));
  EXPECT_EQ(GetUserParamsNV_TamrixT(Path("bad.txt").c_str()), 30007);
  EXPECT_FALSE(std::filesystem::exists(Path("bad.txt")));
}

}  // namespace
