// A set write into the drive's NV under its caller's hook: asked before each variable, stopped at
// that boundary on request, and no different while no hook is set. And a write stopped at any
// boundary leaves each variable of the drive, after a power cycle, with its old or its new value.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/standard_drive.h"
#include "support/simulated_drive.h"
#include "tamrix/access/parameter_sets.h"

namespace {

using tamrix::Selection;
using tamrix::VariableList;
using testing_support::SimulatedDriveTest;

constexpr int32_t kStopped = TAMRIX_STATUS(TAMRIX_CONTEXT_SEND_TO_EEPROM, 0, TAMRIX_ERR_STOPPED);

// What the hook was asked, and the index it says stop at (-1: never).
struct Asked {
  std::vector<std::string> names;  // the one about to be written, at each call
  std::vector<std::string> all;    // every name, as the last call gave them
  std::vector<int32_t> indices;
  int32_t count = -1;
  int32_t stopAt = -1;
};

int32_t Answer(const char* const* names, int32_t index, int32_t count, void* context) {
  auto& asked = *static_cast<Asked*>(context);
  asked.names.emplace_back(names[index]);
  asked.all.assign(names, names + count);
  asked.indices.push_back(index);
  asked.count = count;
  return index == asked.stopAt ? 1 : 0;
}

class NvWriteHookTest : public SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    OpenLink();
    // The drive as m7q-sim serves it: every setting's cell programmed, replayed at power-up.
    Restore(sim::CompleteFactoryEepromImage());
    drive().PowerUp();
    ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
  }
  void TearDown() override {
    SetNVWriteHook_Tamrix(nullptr, nullptr);
    SimulatedDriveTest::TearDown();
  }

  VariableList Writes(Selection selection) {
    tamrix::ParameterSets& sets = library().sets;
    const VariableList list =
        selection == Selection::kUserWriteSet ? sets.UserWriteSet() : catalogue().select(selection);
    return sets.NvWrites(list, 4);
  }
  int32_t Nv(const char* name) {
    int32_t value = 0;
    EXPECT_EQ(registers().ReadRegisterNV(name, value), 1) << name;
    return value;
  }
  int32_t Live(const char* name) {
    int32_t value = 0;
    EXPECT_EQ(registers().ReadRegister(name, value), 1) << name;
    return value;
  }
  int32_t Cached(const char* name) { return registers().FindRegister(name)->nodeValue[0]; }
  void Restore(const sim::Eeprom::Image& words) {
    for (size_t a = 0; a < words.size(); ++a) eeprom().SetWord(static_cast<uint8_t>(a), words[a]);
  }
  // Node 0's copy of the set, each value other than what the NV holds where the range allows.
  void ChangeNodeCopy(const VariableList& list) {
    for (const auto* record : list) {
      tamrix::RegisterEntry& entry = *registers().FindRegister(record->name);
      int32_t& value = entry.nodeValue[0];
      value = Nv(record->name);
      if (value < entry.maxB && entry.formatCode != tamrix::kFormatCurrentLimitMinus) ++value;
    }
  }
};

// Stopped before variable k: the export says so, the hook was asked about 0 .. k, the variables
// before k are in NV and the others keep what the NV held.
TEST_F(NvWriteHookTest, AStopAtBoundaryKWritesTheVariablesBeforeItOnly) {
  struct {
    const char* what;
    Selection set;
    int32_t(TAMRIX_CALL* run)();
  } const writes[] = {{"user", Selection::kUserWriteSet, WRToNVUser_Tamrix},
                      {"manufacturer", Selection::kMfgTransferSet, WRToNVMfg_Tamrix}};
  for (const auto& w : writes) {
    const VariableList list = Writes(w.set);
    ASSERT_GT(list.size(), 3u);
    const sim::Eeprom::Image before = eeprom().Words();
    std::map<std::string, int32_t> old;
    for (const auto* record : list) old[record->name] = Nv(record->name);
    ChangeNodeCopy(list);
    for (const size_t k : {size_t{0}, size_t{1}, list.size() / 2, list.size() - 1}) {
      SCOPED_TRACE(testing::Message() << w.what << ", stopped before " << k);
      Restore(before);
      Asked asked;
      asked.stopAt = static_cast<int32_t>(k);
      SetNVWriteHook_Tamrix(Answer, &asked);
      EXPECT_EQ(w.run(), kStopped);
      SetNVWriteHook_Tamrix(nullptr, nullptr);
      EXPECT_EQ(asked.count, static_cast<int32_t>(list.size()));
      ASSERT_EQ(asked.names.size(), k + 1);
      ASSERT_EQ(asked.all.size(), list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(asked.all[i], list[i]->name);
        if (i > k) continue;
        EXPECT_EQ(asked.names[i], list[i]->name);
        EXPECT_EQ(asked.indices[i], static_cast<int32_t>(i));
      }
      for (size_t i = 0; i < list.size(); ++i) {
        const char* name = list[i]->name;
        EXPECT_EQ(Nv(name), i < k ? Cached(name) : old.at(name)) << name;
      }
    }
  }
}

// The status has its own text, and the defaults stopped in their NV part erase nothing.
TEST_F(NvWriteHookTest, AStoppedWriteHasItsOwnStatusAndEndsTheExport) {
  char text[TAMRIX_MESSAGE_SIZE] = {};
  ErrorMessage_Tamrix(kStopped, text);
  EXPECT_STREQ(text, "Stopped between two variables at the caller's request when sending to EEPROM");

  constexpr uint8_t kUnusedCell = 200;
  eeprom().SetWord(kUnusedCell, 0x1234);
  Asked asked;
  asked.stopAt = 3;
  SetNVWriteHook_Tamrix(Answer, &asked);
  EXPECT_EQ(SetDefaultUser_Tamrix(), kStopped);
  EXPECT_EQ(eeprom().Words()[kUnusedCell], 0x1234) << "nothing erased after the stop";
}

