// Bad arguments at every export of the link library, the parameter library, the component runtime
// and the automation server's entry points: null pointers where a pointer is taken, empty and
// over-long texts, numbers outside their ranges. A front end or a script hands such arguments on
// from its user; each must come back with the status the header promises (or, where it promises
// none, a plain refusal) without a crash, a write past a buffer or a hang, and without a byte sent
// to the drive, an NV cell, a register or an offline value changed.
//
// Output buffers are allocated at exactly the size the header asks for, so that the sanitizer
// build catches a text written past its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

#include "commtamrix.h"
#include "reliability/work_registers.h"
#include "support/sim_world.h"
#include "tamrix.h"
#include "tamrix/catalogue/variable_definition.h"
#include "tamrix/library.h"
#include "tamrixcom/automation_support.h"

namespace {

using testing_support::SimWorld;

// Longer than any name, text or buffer the headers state.
const std::string& LongText() {
  static const std::string text(100000, 'K');
  return text;
}
const std::u16string& LongWide() {
  static const std::u16string text(100000, u'K');
  return text;
}

constexpr int32_t kBadNodes[] = {-1, 7, INT_MIN, INT_MAX};
// A number as a case name shows it.
std::string Num(double v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What an export may do with the drive while it refuses.
enum class Traffic {
  kNone,              // nothing reaches the drive, the offline copies stay as they were
  kReads,             // it may read (a logic version, the model, a switch) but writes nothing
  kReadsIntoOffline,  // it reads into the node's offline copy before it fails, as its header says
};

// The answer the header states: a value, or any failure of the export's kind.
struct Expect {
  enum class Kind { kExactly, kNotOne, kFailed, kNotZero } kind;
  int64_t value = 0;
  bool Met(int64_t r) const {
    switch (kind) {
      case Kind::kExactly: return r == value;
      case Kind::kNotOne: return r != 1;
      case Kind::kFailed: return FAILED(static_cast<HRESULT>(r));
      case Kind::kNotZero: return r != ERROR_SUCCESS;
    }
    return false;
  }
};
Expect Is(int64_t value) { return {Expect::Kind::kExactly, value}; }
// A status export where the header names no status: anything but success.
Expect Refused() { return {Expect::Kind::kNotOne, 0}; }
// An HRESULT where the header names none: any failing one.
Expect Failed() { return {Expect::Kind::kFailed, 0}; }
// A registry call where the header names no error: anything but ERROR_SUCCESS.
Expect RegistryError() { return {Expect::Kind::kNotZero, 0}; }
constexpr int64_t kFalse = 0;

struct Case {
  std::string name;
  // Runs the export on a world with COM1 open and node 0 current; checks its outputs itself.
  std::function<int64_t(SimWorld&)> call;
  Expect expect;
  Traffic traffic = Traffic::kNone;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

template <typename Param>
std::string TestName(const testing::TestParamInfo<Param>& info) {
  std::string name;
  for (const char c : info.param.name) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name + "_" + std::to_string(info.index);
}

// ---- Outputs a refusal must leave alone ------------------------------------------------------

// A caller's buffer of exactly `size` bytes, filled with a mark.
class Buffer {
 public:
  explicit Buffer(size_t size) : bytes_(size, '#') {}
  char* data() { return bytes_.data(); }
  bool Untouched() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == '#'; });
  }
  // A text that ends inside the buffer.
  bool HoldsText() const { return std::find(bytes_.begin(), bytes_.end(), '\0') != bytes_.end(); }

 private:
  std::vector<char> bytes_;
};

// A value output marked with a number no export produces.
template <typename T>
struct Marked {
  T value;
  explicit Marked(T mark) : value(mark), mark_(mark) {}
  bool Untouched() const { return std::memcmp(&value, &mark_, sizeof(T)) == 0; }

 private:
  T mark_;
};

// A text export given a buffer of exactly `size` bytes: the text must end inside it.
template <typename Export>
std::function<int64_t(SimWorld&)> FillsText(size_t size, Export call) {
  return [size, call](SimWorld&) -> int64_t {
    Buffer text(size);
    int64_t r = 0;
    if constexpr (std::is_void_v<decltype(call(text.data()))>) {
      call(text.data());
    } else {
      r = call(text.data());
    }
    EXPECT_TRUE(text.HoldsText()) << "no terminator within " << size << " bytes";
    return r;
  };
}

// ---- The drive's side: what a refusal must not have changed ---------------------------------

struct DriveState {
  std::array<uint8_t, sim::Drive::kRegisters> registers{};
  sim::Eeprom::Image nv{};
  sim::MicrowireEeprom::Words qrv{};
  std::vector<int32_t> offline;
  uint32_t exchanges = 0;
};

DriveState Observe(SimWorld& world) {
  DriveState s;
  s.registers = world.Registers();
  s.nv = world.standard().eeprom().Words();
  s.qrv = world.standard().feedback().eeprom().AllWords();
  s.offline = world.OfflineCopy();
  s.exchanges = world.drive().ExchangeCount();
  return s;
}

class BadArgument : public ::testing::TestWithParam<Case> {};

TEST_P(BadArgument, IsRefusedAsItsHeaderSaysAndChangesNothing) {
  const Case& c = GetParam();
  sim::StandardDriveOptions options;
  options.completeFactoryImage = true;
  SimWorld world(options);
  ASSERT_TRUE(world.OpenSerial());
  world.clock().AdvanceToUs((world.clock().NowUs() / 1000000 + 1) * 1000000);
  const DriveState before = Observe(world);
  world.drive().ClearFrameLog();
  const uint64_t start = world.NowMs();
  const int64_t r = c.call(world);
  const DriveState after = Observe(world);
  EXPECT_TRUE(c.expect.Met(r)) << c.name << " gave " << r;
  // A read waits 401 ms at most; a refusal makes a few.
  EXPECT_LE(world.NowMs() - start, 10 * 401u) << "took too long";
  for (const sim::FrameRecord& frame : world.drive().FrameLog()) {
    EXPECT_FALSE(frame.IsWrite() && !reliability::IsWorkRegister(frame.Register()))
        << "wrote register " << int(frame.Register());
  }
  EXPECT_EQ(after.nv, before.nv) << "an NV cell changed";
  EXPECT_EQ(after.qrv, before.qrv) << "the QRV device changed";
  for (size_t a = 0; a < after.registers.size(); ++a) {
    if (reliability::IsWorkRegister(a)) continue;
    EXPECT_EQ(after.registers[a], before.registers[a]) << "register " << a << " changed";
  }
  if (c.traffic == Traffic::kNone) {
    EXPECT_EQ(after.exchanges, before.exchanges) << "frames were sent to the drive";
  }
  if (c.traffic != Traffic::kReadsIntoOffline) {
    EXPECT_EQ(after.offline, before.offline) << "an offline value changed";
  }
}

// ---- Link library ----------------------------------------------------------------------------

// Collects one family's cases.
class Table {
 public:
  void Add(std::string name, Expect e, std::function<int64_t(SimWorld&)> call,
           Traffic traffic = Traffic::kNone) {
    cases_.push_back({std::move(name), std::move(call), e, traffic});
  }
  std::vector<Case> Take() { return std::move(cases_); }

 private:
  std::vector<Case> cases_;
};

std::vector<Case> LinkCases() {
  Table t;
  for (const uint32_t port : {33u, 0xFFFFFFFFu, 0x80000000u}) {
    t.Add("InitComPort port " + std::to_string(port), Is(2), [port](SimWorld&) {
      const int32_t r = InitComPort(port, 19200);
      EXPECT_EQ(GetComport(), 0) << "the recorded port";
      return r;
    });
  }
  for (const int32_t baud : {0, -1, INT_MIN, INT_MAX, 9600}) {
    // An unaccepted rate closes the link like port 0: the next read finds no port.
    t.Add("InitComPort baud " + std::to_string(baud), Is(1), [baud](SimWorld&) {
      const int32_t r = InitComPort(1, baud);
      uint32_t value = 0, reserved = 0;
      EXPECT_NE(GetVarFromFPGA(4, &value, &reserved), 1) << "the link stayed open";
      return r;
    }, Traffic::kReads);
  }
  // (A rate the line cannot make is the line's to refuse; the simulated line takes any.)
  for (const int32_t baud : {0, -1, INT_MIN}) {
    t.Add("ChangeBaudRate " + std::to_string(baud), Is(2), [baud](SimWorld&) {
      return ChangeBaudRate(baud);
    });
  }
  t.Add("ChangeBaudRate no port", Is(2), [](SimWorld&) {
    InitComPort(0, 19200);
    return ChangeBaudRate(115200);
  });
  t.Add("FlushPort no port", Is(17), [](SimWorld&) {
    InitComPort(0, 19200);
    return FlushPort();
  });
  // However long the pause between polls, a reply is awaited 300 ms and no longer.
  for (const int32_t ms : {INT_MAX, INT_MIN, 0, -1}) {
    t.Add("ChangeGetSleepTime " + std::to_string(ms) + " then a silent drive", Is(0),
        [ms](SimWorld& w) {
          EXPECT_EQ(ChangeGetSleepTime(ms), ms);
          w.drive().Inject({sim::FaultKind::kSilence, w.drive().ExchangeCount() + 1, 1, 0});
          const uint64_t start = w.NowMs();
          uint32_t value = 0, reserved = 0;
          const int32_t r = GetVarFromFPGA(4, &value, &reserved);
          // A pause never outlasts the 300 ms reply wait: at worst one begins just before the
          // wait ends, after a read request (up to 101 ms), besides the frame's own two bytes.
          EXPECT_LE(w.NowMs() - start, 300u + 300u + 101u + 2u) << "the reply wait";
          ChangeGetSleepTime(1);
          return r;
        },
        Traffic::kReads);
  }
  t.Add("CommTamrixVersion null", Is(0), [](SimWorld&) { return CommTamrixVersion(nullptr); });
  t.Add("CommTamrixVersion 16 bytes", Is(0), FillsText(COMMTAMRIX_VERSION_SIZE, CommTamrixVersion));
  t.Add("CommTamrixCompileTime null", Is(0), [](SimWorld&) { return CommTamrixCompileTime(nullptr); });
  t.Add("CommTamrixCompileTime 21 bytes", Is(0),
        FillsText(COMMTAMRIX_COMPILE_TIME_SIZE, CommTamrixCompileTime));
  t.Add("GetVarFromFPGA null value", Is(8), [](SimWorld&) {
    uint32_t reserved = 7;
    return GetVarFromFPGA(4, nullptr, &reserved);
  });
  t.Add("GetVarFromFPGA null reserved", Is(8), [](SimWorld&) {
    Marked<uint32_t> value(0xDEAD);
    const int32_t r = GetVarFromFPGA(4, &value.value, nullptr);
    EXPECT_TRUE(value.Untouched());
    return r;
  });
  for (const uint32_t address : {128u, 255u, 0xFFFFFFFFu}) {
    t.Add("PutVarToFPGA address " + std::to_string(address), Is(4),
        [address](SimWorld&) { return PutVarToFPGA(address, 0); });
  }
  for (const uint32_t value : {256u, 0xFFFFFFFFu}) {
    t.Add("PutVarToFPGA value " + std::to_string(value), Is(5),
        [value](SimWorld&) { return PutVarToFPGA(16, value); });
  }
  for (const uint32_t cell : {256u, 0xFFFFFFFFu}) {
    t.Add("GetVarFromEEPROM cell " + std::to_string(cell), Is(4), [cell](SimWorld&) {
      Marked<uint32_t> fpga(0xDEAD), data(0xDEAD);
      const int32_t r = GetVarFromEEPROM(cell, &fpga.value, &data.value);
      EXPECT_TRUE(fpga.Untouched() && data.Untouched());
      return r;
    });
    t.Add("PutVarToEEPROM cell " + std::to_string(cell), Is(4),
        [cell](SimWorld&) { return PutVarToEEPROM(cell, 16, 0); });
    t.Add("NVEraseUnit cell " + std::to_string(cell), Is(4),
        [cell](SimWorld&) { return NVEraseUnit(cell); });
  }
  t.Add("GetVarFromEEPROM null register", Is(8), [](SimWorld&) {
    uint32_t data = 0;
    return GetVarFromEEPROM(16, nullptr, &data);
  });
  t.Add("GetVarFromEEPROM null data", Is(8), [](SimWorld&) {
    uint32_t fpga = 0;
    return GetVarFromEEPROM(16, &fpga, nullptr);
  });
  for (const uint32_t fpga : {128u, 0xFFFFFFFFu}) {
    t.Add("PutVarToEEPROM register " + std::to_string(fpga), Is(4),
        [fpga](SimWorld&) { return PutVarToEEPROM(16, fpga, 0); });
  }
  for (const uint32_t data : {256u, 0xFFFFFFFFu}) {
    t.Add("PutVarToEEPROM data " + std::to_string(data), Is(5),
        [data](SimWorld&) { return PutVarToEEPROM(16, 16, data); });
  }
  t.Add("SendISPByte null reply", Is(5), [](SimWorld&) { return SendISPByte(0x55, nullptr); });
  t.Add("GetISPStatus null status", Is(8), [](SimWorld&) { return GetISPStatus(nullptr, 10); });
  // The simulated world offers no network library.
  t.Add("InitRinglink null address over IP", Is(29), [](SimWorld&) {
    int32_t version = 3;
    return InitRinglink(1, 0, 1, nullptr, 5000, &version, nullptr, nullptr);
  });
  t.Add("InitRinglink long address, bad numbers", Is(29), [](SimWorld&) {
    return InitRinglink(INT_MIN, INT_MAX, 1, LongText().c_str(), -1, nullptr, nullptr, nullptr);
  });
  t.Add("KillRinglink without a network node", Is(1), [](SimWorld&) { return KillRinglink(); });
  t.Add("GetMaxNumRinglinkAxes null", Is(8), [](SimWorld&) { return GetMaxNumRinglinkAxes(nullptr); });
  t.Add("CommXQLVersion null", Is(0), [](SimWorld&) { return CommXQLVersion(nullptr); });
  t.Add("CommXQLVersion 8 bytes", Is(0), FillsText(8, CommXQLVersion));
  return t.Take();
}

// The same register commands with the drive as a network node: the arguments are checked before
// the network transport is asked (opening the node reads its logic version).
std::vector<Case> NetworkLinkCases() {
  Table t;
  struct Command {
    std::string name;
    int32_t status;
    std::function<int32_t()> call;
  };
  const Command commands[] = {
      {"PutVarToFPGA address 128", 4, [] { return PutVarToFPGA(128, 0); }},
      {"PutVarToFPGA value 256", 5, [] { return PutVarToFPGA(16, 256); }},
      {"GetVarFromFPGA null value", 8, [] { return GetVarFromFPGA(16, nullptr, nullptr); }},
      {"GetVarFromEEPROM cell 256", 4, [] {
         uint32_t fpga = 0, data = 0;
         return GetVarFromEEPROM(256, &fpga, &data);
       }},
      {"GetVarFromEEPROM null data", 8, [] {
         uint32_t fpga = 0;
         return GetVarFromEEPROM(16, &fpga, nullptr);
       }},
      {"PutVarToEEPROM cell 256", 4, [] { return PutVarToEEPROM(256, 16, 0); }},
      {"PutVarToEEPROM register 128", 4, [] { return PutVarToEEPROM(16, 128, 0); }},
      {"PutVarToEEPROM data 256", 5, [] { return PutVarToEEPROM(16, 16, 256); }},
      {"NVEraseUnit cell 0xFFFFFFFF", 4, [] { return NVEraseUnit(0xFFFFFFFFu); }},
      {"SendISPByte null reply", 5, [] { return SendISPByte(0, nullptr); }},
      {"GetISPStatus null status", 8, [] { return GetISPStatus(nullptr, 0); }},
      {"WriteUnitFPGA_Tamrix address -1", 4, [] { return WriteUnitFPGA_Tamrix(-1, 0); }},
      {"WriteUnitEEPROM_Tamrix data -1", 5, [] { return WriteUnitEEPROM_Tamrix(16, 16, -1); }},
      {"ReadUnitEEPROM_Tamrix cell INT_MIN", 4, [] {
         int32_t fpga = 0, data = 0;
         return ReadUnitEEPROM_Tamrix(INT_MIN, &fpga, &data);
       }},
  };
  for (const Command& command : commands) {
    t.Add("network: " + command.name, Is(command.status), [call = command.call](SimWorld& w) {
      EXPECT_TRUE(w.OpenNetwork());
      const uint32_t opened = w.drive().ExchangeCount();
      const int32_t r = call();
      EXPECT_EQ(w.drive().ExchangeCount(), opened) << "the node was asked";
      return r;
    }, Traffic::kReads);
  }
  return t.Take();
}

INSTANTIATE_TEST_SUITE_P(Link, BadArgument, testing::ValuesIn(LinkCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(NetworkLink, BadArgument, testing::ValuesIn(NetworkLinkCases()),
                         TestName<Case>);

// ---- Parameter library -------------------------------------------------------------------------

// The names a caller may get wrong: none, nothing, and far too much.
struct BadName {
  const char* what;
  const char* text;
};
std::vector<BadName> BadNames() {
  return {{"null name", nullptr}, {"empty name", ""}, {"long name", LongText().c_str()}};
}

std::vector<Case> CatalogueCases() {
  Table t;
  const auto pastTheLast = static_cast<int32_t>(tamrix::kVariableCount) + 1;
  for (const int32_t idx : {0, pastTheLast, -1, INT_MIN, INT_MAX}) {
    t.Add("GetVarName_Tamrix " + std::to_string(idx), Is(kFalse), [idx](SimWorld&) {
      Buffer name(TAMRIX_NAME_SIZE);
      const bool r = GetVarName_Tamrix(idx, name.data());
      EXPECT_TRUE(name.Untouched());
      return r;
    });
  }
  // Every name fits the 24 bytes the header asks for.
  t.Add("GetVarName_Tamrix every index", Is(1), [](SimWorld&) {
    for (int32_t idx = 1; idx <= GetVarNum_Tamrix(); ++idx) {
      Buffer name(TAMRIX_NAME_SIZE);
      EXPECT_TRUE(GetVarName_Tamrix(idx, name.data())) << idx;
      EXPECT_TRUE(name.HoldsText()) << idx;
    }
    return 1;
  });
  t.Add("GetVarName_Tamrix null", Is(kFalse), [](SimWorld&) { return GetVarName_Tamrix(1, nullptr); });
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("GetStdVarName_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Buffer name(TAMRIX_NAME_SIZE);
      const bool r = GetStdVarName_Tamrix(bad.text, name.data());
      EXPECT_TRUE(name.Untouched());
      return r;
    });
  }
  t.Add("GetStdVarName_Tamrix trailing blank", Is(kFalse), [](SimWorld&) {
    Buffer name(TAMRIX_NAME_SIZE);
    return GetStdVarName_Tamrix("KVP ", name.data());
  });
  t.Add("GetStdVarName_Tamrix null output", Is(kFalse),
        [](SimWorld&) { return GetStdVarName_Tamrix("kvp", nullptr); });
  using FlagQuery = bool (*)(const char*, bool*);
  const std::pair<const char*, FlagQuery> flags[] = {
      {"ReadOnly_Tamrix", ReadOnly_Tamrix},   {"ForUser_Tamrix", ForUser_Tamrix},
      {"UserNVPara_Tamrix", UserNVPara_Tamrix}, {"MfgNVPara_Tamrix", MfgNVPara_Tamrix},
      {"StatVar_Tamrix", StatVar_Tamrix},     {"QRVSelect_Tamrix", QRVSelect_Tamrix},
      {"EnabledUnchange_Tamrix", EnabledUnchange_Tamrix}};
  for (const auto& [name, query] : flags) {
    // The NV-set queries read the drive's logic version at each call.
    for (const BadName& bad : BadNames()) {
      t.Add(std::string(name) + " " + bad.what, Is(kFalse), [query, bad](SimWorld&) {
        Marked<uint8_t> flag(0x5A);
        const bool r = query(bad.text, reinterpret_cast<bool*>(&flag.value));
        EXPECT_TRUE(flag.Untouched() || flag.value == 0) << "not a flag: " << int(flag.value);
        return r;
      }, Traffic::kReads);
    }
    // "Known" all the same for the two that write false first; nothing goes through the null.
    const bool known = query == ForUser_Tamrix || query == UserNVPara_Tamrix;
    t.Add(std::string(name) + " null output", Is(known ? 1 : kFalse),
          [query](SimWorld&) { return query("KVP", nullptr); }, Traffic::kReads);
  }
  // The same answers for a logic version the caller gives: never a word on the line.
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("NVParaForLogic_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Marked<uint8_t> user(0x5A), mfg(0x5A);
      const bool r = NVParaForLogic_Tamrix(bad.text, 4, reinterpret_cast<bool*>(&user.value),
                                           reinterpret_cast<bool*>(&mfg.value));
      EXPECT_TRUE(user.Untouched());
      EXPECT_TRUE(mfg.Untouched());
      return r;
    });
  }
  for (const int32_t version : {INT_MIN, -1, INT_MAX}) {
    t.Add("NVParaForLogic_Tamrix version " + std::to_string(version), Is(1), [version](SimWorld&) {
      return NVParaForLogic_Tamrix("KVP", version, nullptr, nullptr);
    });
  }
  return t.Take();
}