// A hook that always goes on, and one set and removed again, leave the write as it is without
// any: the same exchanges, the same NV.
TEST_F(NvWriteHookTest, AHookThatGoesOnOrIsRemovedChangesNothing) {
  const VariableList list = Writes(Selection::kUserWriteSet);
  ChangeNodeCopy(list);
  const sim::Eeprom::Image before = eeprom().Words();
  const auto run = [&] {
    Restore(before);
    clock.AdvanceToUs((clock.NowUs() / 1000000 + 1) * 1000000);
    const uint32_t start = drive().ExchangeCount();
    EXPECT_EQ(WRToNVUser_Tamrix(), 1);
    return std::make_pair(drive().ExchangeCount() - start, eeprom().Words());
  };
  const auto plain = run();

  Asked asked;
  SetNVWriteHook_Tamrix(Answer, &asked);
  EXPECT_EQ(run(), plain);
  EXPECT_EQ(asked.names.size(), list.size());
  EXPECT_EQ(asked.count, static_cast<int32_t>(list.size()));

  SetNVWriteHook_Tamrix(nullptr, &asked);
  asked = Asked{};
  EXPECT_EQ(run(), plain);
  EXPECT_TRUE(asked.names.empty());
}

// What a set write into NV leaves out: only a variable whose every bit later ones of the same
// write set again. On the serial link that is AuxFBDivisor, whose four cells GearIn and GearOut
// write after it; the network's write set has neither of them, and bit fields that share a cell
// with others keep their own bits.
TEST_F(NvWriteHookTest, OnlyAVariableLaterOnesOverwriteWholeIsLeftOut) {
  struct {
    const char* what;
    Selection set;
    std::vector<std::string> leftOut;
  } const cases[] = {{"user, serial", Selection::kUserWriteSet, {"AuxFBDivisor"}},
                     {"user, network", Selection::kUserNetworkWriteSet, {}},
                     {"manufacturer", Selection::kMfgTransferSet, {}},
                     {"everything transferred", Selection::kTransferSet, {"AuxFBDivisor"}}};
  tamrix::ParameterSets& sets = library().sets;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const VariableList list = catalogue().select(c.set);
    std::vector<std::string> expected;
    for (const auto* record : list) {
      if (std::find(c.leftOut.begin(), c.leftOut.end(), record->name) == c.leftOut.end()) {
        expected.emplace_back(record->name);
      }
    }
    std::vector<std::string> writes;
    for (const auto* record : sets.NvWrites(list, 4)) writes.emplace_back(record->name);
    EXPECT_EQ(writes, expected);
  }
}

// The tool's road: a fresh library takes a file of the drive's user set, with a few values
// edited, into node 0 and writes it into NV; a stop at any boundary, then a power cycle. The
// file carries no AuxFBDivisor, whose four bytes are GearIn and GearOut: node 0 holds its initial
// value for it. Each variable of the set, in NV and in the registers the drive fills from NV at
// power-up, must hold its old value or its new one.
TEST_F(NvWriteHookTest, AStopAtAnyBoundaryLeavesEachVariableOldOrNew) {
  const std::string file = testing::TempDir() + "nv_write_hook_user.txt";
  ASSERT_EQ(GetUserParamsNV_TamrixT(file.c_str()), 1);
  tamrix::ReloadLibrary();
  ASSERT_EQ(SetNode_Tamrix(0), 1);
  ASSERT_EQ(RDFromFileUser_Tamrix(file.c_str()), 1);
  for (const auto& [name, value] :
       {std::pair{"KVP", 0.05}, {"KVI", 6.0}, {"GearIn", 4000.0}, {"ARF0", 300.0}}) {
    ASSERT_EQ(PutVariable_Tamrix(name, value), 1) << name;
  }
  VariableList checked = library().sets.UserWriteSet();
  const VariableList list = Writes(Selection::kUserWriteSet);
  const sim::Eeprom::Image before = eeprom().Words();
  std::map<std::string, int32_t> old;
  for (const auto* record : checked) old[record->name] = Nv(record->name);
  ASSERT_EQ(WRToNVUser_Tamrix(), 1);
  std::map<std::string, int32_t> wanted;
  for (const auto* record : checked) wanted[record->name] = Nv(record->name);
  ASSERT_NE(wanted.at("GearIn"), old.at("GearIn"));

  for (size_t k = 0; k <= list.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "stopped before " << k << " of " << list.size());
    Restore(before);
    Asked asked;
    asked.stopAt = static_cast<int32_t>(k);
    SetNVWriteHook_Tamrix(Answer, &asked);
    EXPECT_EQ(WRToNVUser_Tamrix(), k < list.size() ? kStopped : 1);
    SetNVWriteHook_Tamrix(nullptr, nullptr);
    drive().PowerUp();
    for (const auto* record : checked) {
      const std::string name = record->name;
      // The drive's NV holds the four bytes once: GearOut and GearIn as one number.
      if (name == "AuxFBDivisor") continue;
      const int32_t nv = Nv(record->name);
      EXPECT_TRUE(nv == old.at(name) || nv == wanted.at(name))
          << name << " in NV: " << nv << ", neither " << old.at(name) << " nor " << wanted.at(name);
      if (registers().FindRegister(record->name)->formatCode == tamrix::kFormatIndirectCoefficient) {
        continue;  // reached only through the indirect registers
      }
      const int32_t live = Live(record->name);
      EXPECT_TRUE(live == old.at(name) || live == wanted.at(name))
          << name << " after power-up: " << live;
    }
  }
}

}  // namespace