std::vector<Case> ConfigurationCases() {
  Table t;
  using Getter = int32_t (*)(int32_t*);
  const std::pair<const char*, Getter> getters[] = {
      {"GetModel_Tamrix", GetModel_Tamrix},         {"GetModelOnline_Tamrix", GetModelOnline_Tamrix},
      {"GetMode_Tamrix", GetMode_Tamrix},           {"GetModeOnline_Tamrix", GetModeOnline_Tamrix},
      {"GetModeOnline_GUI_Tamrix", GetModeOnline_GUI_Tamrix},
      {"GetSetupS21_Tamrix", GetSetupS21_Tamrix},   {"GetDriveType_Tamrix", GetDriveType_Tamrix},
      {"GetMaxNumRinglinkAxes_Tamrix", GetMaxNumRinglinkAxes_Tamrix}};
  for (const auto& [name, get] : getters) {
    t.Add(std::string(name) + " null", Is(8), [get](SimWorld&) { return get(nullptr); });
  }
  using Setter = int32_t (*)(int32_t);
  struct Range {
    const char* name;
    Setter set;
    std::vector<int32_t> bad;
  };
  const Range ranges[] = {
      {"SetOpMode_Tamrix", SetOpMode_Tamrix, {-1, 4, INT_MIN, INT_MAX}},
      {"SetOpModeOnline_Tamrix", SetOpModeOnline_Tamrix, {-1, 4, INT_MIN, INT_MAX}},
      {"SetSetupS21_Tamrix", SetSetupS21_Tamrix, {-1, 2, INT_MIN, INT_MAX}},
      {"SetDriveType_Tamrix", SetDriveType_Tamrix, {0, 3, -1, INT_MIN, INT_MAX}},
      {"SetNode_Tamrix", SetNode_Tamrix, {std::begin(kBadNodes), std::end(kBadNodes)}},
      {"SetupOfflineNode_Tamrix", SetupOfflineNode_Tamrix,
       {std::begin(kBadNodes), std::end(kBadNodes)}}};
  for (const Range& range : ranges) {
    for (const int32_t v : range.bad) {
      const Setter set = range.set;
      t.Add(std::string(range.name) + " " + std::to_string(v), Is(23), [set, v](SimWorld&) {
        int32_t modeBefore = -1, modeAfter = -2;
        GetMode_Tamrix(&modeBefore);
        const int32_t r = set(v);
        GetMode_Tamrix(&modeAfter);
        EXPECT_EQ(modeAfter, modeBefore) << "the node's command units";
        return r;
      }, Traffic::kReads);
    }
  }
  // Any model number is stored; one without scaling data then refuses the conversions (9).
  for (const int32_t model : {0, -1, INT_MIN, INT_MAX}) {
    t.Add("SetModel_Tamrix " + std::to_string(model), Is(1), [model](SimWorld&) {
      EXPECT_EQ(SetupOfflineNode_Tamrix(1), 1);
      EXPECT_EQ(SetNode_Tamrix(1), 1);
      const int32_t r = SetModel_Tamrix(model);
      double v = -1;
      EXPECT_EQ(GetVariable_Tamrix("ILmtPlus", &v), 9);
      EXPECT_EQ(PutVariable_Tamrix("ILmtPlus", 1.0), 9);
      int32_t stored = 0;
      EXPECT_EQ(GetModel_Tamrix(&stored), 1);
      EXPECT_EQ(stored, model);
      EXPECT_EQ(SetNode_Tamrix(0), 1);
      return r;
    }, Traffic::kReadsIntoOffline);
  }
  // The pause between reply polls is returned as given, whatever it is.
  for (const int32_t tm : {INT_MIN, -1, 0, INT_MAX}) {
    t.Add("ChangeGetSleepTime_Tamrix " + std::to_string(tm), Is(tm), [tm](SimWorld&) {
      const int32_t r = ChangeGetSleepTime_Tamrix(tm);
      ChangeGetSleepTime_Tamrix(1);
      return r;
    });
  }
  for (const int32_t port : {33, -1, INT_MIN, INT_MAX}) {
    t.Add("UsePort port " + std::to_string(port), Is(2),
          [port](SimWorld&) { return UsePort(port, 19200, 1, 0, 0, nullptr); });
  }
  // A rate other than 19200 or 115200 closes the link like port 0, with 1, as the link does: the
  // next read finds no port.
  for (const int32_t baud : {0, -1, 9600, INT_MIN, INT_MAX}) {
    t.Add("UsePort baud " + std::to_string(baud), Is(1), [baud](SimWorld&) {
      const int32_t r = UsePort(1, baud, 1, 0, 0, nullptr);
      int32_t value = 0;
      EXPECT_NE(ReadUnitFPGA_Tamrix(4, &value), 1) << "the link stayed open";
      return r;
    });
  }
  // Port 0 closes the link and says so with 1, as the link does.
  t.Add("UsePort port 0", Is(1), [](SimWorld&) {
    const int32_t r = UsePort(0, 19200, 1, 0, 0, nullptr);
    EXPECT_EQ(GetComport(), 0);
    return r;
  });
  for (const int32_t type : {0, 3, -1, INT_MIN, INT_MAX}) {
    t.Add("UsePort type " + std::to_string(type), Is(3),
          [type](SimWorld&) { return UsePort(1, 19200, type, 0, 0, nullptr); });
    t.Add("UsePort2 type " + std::to_string(type), Is(3),
          [type](SimWorld&) { return UsePort2(1, 19200, type, 0, 0, true, nullptr, 0); });
  }
  // No network library in this world: 29 whatever the node, controller and server.
  for (const int32_t node : kBadNodes) {
    t.Add("UsePort network node " + std::to_string(node), Is(29),
          [node](SimWorld&) { return UsePort(0, 0, 2, node, node, nullptr); });
  }
  t.Add("UsePort2 null server address", Is(29),
        [](SimWorld&) { return UsePort2(0, 0, 2, 1, 0, true, nullptr, -1); });
  t.Add("UsePort3 long server address", Is(29), [](SimWorld&) {
    int32_t version = INT_MIN;
    return UsePort3(0, 0, 2, INT_MAX, INT_MIN, true, LongText().c_str(), INT_MAX, &version,
                    nullptr, nullptr);
  });
  t.Add("XQLVersion_Tamrix null", Is(0), [](SimWorld&) { XQLVersion_Tamrix(nullptr); return 0; });
  t.Add("DLLVersion_Tamrix null", Is(0), [](SimWorld&) { DLLVersion_Tamrix(nullptr); return 0; });
  t.Add("DLLCompileTime_Tamrix null", Is(0),
        [](SimWorld&) { DLLCompileTime_Tamrix(nullptr); return 0; });
  t.Add("XQLVersion_Tamrix 60 bytes", Is(0),
        FillsText(TAMRIX_VERSION_TEXT_SIZE, XQLVersion_Tamrix));
  t.Add("DLLVersion_Tamrix 60 bytes", Is(0),
        FillsText(TAMRIX_VERSION_TEXT_SIZE, DLLVersion_Tamrix));
  t.Add("DLLCompileTime_Tamrix 60 bytes", Is(0),
        FillsText(TAMRIX_VERSION_TEXT_SIZE, DLLCompileTime_Tamrix));
  return t.Take();
}

// A variable's value by name, read and written (offline or online): bad names and a null value.
using ValueGetter = int32_t (*)(const char*, double*);
using ValuePutter = int32_t (*)(const char*, double);
void AddValueCases(Table& t, const std::string& getName, ValueGetter get,
                   const std::string& putName, ValuePutter put) {
  for (const BadName& bad : BadNames()) {
    t.Add(getName + " " + bad.what, Is(8), [get, bad](SimWorld&) {
      Marked<double> value(-12345.0);
      const int32_t r = get(bad.text, &value.value);
      EXPECT_TRUE(value.Untouched());
      return r;
    });
    t.Add(putName + " " + bad.what, Is(8), [put, bad](SimWorld&) { return put(bad.text, 1.0); });
  }
  t.Add(getName + " null value", Is(8), [get](SimWorld&) { return get("KVP", nullptr); });
}

std::vector<Case> OfflineCases() {
  Table t;
  AddValueCases(t, "GetVariable_Tamrix", GetVariable_Tamrix, "PutVariable_Tamrix",
                PutVariable_Tamrix);
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("GetProp_Tamrix ") + bad.what, Is(8), [bad](SimWorld&) {
      int32_t type = 0;
      double lo = 0, hi = 0, def = 0;
      Buffer unit(TAMRIX_UNIT_SIZE);
      const int32_t r = GetProp_Tamrix(bad.text, &type, &lo, &hi, &def, unit.data());
      EXPECT_TRUE(unit.Untouched());
      return r;
    }, Traffic::kReads);
  }
  for (const double v : {kNaN, kInf, -kInf, 1e300, -1e300}) {
    // Node 0 takes its model and command units from the drive.
    t.Add("PutVariable_Tamrix KVP " + Num(v), Is(23),
          [v](SimWorld&) { return PutVariable_Tamrix("KVP", v); }, Traffic::kReads);
  }
  for (const double v : {-1.0, 7.0, kNaN, 1e300}) {
    t.Add("PutVariable_Tamrix AuxFBType " + Num(v), Is(22),
          [v](SimWorld&) { return PutVariable_Tamrix("AuxFBType", v); });
  }
  // Every variable's unit text fits 16 bytes, on the drive's node and on an offline node of
  // every model in both command units.
  t.Add("GetProp_Tamrix every unit text", Is(1), [](SimWorld&) {
    const auto everyUnit = [](const std::string& where) {
      for (int32_t idx = 1; idx <= GetVarNum_Tamrix(); ++idx) {
        char name[TAMRIX_NAME_SIZE] = "";
        GetVarName_Tamrix(idx, name);
        int32_t type = 0;
        double lo = 0, hi = 0, def = 0;
        Buffer unit(TAMRIX_UNIT_SIZE);
        GetProp_Tamrix(name, &type, &lo, &hi, &def, unit.data());
        EXPECT_TRUE(unit.Untouched() || unit.HoldsText()) << where << " " << name;
      }
    };
    everyUnit("node 0");
    EXPECT_EQ(SetupOfflineNode_Tamrix(1), 1);
    EXPECT_EQ(SetNode_Tamrix(1), 1);
    for (const int32_t model : {30, 31, 28, 15, 14, 29, 27, 26, 0}) {
      for (const int32_t units : {0, 1}) {
        SetModel_Tamrix(model);
        SetOpMode_Tamrix(units);
        everyUnit("model " + std::to_string(model) + " units " + std::to_string(units));
      }
    }
    EXPECT_EQ(SetNode_Tamrix(0), 1);
    return 1;
  }, Traffic::kReadsIntoOffline);
  for (int missing = 0; missing < 4; ++missing) {
    t.Add("GetProp_Tamrix null output " + std::to_string(missing), Is(8), [missing](SimWorld&) {
      int32_t type = 0;
      double lo = 0, hi = 0, def = 0;
      return GetProp_Tamrix("KVP", missing == 0 ? nullptr : &type, missing == 1 ? nullptr : &lo,
                            missing == 2 ? nullptr : &hi, missing == 3 ? nullptr : &def, nullptr);
    }, Traffic::kReads);
  }
  return t.Take();
}

std::vector<Case> OnlineCases() {
  Table t;
  AddValueCases(t, "GetVariableOnline_Tamrix", GetVariableOnline_Tamrix,
                "PutVariableOnline_Tamrix", PutVariableOnline_Tamrix);
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("GetParmMeanRMS_Tamrix ") + bad.what, Is(8), [bad](SimWorld&) {
      Marked<double> mean(-1.0), spread(-1.0);
      const int32_t r = GetParmMeanRMS_Tamrix(bad.text, 3, &mean.value, &spread.value, nullptr);
      EXPECT_TRUE(mean.Untouched() && spread.Untouched());
      return r;
    });
    t.Add(std::string("PutStringOnline_Tamrix ") + bad.what, bad.text == nullptr ? Is(8) : Is(1),
          [bad](SimWorld&) { return PutStringOnline_Tamrix(bad.text, "S1"); },
          Traffic::kReads);
  }
  t.Add("GetVariableOnline_Tamrix SerialNum", Is(8), [](SimWorld&) {
    double v = 0;
    return GetVariableOnline_Tamrix("SerialNum", &v);
  });
  for (const double v : {kNaN, kInf, -kInf, 1e300, -1e300}) {
    t.Add("PutVariableOnline_Tamrix KVP " + Num(v), Is(23),
          [v](SimWorld&) { return PutVariableOnline_Tamrix("KVP", v); }, Traffic::kReads);
    t.Add("PutVariableOnline_Tamrix MTRAddress " + Num(v), Is(23),
          [v](SimWorld&) { return PutVariableOnline_Tamrix("MTRAddress", v); },
          Traffic::kReads);
  }
  t.Add("GetStringOnline_Tamrix null name", Is(8), [](SimWorld&) {
    Buffer text(TAMRIX_STRING_SIZE);
    return GetStringOnline_Tamrix(nullptr, nullptr, text.data());
  });
  t.Add("GetStringOnline_Tamrix null text", Is(8),
        [](SimWorld&) { return GetStringOnline_Tamrix("SerialNum", nullptr, nullptr); });
  // Any other name gives an empty text.
  t.Add("GetStringOnline_Tamrix long name", Is(1), [](SimWorld&) {
    Buffer text(TAMRIX_STRING_SIZE);
    const int32_t r = GetStringOnline_Tamrix(LongText().c_str(), nullptr, text.data());
    EXPECT_EQ(text.data()[0], '\0');
    return r;
  }, Traffic::kReads);
  t.Add("GetStringOnline_Tamrix SerialNum 25 bytes", Is(1),
        FillsText(TAMRIX_STRING_SIZE, [](char* text) {
          return GetStringOnline_Tamrix("SerialNum", nullptr, text);
        }), Traffic::kReads);
  t.Add("PutStringOnline_Tamrix null text", Is(8),
        [](SimWorld&) { return PutStringOnline_Tamrix("SerialNum", nullptr); });
  for (const size_t length : {size_t{25}, LongText().size()}) {
    t.Add("PutStringOnline_Tamrix " + std::to_string(length) + " characters", Is(12),
          [length](SimWorld&) {
            return PutStringOnline_Tamrix("SerialNum", LongText().substr(0, length).c_str());
          }, Traffic::kReads);
  }
  // Always 1; a position outside the window reads as fault 0, and the window is not moved.
  const std::pair<int32_t, int32_t> positions[] = {
      {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-1, 0}, {0, -1}, {64, 0}, {INT_MAX, INT_MIN}};
  for (const auto& [entry, index] : positions) {
    t.Add("GetFaultHistory_Tamrix " + std::to_string(entry) + "," + std::to_string(index), Is(1),
          [entry, index](SimWorld&) {
            uint8_t fault = 0xA5;
            const int32_t r = GetFaultHistory_Tamrix(entry, index, &fault);
            EXPECT_EQ(fault, 0);
            return r;
          }, Traffic::kReads);
  }
  t.Add("GetFaultHistory_Tamrix null fault", Is(1),
        [](SimWorld&) { return GetFaultHistory_Tamrix(INT_MIN, INT_MAX, nullptr); },
        Traffic::kReads);
  for (const int32_t ct : {0, -1, INT_MIN}) {
    t.Add("GetParmMeanRMS_Tamrix count " + std::to_string(ct), Is(8), [ct](SimWorld&) {
      Marked<double> mean(-1.0), spread(-1.0);
      Buffer unit(TAMRIX_UNIT_SIZE);
      const int32_t r = GetParmMeanRMS_Tamrix("Velocity", ct, &mean.value, &spread.value,
                                              unit.data());
      EXPECT_TRUE(mean.Untouched() && spread.Untouched() && unit.Untouched());
      return r;
    });
    t.Add("GetParmMeanRMS_TamrixT count " + std::to_string(ct), Is(8), [ct](SimWorld&) {
      double mean = 0, spread = 0;
      return GetParmMeanRMS_TamrixT("Velocity", ct, &mean, &spread);
    });
  }
  t.Add("GetParmMeanRMS_Tamrix null mean", Is(8), [](SimWorld&) {
    double spread = 0;
    return GetParmMeanRMS_Tamrix("Velocity", 3, nullptr, &spread, nullptr);
  });
  t.Add("GetParmMeanRMS_TamrixT null spread", Is(8), [](SimWorld&) {
    double mean = 0;
    return GetParmMeanRMS_TamrixT("Velocity", 3, &mean, nullptr);
  });
  t.Add("ReadUnitFPGA_Tamrix null", Is(8), [](SimWorld&) { return ReadUnitFPGA_Tamrix(4, nullptr); });
  for (const int32_t addr : {128, -1, INT_MIN, INT_MAX}) {
    t.Add("WriteUnitFPGA_Tamrix address " + std::to_string(addr), Is(4),
          [addr](SimWorld&) { return WriteUnitFPGA_Tamrix(addr, 0); });
    t.Add("WriteUnitEEPROM_Tamrix register " + std::to_string(addr), Is(4),
          [addr](SimWorld&) { return WriteUnitEEPROM_Tamrix(16, addr, 0); });
  }
  for (const int32_t val : {256, -1, INT_MIN, INT_MAX}) {
    t.Add("WriteUnitFPGA_Tamrix value " + std::to_string(val), Is(5),
          [val](SimWorld&) { return WriteUnitFPGA_Tamrix(16, val); });
    t.Add("WriteUnitEEPROM_Tamrix data " + std::to_string(val), Is(5),
          [val](SimWorld&) { return WriteUnitEEPROM_Tamrix(16, 16, val); });
  }
  for (const int32_t cell : {256, -1, INT_MIN, INT_MAX}) {
    t.Add("ReadUnitEEPROM_Tamrix cell " + std::to_string(cell), Is(4), [cell](SimWorld&) {
      Marked<int32_t> fpga(-99), data(-99);
      const int32_t r = ReadUnitEEPROM_Tamrix(cell, &fpga.value, &data.value);
      EXPECT_TRUE(fpga.Untouched() && data.Untouched());
      return r;
    });
    t.Add("WriteUnitEEPROM_Tamrix cell " + std::to_string(cell), Is(4),
          [cell](SimWorld&) { return WriteUnitEEPROM_Tamrix(cell, 16, 0); });
  }
  t.Add("ReadUnitEEPROM_Tamrix null register", Is(8), [](SimWorld&) {
    int32_t data = 0;
    return ReadUnitEEPROM_Tamrix(16, nullptr, &data);
  });
  t.Add("ReadUnitEEPROM_Tamrix null data", Is(8), [](SimWorld&) {
    int32_t fpga = 0;
    return ReadUnitEEPROM_Tamrix(16, &fpga, nullptr);
  });
  return t.Take();
}

std::vector<Case> AvailabilityCases() {
  Table t;
  t.Add("CKLogicVersion_Tamrix null", Is(8), [](SimWorld&) { return CKLogicVersion_Tamrix(nullptr); });
  struct Query {
    const char* what;
    const char* name;
    const char* verLW;
    int32_t onlineVer;
  };
  const Query queries[] = {{"null name", nullptr, "3.2A", 3},
                           {"null version text", "KVP", nullptr, 3},
                           {"long name", LongText().c_str(), "3.2A", 3},
                           {"long version text", "KVP ", LongText().c_str(), INT_MAX},
                           {"empty version text", "KVP", "", 3},
                           {"short version text", "KVP", "3.2", 3}};
  for (const Query& q : queries) {
    t.Add(std::string("ParamSupportedByVersion_Tamrix ") + q.what, Is(0), [q](SimWorld&) {
      uint8_t supported = 0x5A;
      const int32_t r = ParamSupportedByVersion_Tamrix(q.name, q.verLW, q.onlineVer,
                                                       reinterpret_cast<bool*>(&supported));
      EXPECT_EQ(supported, 0) << "not supported";
      return r;
    });
  }
  t.Add("ParamSupportedByVersion_Tamrix null answer", Is(0), [](SimWorld&) {
    return ParamSupportedByVersion_Tamrix("KVP", "3.2A", 3, nullptr);
  });
  for (const int32_t node : kBadNodes) {
    t.Add("GetParamEnabled_Tamrix node " + std::to_string(node), Is(23), [node](SimWorld&) {
      Marked<int32_t> enabled(-99);
      const int32_t r = GetParamEnabled_Tamrix("KVP", node, &enabled.value);
      EXPECT_TRUE(enabled.Untouched());
      return r;
    });
  }
  t.Add("GetParamEnabled_Tamrix null name", Is(8), [](SimWorld&) {
    Marked<int32_t> enabled(-99);
    const int32_t r = GetParamEnabled_Tamrix(nullptr, 0, &enabled.value);
    EXPECT_TRUE(enabled.Untouched());
    return r;
  });
  t.Add("GetParamEnabled_Tamrix null output", Is(8),
        [](SimWorld&) { return GetParamEnabled_Tamrix("KVP", 0, nullptr); });
  // A name no rule covers is enabled.
  t.Add("GetParamEnabled_Tamrix long name", Is(1), [](SimWorld&) {
    int32_t enabled = -99;
    const int32_t r = GetParamEnabled_Tamrix(LongText().c_str(), 1, &enabled);
    EXPECT_EQ(enabled, 1);
    return r;
  });
  struct SettingsQuery {
    const char* what;
    const char* name;
    int32_t size;
  };
  // "Command" answers "CmdSrc", 7 bytes with its terminator.
  const SettingsQuery settingsQueries[] = {{"null name", nullptr, TAMRIX_ENABLING_SETTINGS_SIZE},
                                           {"long name", LongText().c_str(), 7},
                                           {"name in other letters", "command", 7},
                                           {"size too small", "Command", 6},
                                           {"size 0", "Command", 0},
                                           {"size INT_MIN", "Command", INT_MIN}};
  for (const SettingsQuery& q : settingsQueries) {
    t.Add(std::string("GetEnablingSettings_Tamrix ") + q.what, Is(8), [q](SimWorld&) {
      Buffer settings(std::max<int32_t>(q.size, 1));
      Marked<int32_t> count(-99);
      const int32_t r = GetEnablingSettings_Tamrix(q.name, settings.data(), q.size, &count.value);
      EXPECT_TRUE(settings.Untouched());
      EXPECT_TRUE(count.Untouched());
      return r;
    });
  }
  t.Add("GetEnablingSettings_Tamrix null output", Is(8), [](SimWorld&) {
    int32_t count = -99;
    return GetEnablingSettings_Tamrix("KVP", nullptr, TAMRIX_ENABLING_SETTINGS_SIZE, &count);
  });
  t.Add("GetParamStaticOrDynamic_Tamrix null name", Is(8), [](SimWorld&) {
    int32_t type = -99;
    return GetParamStaticOrDynamic_Tamrix(nullptr, &type);
  });
  t.Add("GetParamStaticOrDynamic_Tamrix null output", Is(8),
        [](SimWorld&) { return GetParamStaticOrDynamic_Tamrix("KVP", nullptr); });
  t.Add("GetParamStaticOrDynamic_Tamrix long name", Is(1), [](SimWorld&) {
    int32_t type = -99;
    const int32_t r = GetParamStaticOrDynamic_Tamrix(LongText().c_str(), &type);
    EXPECT_EQ(type, 0) << "an unknown name is static";
    return r;
  });
  return t.Take();
}

std::vector<Case> ValueStringCases() {
  Table t;
  // "opmode" is not enumerated: names are compared exactly.
  for (const BadName& bad : std::vector<BadName>{{"null name", nullptr},
                                                 {"long name", LongText().c_str()},
                                                 {"other case", "opmode"}}) {
    t.Add(std::string("GetValStr_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Buffer text(TAMRIX_VALUE_STRING_SIZE);
      const bool r = GetValStr_Tamrix(bad.text, 0, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add(std::string("GetIdxStr_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Buffer text(TAMRIX_VALUE_STRING_SIZE);
      const bool r = GetIdxStr_Tamrix(bad.text, 0, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add(std::string("GetValIdx_Tamrix ") + bad.what, Is(-1), [bad](SimWorld&) {
      int32_t idx = 99;
      const int32_t r = GetValIdx_Tamrix(bad.text, 0, &idx);
      EXPECT_EQ(idx, -1);
      return r;
    });
    t.Add(std::string("GetIdxVal_Tamrix ") + bad.what, Is(-1), [bad](SimWorld&) {
      int32_t val = 99;
      const int32_t r = GetIdxVal_Tamrix(bad.text, 0, &val);
      EXPECT_EQ(val, -1);
      return r;
    });
  }
  for (const int32_t n : {-1, 4, INT_MIN, INT_MAX}) {
    t.Add("GetValStr_Tamrix OpMode " + std::to_string(n), Is(kFalse), [n](SimWorld&) {
      Buffer text(TAMRIX_VALUE_STRING_SIZE);
      const bool r = GetValStr_Tamrix("OpMode", n, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add("GetIdxStr_Tamrix OpMode " + std::to_string(n), Is(kFalse), [n](SimWorld&) {
      Buffer text(TAMRIX_VALUE_STRING_SIZE);
      const bool r = GetIdxStr_Tamrix("OpMode", n, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add("GetValIdx_Tamrix OpMode " + std::to_string(n), Is(-2),
          [n](SimWorld&) { return GetValIdx_Tamrix("OpMode", n, nullptr); });
    t.Add("GetIdxVal_Tamrix OpMode " + std::to_string(n), Is(2),
          [n](SimWorld&) { return GetIdxVal_Tamrix("OpMode", n, nullptr); });
  }
  // Several fault bits at once: their texts joined, within the bytes the header states
  // (TAMRIX_COMBINED_FAULTS_SIZE).
  for (const int32_t bits : {-1, INT_MAX, INT_MIN}) {
    t.Add("GetValStr_Tamrix AuxFBMitFlt " + std::to_string(bits), Is(1),
          FillsText(TAMRIX_COMBINED_FAULTS_SIZE, [bits](char* text) {
            return GetValStr_Tamrix("AuxFBMitFlt", bits, text);
          }));
  }
  // Every choice of every variable fits its buffer, by value and by index.
  t.Add("GetValStr_Tamrix and GetIdxStr_Tamrix every choice", Is(1), [](SimWorld&) {
    std::vector<std::string> names = {"OpMode", "DM1Map", "DM2Map"};
    for (int32_t idx = 1; idx <= GetVarNum_Tamrix(); ++idx) {
      char name[TAMRIX_NAME_SIZE] = "";
      GetVarName_Tamrix(idx, name);
      names.push_back(name);
    }
    for (const std::string& name : names) {
      const size_t size =
          name == "AuxFBMitFlt" ? TAMRIX_COMBINED_FAULTS_SIZE : TAMRIX_VALUE_STRING_SIZE;
      for (int32_t n = -2; n <= 300; ++n) {
        Buffer byValue(size), byIndex(TAMRIX_VALUE_STRING_SIZE);
        if (GetValStr_Tamrix(name.c_str(), n, byValue.data())) {
          EXPECT_TRUE(byValue.HoldsText()) << name << " value " << n;
        }
        if (GetIdxStr_Tamrix(name.c_str(), n, byIndex.data())) {
          EXPECT_TRUE(byIndex.HoldsText()) << name << " index " << n;
        }
      }
    }
    return 1;
  }, Traffic::kReads);
  t.Add("GetValStr_Tamrix null text", Is(kFalse),
        [](SimWorld&) { return GetValStr_Tamrix("OpMode", 0, nullptr); });
  t.Add("GetIdxStr_Tamrix null text", Is(kFalse),
        [](SimWorld&) { return GetIdxStr_Tamrix("OpMode", 0, nullptr); });
  return t.Take();
}

// Paths that cannot be opened: none, nothing, far too long, a directory, one in no directory.
struct BadPath {
  const char* what;
  std::string path;
  bool null = false;
  const char* c_str() const { return null ? nullptr : path.c_str(); }
};
std::vector<BadPath> BadPaths() {
  return {{"null", "", true},
          {"empty", ""},
          {"long", "/tmp/" + LongText()},
          {"directory", std::filesystem::temp_directory_path().string()},
          {"missing directory", "/nonexistent-tamrix-dir/params.txt"}};
}

std::vector<Case> FileAndSetCases() {
  Table t;
  for (const BadPath& bad : BadPaths()) {
    const std::string what = std::string(" ") + bad.what;
    t.Add("WRToFileUser_Tamrix" + what, Is(60031),
          [bad](SimWorld&) { return WRToFileUser_Tamrix(bad.c_str()); });
    t.Add("WRToFileMfg_Tamrix" + what, Is(60031),
          [bad](SimWorld&) { return WRToFileMfg_Tamrix(bad.c_str()); });
    t.Add("RDFromFileUser_Tamrix" + what, Is(50031),
          [bad](SimWorld&) { return RDFromFileUser_Tamrix(bad.c_str()); });
    t.Add("RDFromFileMfg_Tamrix" + what, Is(50031),
          [bad](SimWorld&) { return RDFromFileMfg_Tamrix(bad.c_str()); });
    // These read the drive's NV into the node's offline copy before the file is written.
    t.Add("GetUserParamsNV_TamrixT" + what, bad.null ? Is(8) : Is(60031),
          [bad](SimWorld&) { return GetUserParamsNV_TamrixT(bad.c_str()); },
          bad.null ? Traffic::kNone : Traffic::kReadsIntoOffline);
    t.Add("GetMfgParamsNV_TamrixT" + what, bad.null ? Is(8) : Is(60031),
          [bad](SimWorld&) { return GetMfgParamsNV_TamrixT(bad.c_str()); },
          bad.null ? Traffic::kNone : Traffic::kReadsIntoOffline);
    t.Add("SetUserParamsNV_TamrixT" + what, bad.null ? Is(8) : Is(50031), [bad](SimWorld&) {
      const int32_t r = SetUserParamsNV_TamrixT(bad.c_str());
      SetNode_Tamrix(0);
      return r;
    }, Traffic::kReads);
    t.Add("SetMfgParamsNV_TamrixT" + what, bad.null ? Is(8) : Is(50031),
          [bad](SimWorld&) { return SetMfgParamsNV_TamrixT(bad.c_str()); });
    t.Add("HandleISCFile_Tamrix" + what, Is(31),
          [bad](SimWorld&) { return HandleISCFile_Tamrix(bad.c_str(), 0, INT64_MIN); });
    t.Add("HandleI00File_Tamrix" + what, Is(31),
          [bad](SimWorld&) { return HandleI00File_Tamrix(bad.c_str(), INT_MIN, -1); });
  }
  // The exports without arguments, with the link closed: each refuses and writes nothing.
  using Transfer = int32_t (*)();
  const std::pair<const char*, Transfer> transfers[] = {
      {"RDFromDriveUser_Tamrix", RDFromDriveUser_Tamrix}, {"RDFromDriveMfg_Tamrix", RDFromDriveMfg_Tamrix},
      {"WRToDriveUser_Tamrix", WRToDriveUser_Tamrix},     {"WRToDriveMfg_Tamrix", WRToDriveMfg_Tamrix},
      {"RDFromNVUser_Tamrix", RDFromNVUser_Tamrix},       {"RDFromNVMfg_Tamrix", RDFromNVMfg_Tamrix},
      {"WRToNVUser_Tamrix", WRToNVUser_Tamrix},           {"WRToNVMfg_Tamrix", WRToNVMfg_Tamrix},
      {"SetDefaultUser_Tamrix", SetDefaultUser_Tamrix},   {"SetDefaultMfg_Tamrix", SetDefaultMfg_Tamrix},
      {"CKModel_Tamrix", CKModel_Tamrix},                 {"EraseFlash_Tamrix", EraseFlash_Tamrix},
      {"ConfigFlash_Tamrix", ConfigFlash_Tamrix},         {"LoadShowData_QRVMDB", LoadShowData_QRVMDB}};
  t.Add("NVErase without a link", Refused(), [](SimWorld&) {
    EXPECT_EQ(ClosePort(), 1);
    return NVErase();
  });
  t.Add("Correct_chs without a link", Refused(), [](SimWorld&) {
    EXPECT_EQ(ClosePort(), 1);
    return Correct_chs(INT_MIN);
  });
  // Null hooks: no progress is posted, no sample reported, and the operations run as before.
  t.Add("SetProgressSink_Tamrix null", Is(31), [](SimWorld&) {
    SetProgressSink_Tamrix(nullptr, nullptr);
    return HandleISCFile_Tamrix("/nonexistent/logic.isc", 0, 0);
  });
  t.Add("SetSampleHook_Tamrix null", Is(1), [](SimWorld&) {
    SetSampleHook_Tamrix(nullptr, nullptr);
    double mean = 0, spread = 0;
    return GetParmMeanRMS_TamrixT("Velocity", 2, &mean, &spread);
  }, Traffic::kReads);
  for (const auto& [name, transfer] : transfers) {
    // The defaults go into the node's offline copy before the NV write fails.
    const bool defaults = transfer == SetDefaultUser_Tamrix || transfer == SetDefaultMfg_Tamrix;
    t.Add(std::string(name) + " without a link", Refused(), [transfer](SimWorld&) {
      EXPECT_EQ(ClosePort(), 1);
      const int32_t r = transfer();
      EXPECT_EQ(ClosePort(), 1);
      return r;
    }, defaults ? Traffic::kReadsIntoOffline : Traffic::kNone);
  }
  return t.Take();
}

// An MDB whose values sum to the low byte 0xFF, and copies spoilt one way each.
std::vector<int32_t> GoodMdb() {
  std::vector<int32_t> mdb(TAMRIX_MDB_SIZE, 0);
  mdb.back() = 0xFF;
  return mdb;
}
struct BadMdb {
  const char* what;
  std::vector<int32_t> values;
  int32_t status;
};
std::vector<BadMdb> BadMdbs() {
  std::vector<BadMdb> bad;
  for (const int32_t v : {256, -1, INT_MIN, INT_MAX}) {
    std::vector<int32_t> mdb = GoodMdb();
    mdb[10] = v;
    bad.push_back({"value out of range", mdb, 40});
  }
  std::vector<int32_t> sum = GoodMdb();
  sum[383] = 0xFE;
  bad.push_back({"wrong checksum", sum, 41});
  return bad;
}

std::vector<Case> FeedbackCases() {
  Table t;
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("Read_QRV ") + bad.what, Is(8), [bad](SimWorld&) {
      Marked<double> value(-5.0);
      const int32_t r = Read_QRV(bad.text, &value.value);
      EXPECT_TRUE(value.Untouched());
      return r;
    });
    t.Add(std::string("Write_QRV ") + bad.what, Is(8),
          [bad](SimWorld&) { return Write_QRV(bad.text, 1.0); });
    t.Add(std::string("GetMotorData_QRVMDB ") + bad.what, Is(8), [bad](SimWorld&) {
      Buffer text(TAMRIX_MOTOR_TEXT_SIZE);
      const int32_t r = GetMotorData_QRVMDB(bad.text, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add(std::string("GetDataUnit_QRVMDB ") + bad.what, Is(8), [bad](SimWorld&) {
      Buffer unit(TAMRIX_UNIT_SIZE);
      const int32_t r = GetDataUnit_QRVMDB(bad.text, unit.data());
      EXPECT_TRUE(unit.Untouched());
      return r;
    });
  }
  t.Add("Read_QRV null value", Is(8), [](SimWorld&) { return Read_QRV("SINGain", nullptr); });
  t.Add("GetMotorData_QRVMDB null text", Is(8),
        [](SimWorld&) { return GetMotorData_QRVMDB("Kt", nullptr); });
  t.Add("GetDataUnit_QRVMDB null unit", Is(8),
        [](SimWorld&) { return GetDataUnit_QRVMDB("Kt", nullptr); });
  // Whatever bytes the drive's copy holds, each field's text fits 48 bytes and its unit 16.
  for (const int pattern : {0x00, 0xFF, 0x7F, 0x80, -1}) {
    t.Add("GetMotorData_QRVMDB every field, bytes " + std::to_string(pattern), Is(1),
          [pattern](SimWorld& w) {
            std::array<uint8_t, sim::MemoryWindow::kMotorDataSize> bytes{};
            for (size_t i = 0; i < bytes.size(); ++i) {
              bytes[i] = static_cast<uint8_t>(pattern < 0 ? i * 37 : pattern);
            }
            EXPECT_TRUE(w.standard().window().SetBytes(0, bytes));
            const int32_t r = LoadShowData_QRVMDB();
            for (const char* field :
                 {"DCWeek", "DCYear", "DPoles", "JMtot", "Kdv", "Ke", "Kt", "KVPAuto", "Ldll",
                  "Lqll", "MemSum", "MemVer", "MICont", "MIPeak", "MNum", "MotTLim", "MPoles",
                  "MTF0", "RLim", "Rll", "mnum"}) {
              Buffer text(TAMRIX_MOTOR_TEXT_SIZE), unit(TAMRIX_UNIT_SIZE);
              EXPECT_EQ(GetMotorData_QRVMDB(field, text.data()), 1) << field;
              EXPECT_TRUE(text.HoldsText()) << field;
              EXPECT_EQ(GetDataUnit_QRVMDB(field, unit.data()), 1) << field;
              EXPECT_TRUE(unit.HoldsText()) << field;
            }
            return r;
          },
          Traffic::kReads);
  }
  for (const double v : {-1.0, 1024.0, kNaN, kInf, -kInf, 1e300}) {
    // The value is taken once the device is open for writing, so the drive has gone into
    // diagnostics mode by then; nothing is written.
    t.Add("Write_QRV SINGain " + Num(v), Is(23),
          [v](SimWorld&) { return Write_QRV("SINGain", v); }, Traffic::kReads);
  }
  for (const double v : {-1.0, 256.0, kNaN}) {
    t.Add("Write_QRV RDSINOffset " + Num(v), Is(23),
          [v](SimWorld&) { return Write_QRV("RDSINOffset", v); }, Traffic::kReads);
  }
  t.Add("Read_QRVMDB null", Is(8), [](SimWorld&) { return Read_QRVMDB(nullptr); });
  t.Add("Read_QRVFPGA null", Is(8), [](SimWorld&) { return Read_QRVFPGA(nullptr); });
  t.Add("Read_QRV_2_Memory null", Is(8), [](SimWorld&) { return Read_QRV_2_Memory(nullptr); });
  t.Add("Write_QRVMDB null", Is(8), [](SimWorld&) { return Write_QRVMDB(nullptr); });
  // The two that compare an MDB with the drive's copy and report where it differs.
  using Comparing = int32_t (*)(const int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);
  const std::pair<std::string, Comparing> comparing[] = {
      {"Check_QRVMDB", Check_QRVMDB}, {"Write_Verify_QRVMDB", Write_Verify_QRVMDB}};
  for (const auto& [name, call] : comparing) {
    t.Add(name + " null values", Is(8), [call](SimWorld&) {
      int32_t retries = 0, index = 0, read = 0, expected = 0;
      return call(nullptr, &retries, &index, &read, &expected);
    });
    t.Add(name + " null outputs", Is(8), [call](SimWorld&) {
      const std::vector<int32_t> mdb = GoodMdb();
      return call(mdb.data(), nullptr, nullptr, nullptr, nullptr);
    });
    // An MDB argument is checked before anything is sent (Write_Verify_QRVMDB reads register
    // 25, the rate decision, first).
    for (const BadMdb& bad : BadMdbs()) {
      t.Add(name + " " + bad.what + " " + std::to_string(bad.values[10]), Is(bad.status),
            [call, bad](SimWorld&) {
              int32_t retries = 0, index = 0, read = 0, expected = 0;
              return call(bad.values.data(), &retries, &index, &read, &expected);
            },
            call == Check_QRVMDB ? Traffic::kNone : Traffic::kReads);
    }
  }
  t.Add("Write_Verify_QRV_2_MDB null", Is(8), [](SimWorld&) {
    const int32_t aux = 0, rdsin = 0;
    return Write_Verify_QRV_2_MDB(nullptr, &aux, &rdsin);
  });
  t.Add("Write_Verify_QRVMDB_v2 null", Is(8), [](SimWorld&) {
    const std::vector<int32_t> mdb = GoodMdb();
    return Write_Verify_QRVMDB_v2(mdb.data(), nullptr, nullptr);
  });
  t.Add("Check_gen_of_QRV null", Is(8), [](SimWorld&) {
    int32_t generation = 0, rate = 0;
    return Check_gen_of_QRV(&generation, &rate, nullptr);
  });
  for (const int32_t v : {256, -1, INT_MIN, INT_MAX}) {
    t.Add("Write_Verify_QRVMDB_v2 aux " + std::to_string(v), Is(23), [v](SimWorld&) {
      const std::vector<int32_t> mdb = GoodMdb();
      const int32_t rdsin = 100;
      return Write_Verify_QRVMDB_v2(mdb.data(), &v, &rdsin);
    });
    t.Add("Write_Verify_QRVMDB_v2 rdsin " + std::to_string(v), Is(23), [v](SimWorld&) {
      const std::vector<int32_t> mdb = GoodMdb();
      const int32_t aux = 0;
      return Write_Verify_QRVMDB_v2(mdb.data(), &aux, &v);
    });
  }
  for (const BadMdb& bad : BadMdbs()) {
    const std::string what = std::string(" ") + bad.what + " " + std::to_string(bad.values[10]);
    t.Add("Write_QRVMDB" + what, Is(bad.status),
          [bad](SimWorld&) { return Write_QRVMDB(bad.values.data()); });
    t.Add("Write_Verify_QRV_2_MDB" + what, Is(bad.status), [bad](SimWorld&) {
      const int32_t aux = 0, rdsin = 0;
      return Write_Verify_QRV_2_MDB(bad.values.data(), &aux, &rdsin);
    });
    t.Add("Write_Verify_QRVMDB_v2" + what, Is(bad.status), [bad](SimWorld&) {
      const int32_t aux = 0, rdsin = 100;
      return Write_Verify_QRVMDB_v2(bad.values.data(), &aux, &rdsin);
    });
  }
  return t.Take();
}

std::vector<Case> ErrorMessageCases() {
  Table t;
  for (const int32_t code : {INT_MIN, INT_MAX, -1, 0, 99999999, 109999, 1000000000}) {
    t.Add("ErrorMessage_Tamrix " + std::to_string(code), Is(0),
          FillsText(TAMRIX_MESSAGE_SIZE, [code](char* text) { ErrorMessage_Tamrix(code, text); }));
  }
  // Every context, variable and error: each message fits 120 bytes.
  t.Add("ErrorMessage_Tamrix every composed code", Is(0), [](SimWorld&) {
    for (int32_t context = 0; context <= 10; ++context) {
      for (int32_t variable = 0; variable < 100; ++variable) {
        for (int32_t error = 0; error < 100; ++error) {
          const int32_t code = TAMRIX_STATUS(context, variable, error);
          Buffer text(TAMRIX_MESSAGE_SIZE);
          ErrorMessage_Tamrix(code, text.data());
          EXPECT_TRUE(text.HoldsText()) << code;
        }
      }
    }
    return 0;
  });
  t.Add("ErrorMessage_Tamrix null", Is(0), [](SimWorld&) {
    ErrorMessage_Tamrix(8, nullptr);
    return 0;
  });
  return t.Take();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadArgument, testing::ValuesIn(CatalogueCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(Configuration, BadArgument, testing::ValuesIn(ConfigurationCases()),
                         TestName<Case>);
INSTANTIATE_TEST_SUITE_P(Offline, BadArgument, testing::ValuesIn(OfflineCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(Online, BadArgument, testing::ValuesIn(OnlineCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(Availability, BadArgument, testing::ValuesIn(AvailabilityCases()),
                         TestName<Case>);
INSTANTIATE_TEST_SUITE_P(ValueStrings, BadArgument, testing::ValuesIn(ValueStringCases()),
                         TestName<Case>);
INSTANTIATE_TEST_SUITE_P(FilesAndSets, BadArgument, testing::ValuesIn(FileAndSetCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(Feedback, BadArgument, testing::ValuesIn(FeedbackCases()), TestName<Case>);
INSTANTIATE_TEST_SUITE_P(ErrorMessages, BadArgument, testing::ValuesIn(ErrorMessageCases()),
                         TestName<Case>);

// ---- Component runtime and the server's entry points ---------------------------------------------
// Each case runs against a registry of its own; a refusal must leave its file as it was.

struct RuntimeCase {
  std::string name;
  std::function<int64_t()> call;
  Expect expect;
};

void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << c.name; }

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RuntimeBadArgument : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeBadArgument, IsRefusedAsItsHeaderSaysAndChangesNothing) {
  const RuntimeCase& c = GetParam();
  automation_testing::TemporaryRegistry registry;
  // Something in the registry, so that a refusal that rewrote it would show.
  ASSERT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, "Keep\\Me", "Named", "value"), ERROR_SUCCESS);
  const std::string before = FileText(registry.file());
  const int64_t r = c.call();
  EXPECT_TRUE(c.expect.Met(r)) << c.name << " gave " << r;
  EXPECT_EQ(FileText(registry.file()), before) << "the registry changed";
}

// A pointer result as a case result: 1 for one, 0 for null.
int64_t Given(const void* p) { return p != nullptr ? 1 : 0; }

std::vector<RuntimeCase> RuntimeCases() {
  std::vector<RuntimeCase> cases;
  const auto add = [&](std::string name, Expect e, std::function<int64_t()> call) {
    cases.push_back({std::move(name), std::move(call), e});
  };
  // BSTR: a length whose byte count does not fit the 32-bit prefix is refused, not wrapped.
  for (const UINT len : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x40000000u}) {
    add("SysAllocStringLen " + std::to_string(len), Is(0), [len] {
      BSTR b = SysAllocStringLen(nullptr, len);
      const int64_t r = Given(b);
      SysFreeString(b);
      return r;
    });
  }
  add("SysAllocString null", Is(0), [] { return Given(SysAllocString(nullptr)); });
  add("SysStringLen null", Is(0), [] { return int64_t{SysStringLen(nullptr)}; });
  add("SysFreeString null", Is(0), [] {
    SysFreeString(nullptr);
    return 0;
  });
  add("SysAllocString long", Is(100000), [] {
    BSTR b = SysAllocString(LongWide().c_str());
    const int64_t r = SysStringLen(b);
    SysFreeString(b);
    return r;
  });

  // Text conversion: 0 for every refusal, nothing partial.
  const std::u16string hello = u"hello";
  for (const int len : {-2, INT_MIN}) {
    add("WideCharToMultiByte length " + std::to_string(len), Is(0), [hello, len] {
      Buffer out(16);
      const int r = WideCharToMultiByte(CP_UTF8, 0, hello.c_str(), len, out.data(), 16, nullptr,
                                        nullptr);
      EXPECT_TRUE(out.Untouched());
      return r;
    });
    add("MultiByteToWideChar length " + std::to_string(len), Is(0), [len] {
      OLECHAR out[16] = {};
      return MultiByteToWideChar(CP_UTF8, 0, "hello", len, out, 16);
    });
  }
  add("WideCharToMultiByte null text", Is(0), [] {
    char out[16];
    return WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, out, 16, nullptr, nullptr);
  });
  add("MultiByteToWideChar null text", Is(0), [] {
    OLECHAR out[16];
    return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, out, 16);
  });
  for (const int size : {-1, INT_MIN, 3}) {
    add("WideCharToMultiByte out size " + std::to_string(size), Is(0), [hello, size] {
      Buffer out(16);
      return WideCharToMultiByte(CP_UTF8, 0, hello.c_str(), -1, out.data(), size, nullptr,
                                 nullptr);
    });
    add("MultiByteToWideChar out size " + std::to_string(size), Is(0), [size] {
      std::vector<OLECHAR> out(16);
      return MultiByteToWideChar(CP_UTF8, 0, "hello", -1, out.data(), size);
    });
  }
  for (const UINT page : {1u, 12345u, 0xFFFFFFFFu}) {
    add("WideCharToMultiByte code page " + std::to_string(page), Is(0), [hello, page] {
      char out[16];
      return WideCharToMultiByte(page, 0, hello.c_str(), -1, out, 16, nullptr, nullptr);
    });
    add("MultiByteToWideChar code page " + std::to_string(page), Is(0), [page] {
      OLECHAR out[16];
      return MultiByteToWideChar(page, 0, "hello", -1, out, 16);
    });
  }
  // A long text converts whole, into exactly the bytes it says it needs.
  add("WideCharToMultiByte long text", Is(100001), [] {
    const int need = WideCharToMultiByte(CP_UTF8, 0, LongWide().c_str(), -1, nullptr, 0, nullptr,
                                         nullptr);
    std::vector<char> out(static_cast<size_t>(need));
    return WideCharToMultiByte(CP_UTF8, 0, LongWide().c_str(), -1, out.data(), need, nullptr,
                               nullptr);
  });
  add("MultiByteToWideChar long text", Is(100001), [] {
    const int need = MultiByteToWideChar(CP_UTF8, 0, LongText().c_str(), -1, nullptr, 0);
    std::vector<OLECHAR> out(static_cast<size_t>(need));
    return MultiByteToWideChar(CP_UTF8, 0, LongText().c_str(), -1, out.data(), need);
  });

  // VARIANT.
  add("VariantClear null", Is(E_INVALIDARG), [] { return VariantClear(nullptr); });
  for (const VARTYPE vt : {VARTYPE{0x7FF}, VARTYPE{VT_PTR + 1}, VARTYPE{0xFFFF}}) {
    add("VariantClear type " + std::to_string(vt), Is(DISP_E_BADVARTYPE), [vt] {
      VARIANT v;
      VariantInit(&v);
      v.vt = vt;
      return VariantClear(&v);
    });
    add("VariantChangeType to type " + std::to_string(vt), Failed(), [vt] {
      VARIANT v = automation_testing::IntArg(5);
      VARIANT out;
      VariantInit(&out);
      return VariantChangeType(&out, &v, 0, vt);
    });
  }
  add("VariantCopy null destination", Failed(), [] {
    VARIANT v = automation_testing::IntArg(5);
    return VariantCopy(nullptr, &v);
  });
  add("VariantCopy null source", Failed(), [] {
    VARIANT v;
    VariantInit(&v);
    return VariantCopy(&v, nullptr);
  });
  add("VariantChangeType null destination", Failed(), [] {
    VARIANT v = automation_testing::IntArg(5);
    return VariantChangeType(nullptr, &v, 0, VT_R8);
  });
  add("VariantChangeType null source", Failed(), [] {
    VARIANT v;
    VariantInit(&v);
    return VariantChangeType(&v, nullptr, 0, VT_R8);
  });
  for (const double d : {kNaN, kInf, -kInf, 1e300, 2147483648.0, -2147483649.0}) {
    add("VariantChangeType " + Num(d) + " to VT_I4", Failed(), [d] {
      VARIANT v = automation_testing::DoubleArg(d);
      VARIANT out;
      VariantInit(&out);
      const HRESULT hr = VariantChangeType(&out, &v, 0, VT_I4);
      EXPECT_EQ(out.vt, VT_EMPTY) << "no half-converted result";
      return hr;
    });
  }
  for (const std::string& text : {std::string(), std::string("abc"), std::string("1e999"),
                                  std::string("99999999999999999999"), std::string("12abc"),
                                  std::string(100000, '9')}) {
    add("VariantChangeType text '" + text.substr(0, 20) + "' to VT_I4", Failed(), [text] {
      VARIANT v = automation_testing::TextArg(text);
      VARIANT out;
      VariantInit(&out);
      const HRESULT hr = VariantChangeType(&out, &v, 0, VT_I4);
      VariantClear(&v);
      return hr;
    });
  }
  add("VariantChangeType null by-reference", Failed(), [] {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_I4;
    v.plVal = nullptr;
    VARIANT out;
    VariantInit(&out);
    return VariantChangeType(&out, &v, 0, VT_R8);
  });

  // GUIDs: a 39-byte buffer or nothing; texts that are not a GUID.
  for (const int size : {0, 38, -1, INT_MIN}) {
    add("StringFromGUID2 size " + std::to_string(size), Is(0), [size] {
      Buffer text(39);
      const int r = StringFromGUID2(CLSID_Tamrix, text.data(), size);
      return r;
    });
  }
  add("StringFromGUID2 null buffer", Is(0), [] { return StringFromGUID2(CLSID_Tamrix, nullptr, 39); });
  for (const std::string& text : {std::string(), std::string("{}"), std::string("{") + LongText() + "}",
                                  std::string("{B6D6B754-B11B-43D2-B802-6895B001EF9}")}) {
    add("GUIDFromString '" + text.substr(0, 12) + "'", Is(CO_E_CLASSSTRING), [text] {
      GUID g = CLSID_Tamrix;
      const HRESULT hr = GUIDFromString(text.c_str(), &g);
      EXPECT_TRUE(g == CLSID_Tamrix) << "the GUID was written";
      return hr;
    });
  }
  add("GUIDFromString null text", Failed(), [] {
    GUID g{};
    return GUIDFromString(nullptr, &g);
  });
  add("GUIDFromString null GUID", Failed(),
      [] { return GUIDFromString("{B6D6B754-B11B-43D2-B802-6895B001EF9B}", nullptr); });

  // Registry.
  const HKEY notARoot = reinterpret_cast<HKEY>(uintptr_t{1});
  add("RegCreateKeyPath null path", Is(ERROR_INVALID_PARAMETER),
      [] { return RegCreateKeyPath(HKEY_CLASSES_ROOT, nullptr); });
  add("RegCreateKeyPath other root", Is(ERROR_INVALID_PARAMETER),
      [notARoot] { return RegCreateKeyPath(notARoot, "Key"); });
  add("RegSetStringValue null value", Is(ERROR_INVALID_PARAMETER),
      [] { return RegSetStringValue(HKEY_CLASSES_ROOT, "Key", "Name", nullptr); });
  add("RegGetStringValue null size", Is(ERROR_INVALID_PARAMETER), [] {
    char buffer[16];
    return RegGetStringValue(HKEY_CLASSES_ROOT, "Keep\\Me", "Named", buffer, nullptr);
  });
  add("RegGetStringValue null path", Is(ERROR_INVALID_PARAMETER), [] {
    char buffer[16];
    DWORD size = sizeof buffer;
    return RegGetStringValue(HKEY_CLASSES_ROOT, nullptr, "Named", buffer, &size);
  });
  add("RegGetStringValue long path", Is(ERROR_FILE_NOT_FOUND), [] {
    char buffer[16];
    DWORD size = sizeof buffer;
    return RegGetStringValue(HKEY_CLASSES_ROOT, LongText().c_str(), nullptr, buffer, &size);
  });
  add("RegGetStringValue long value name", Is(ERROR_FILE_NOT_FOUND), [] {
    char buffer[16];
    DWORD size = sizeof buffer;
    return RegGetStringValue(HKEY_CLASSES_ROOT, "Keep\\Me", LongText().c_str(), buffer, &size);
  });
  for (const DWORD size : {DWORD{0}, DWORD{5}}) {
    add("RegGetStringValue buffer " + std::to_string(size), Is(ERROR_MORE_DATA), [size] {
      Buffer buffer(16);
      DWORD given = size;
      const LONG r = RegGetStringValue(HKEY_CLASSES_ROOT, "Keep\\Me", "Named", buffer.data(), &given);
      EXPECT_EQ(given, 6u) << "the size it needs";
      return r;
    });
  }
  add("RegOpenKeyPath long path", Is(ERROR_FILE_NOT_FOUND),
      [] { return RegOpenKeyPath(HKEY_CLASSES_ROOT, LongText().c_str()); });
  add("RegOpenKeyPath null path", Is(ERROR_INVALID_PARAMETER),
      [] { return RegOpenKeyPath(HKEY_CLASSES_ROOT, nullptr); });
  for (const DWORD index : {DWORD{1}, DWORD{0xFFFFFFFF}}) {
    add("RegEnumKeyName index " + std::to_string(index), Is(ERROR_NO_MORE_ITEMS), [index] {
      Buffer name(16);
      const LONG r = RegEnumKeyName(HKEY_CLASSES_ROOT, "", index, name.data(), 16);
      EXPECT_TRUE(name.Untouched());
      return r;
    });
  }
  add("RegEnumKeyName small buffer", Is(ERROR_MORE_DATA), [] {
    Buffer name(3);
    return RegEnumKeyName(HKEY_CLASSES_ROOT, "", 0, name.data(), 3);
  });
  add("RegEnumKeyName null buffer", RegistryError(),
      [] { return RegEnumKeyName(HKEY_CLASSES_ROOT, "", 0, nullptr, 16); });
  add("RegDeleteKeyTree null path", Is(ERROR_INVALID_PARAMETER),
      [] { return RegDeleteKeyTree(HKEY_CLASSES_ROOT, nullptr); });
  add("RegDeleteKeyTree the root", Is(ERROR_ACCESS_DENIED),
      [] { return RegDeleteKeyTree(HKEY_CLASSES_ROOT, ""); });
  add("RegDeleteKeyTree long path", Is(ERROR_FILE_NOT_FOUND),
      [] { return RegDeleteKeyTree(HKEY_CLASSES_ROOT, LongText().c_str()); });
  add("RegDeleteEmptyKey a key with values", Is(ERROR_ACCESS_DENIED),
      [] { return RegDeleteEmptyKey(HKEY_CLASSES_ROOT, "Keep\\Me"); });
  add("RegDeleteEmptyKey null path", Is(ERROR_INVALID_PARAMETER),
      [] { return RegDeleteEmptyKey(HKEY_CLASSES_ROOT, nullptr); });
  add("RegistryFilePath small buffer", Is(ERROR_MORE_DATA), [] {
    Buffer path(4);
    return RegistryFilePath(path.data(), 4);
  });
  add("RegistryFilePath null buffer", RegistryError(), [] { return RegistryFilePath(nullptr, 100); });
  add("RegBeginTransaction other root", Is(ERROR_INVALID_PARAMETER),
      [notARoot] { return RegBeginTransaction(notARoot); });
  add("RegEndTransaction other root", Is(ERROR_INVALID_PARAMETER),
      [notARoot] { return RegEndTransaction(notARoot, TRUE); });
  add("RegEndTransaction none open", Is(ERROR_INVALID_PARAMETER),
      [] { return RegEndTransaction(HKEY_CLASSES_ROOT, TRUE); });
  // Every change is refused where the registry cannot be kept, and nothing is left behind.
  for (const std::string& dir : {std::string("/proc/tamrix-registry"), "/tmp/" + LongText()}) {
    add("RegSetStringValue registry in " + dir.substr(0, 20), RegistryError(), [dir] {
      testing_support::ScopedEnv env("TAMRIX_REGISTRY", dir.c_str());
      return RegSetStringValue(HKEY_CLASSES_ROOT, "Key", nullptr, "value");
    });
    add("RegBeginTransaction registry in " + dir.substr(0, 20), RegistryError(), [dir] {
      testing_support::ScopedEnv env("TAMRIX_REGISTRY", dir.c_str());
      return RegBeginTransaction(HKEY_CLASSES_ROOT);
    });
  }

  // Classes and type libraries.
  add("CLSIDFromProgID null", Failed(), [] {
    CLSID c{};
    return CLSIDFromProgID(nullptr, &c);
  });
  add("CLSIDFromProgID null output", Failed(),
      [] { return CLSIDFromProgID(u"TamrixCom.Tamrix", nullptr); });
  for (const std::u16string& progid : {std::u16string(), std::u16string(u"TamrixCom.Tamrix"), LongWide()}) {
    add("CLSIDFromProgID unregistered " + std::to_string(progid.size()), Is(CO_E_CLASSSTRING),
        [progid] {
          CLSID c = IID_NULL;
          const HRESULT hr = CLSIDFromProgID(progid.c_str(), &c);
          EXPECT_TRUE(c == IID_NULL) << "the class was written";
          return hr;
        });
  }
  add("CoGetClassObject unregistered", Is(REGDB_E_CLASSNOTREG), [] {
    void* out = reinterpret_cast<void*>(1);
    return CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out);
  });
  add("CoGetClassObject null output", Failed(), [] {
    return CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr);
  });
  add("CoCreateInstance unregistered", Is(REGDB_E_CLASSNOTREG), [] {
    void* out = nullptr;
    return CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix, &out);
  });
  add("CoCreateInstance null output", Failed(), [] {
    return CoCreateInstance(CLSID_Tamrix, nullptr, CLSCTX_INPROC_SERVER, IID_ITamrix, nullptr);
  });
  // A class registered with a module that is not there, under a path longer than any the
  // system can load.
  add("CoGetClassObject missing module", Is(CO_E_DLLNOTFOUND), [] {
    const std::string key = "CLSID\\" + automation_testing::GuidKey(CLSID_Tamrix);
    testing_support::ScopedEnv keep("TAMRIX_REGISTRY", std::getenv("TAMRIX_REGISTRY"));
    char dir[] = "/tmp/tamrix-registry-XXXXXX";
    testing_support::ScopedEnv other("TAMRIX_REGISTRY", mkdtemp(dir));
    EXPECT_EQ(RegSetStringValue(HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), nullptr,
                                ("/nonexistent/" + LongText()).c_str()),
              ERROR_SUCCESS);
    void* out = nullptr;
    const HRESULT hr =
        CoGetClassObject(CLSID_Tamrix, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &out);
    std::filesystem::remove_all(dir);
    return hr;
  });
  for (const BadPath& bad : BadPaths()) {
    // No path at all is refused as an invalid argument before any loading is tried.
    const bool none = bad.null || bad.path.empty();
    add(std::string("LoadTypeLib ") + bad.what, none ? Failed() : Is(TYPE_E_CANTLOADLIBRARY), [bad] {
      ITypeLib* lib = nullptr;
      const HRESULT hr = LoadTypeLib(bad.c_str(), &lib);
      EXPECT_EQ(lib, nullptr);
      return hr;
    });
  }
  add("LoadTypeLib null output", Failed(), [] { return LoadTypeLib("/nonexistent.so", nullptr); });
  add("CreateTypeLibFromResource null resource", Failed(), [] {
    ITypeLib* lib = nullptr;
    return CreateTypeLibFromResource(nullptr, &lib);
  });
  add("CreateTypeLibFromResource null output", Failed(),
      [] { return CreateTypeLibFromResource(DllTypeLibResource(1), nullptr); });
  add("LoadRegTypeLib unregistered", Is(TYPE_E_LIBNOTREGISTERED), [] {
    ITypeLib* lib = nullptr;
    return LoadRegTypeLib(LIBID_TamrixCOMLib, 2, 2, 0, &lib);
  });
  add("LoadRegTypeLib null output", Failed(),
      [] { return LoadRegTypeLib(LIBID_TamrixCOMLib, 2, 2, 0, nullptr); });
  add("RegisterTypeLib null library", Failed(),
      [] { return RegisterTypeLib(nullptr, "/tmp/x.so", nullptr); });
  add("RegisterTypeLib null module path", Failed(), [] {
    automation_testing::Ref<ITypeLib> lib;
    EXPECT_EQ(CreateTypeLibFromResource(DllTypeLibResource(1),
                                        reinterpret_cast<ITypeLib**>(lib.out())), S_OK);
    return RegisterTypeLib(lib.get(), nullptr, nullptr);
  });
  add("UnRegisterTypeLib unregistered", Failed(),
      [] { return UnRegisterTypeLib(LIBID_TamrixCOMLib, 0xFFFF, 0xFFFF, 0); });

  // The server's entry points.
  add("DllGetClassObject other class", Is(CLASS_E_CLASSNOTAVAILABLE), [] {
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = DllGetClassObject(IID_ITamrix, IID_IClassFactory, &out);
    EXPECT_EQ(out, nullptr);
    return hr;
  });
  add("DllGetClassObject null output", Is(E_POINTER),
      [] { return DllGetClassObject(CLSID_Tamrix, IID_IClassFactory, nullptr); });
  add("DllGetClassObject interface the factory has not", Is(E_NOINTERFACE), [] {
    void* out = reinterpret_cast<void*>(1);
    const HRESULT hr = DllGetClassObject(CLSID_Tamrix, IID_ITamrix, &out);
    EXPECT_EQ(out, nullptr);
    return hr;
  });
  for (const UINT id : {0u, 2u, 0xFFFFFFFFu}) {
    add("DllTypeLibResource " + std::to_string(id), Is(0),
        [id] { return Given(DllTypeLibResource(id)); });
  }
  add("DllCanUnloadNow with nothing alive", Is(S_OK), [] { return DllCanUnloadNow(); });
  for (const std::string& dir : {std::string("/proc/tamrix-registry"), "/tmp/" + LongText()}) {
    add("DllRegisterServer registry in " + dir.substr(0, 20), Failed(), [dir] {
      testing_support::ScopedEnv env("TAMRIX_REGISTRY", dir.c_str());
      return DllRegisterServer();
    });
    add("DllUnregisterServer registry in " + dir.substr(0, 20), Failed(), [dir] {
      testing_support::ScopedEnv env("TAMRIX_REGISTRY", dir.c_str());
      return DllUnregisterServer();
    });
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeBadArgument, testing::ValuesIn(RuntimeCases()),
                         TestName<RuntimeCase>);

}  // namespace
