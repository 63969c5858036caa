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

#include "reliability/sim_world.h"
#include "tamrixcom/automation_support.h"

namespace {

using reliability::SimWorld;

// Longer than any name, text or buffer the headers state.
const std::string& LongText() {
  static const std::string text(100000, 'K');
  return text;
}
[[maybe_unused]] const std::u16string& LongWide() {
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
  kReadsIntoOffline,  // as documented, it reads into the node's offline copy before it fails
};

// The answer the header documents: a value, or any failure of the export's kind.
struct Expect {
  enum class Kind { kExactly, kNotOne, kFailed } kind;
  int64_t value = 0;
  bool Met(int64_t r) const {
    switch (kind) {
      case Kind::kExactly: return r == value;
      case Kind::kNotOne: return r != 1;
      case Kind::kFailed: return FAILED(static_cast<HRESULT>(r));
    }
    return false;
  }
};
Expect Is(int64_t value) { return {Expect::Kind::kExactly, value}; }
// A status export where the header names no status: anything but success.
Expect Refused() { return {Expect::Kind::kNotOne, 0}; }
// An HRESULT where the header names none: any failing one.
[[maybe_unused]] Expect Failed() { return {Expect::Kind::kFailed, 0}; }
constexpr int64_t kFalse = 0;

struct Case {
  std::string name;
  // Runs the export on a world with COM1 open and node 0 current; checks its outputs itself.
  std::function<int64_t(SimWorld&)> call;
  Expect expect;
  Traffic traffic = Traffic::kNone;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string TestName(const testing::TestParamInfo<Case>& info) {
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

TEST_P(BadArgument, IsRefusedAsDocumentedAndChangesNothing) {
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

std::vector<Case> LinkCases() {
  std::vector<Case> cases;
  const auto add = [&](std::string name, Expect e, std::function<int64_t(SimWorld&)> call,
                       Traffic traffic = Traffic::kNone) {
    cases.push_back({std::move(name), std::move(call), e, traffic});
  };
  for (const uint32_t port : {33u, 0xFFFFFFFFu, 0x80000000u}) {
    add("InitComPort port " + std::to_string(port), Is(2), [port](SimWorld&) {
      const int32_t r = InitComPort(port, 19200);
      EXPECT_EQ(GetComport(), 0) << "the recorded port";
      return r;
    });
  }
  for (const int32_t baud : {0, -1, INT_MIN, INT_MAX, 9600}) {
    // An unaccepted rate closes the link like port 0: the next read finds no port.
    add("InitComPort baud " + std::to_string(baud), Is(1), [baud](SimWorld&) {
      const int32_t r = InitComPort(1, baud);
      uint32_t value = 0, reserved = 0;
      EXPECT_NE(GetVarFromFPGA(4, &value, &reserved), 1) << "the link stayed open";
      return r;
    }, Traffic::kReads);
  }
  // (A rate the line cannot make is the line's to refuse; the simulated line takes any.)
  for (const int32_t baud : {0, -1, INT_MIN}) {
    add("ChangeBaudRate " + std::to_string(baud), Is(2), [baud](SimWorld&) {
      return ChangeBaudRate(baud);
    });
  }
  add("ChangeBaudRate no port", Is(2), [](SimWorld&) {
    InitComPort(0, 19200);
    return ChangeBaudRate(115200);
  });
  add("FlushPort no port", Is(17), [](SimWorld&) {
    InitComPort(0, 19200);
    return FlushPort();
  });
  // However long the pause between polls, a reply is awaited 300 ms and no longer.
  for (const int32_t ms : {INT_MAX, INT_MIN, 0, -1}) {
    add("ChangeGetSleepTime " + std::to_string(ms) + " then a silent drive", Is(0),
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
  add("CommTamrixVersion null", Is(0), [](SimWorld&) { return CommTamrixVersion(nullptr); });
  add("CommTamrixVersion 16 bytes", Is(0), FillsText(16, CommTamrixVersion));
  add("CommTamrixCompileTime null", Is(0), [](SimWorld&) { return CommTamrixCompileTime(nullptr); });
  add("CommTamrixCompileTime 21 bytes", Is(0), FillsText(21, CommTamrixCompileTime));
  add("GetVarFromFPGA null value", Is(8), [](SimWorld&) {
    uint32_t reserved = 7;
    return GetVarFromFPGA(4, nullptr, &reserved);
  });
  add("GetVarFromFPGA null reserved", Is(8), [](SimWorld&) {
    Marked<uint32_t> value(0xDEAD);
    const int32_t r = GetVarFromFPGA(4, &value.value, nullptr);
    EXPECT_TRUE(value.Untouched());
    return r;
  });
  for (const uint32_t address : {128u, 255u, 0xFFFFFFFFu}) {
    add("PutVarToFPGA address " + std::to_string(address), Is(4),
        [address](SimWorld&) { return PutVarToFPGA(address, 0); });
  }
  for (const uint32_t value : {256u, 0xFFFFFFFFu}) {
    add("PutVarToFPGA value " + std::to_string(value), Is(5),
        [value](SimWorld&) { return PutVarToFPGA(16, value); });
  }
  for (const uint32_t cell : {256u, 0xFFFFFFFFu}) {
    add("GetVarFromEEPROM cell " + std::to_string(cell), Is(4), [cell](SimWorld&) {
      Marked<uint32_t> fpga(0xDEAD), data(0xDEAD);
      const int32_t r = GetVarFromEEPROM(cell, &fpga.value, &data.value);
      EXPECT_TRUE(fpga.Untouched() && data.Untouched());
      return r;
    });
    add("PutVarToEEPROM cell " + std::to_string(cell), Is(4),
        [cell](SimWorld&) { return PutVarToEEPROM(cell, 16, 0); });
    add("NVEraseUnit cell " + std::to_string(cell), Is(4),
        [cell](SimWorld&) { return NVEraseUnit(cell); });
  }
  add("GetVarFromEEPROM null register", Is(8), [](SimWorld&) {
    uint32_t data = 0;
    return GetVarFromEEPROM(16, nullptr, &data);
  });
  add("GetVarFromEEPROM null data", Is(8), [](SimWorld&) {
    uint32_t fpga = 0;
    return GetVarFromEEPROM(16, &fpga, nullptr);
  });
  for (const uint32_t fpga : {128u, 0xFFFFFFFFu}) {
    add("PutVarToEEPROM register " + std::to_string(fpga), Is(4),
        [fpga](SimWorld&) { return PutVarToEEPROM(16, fpga, 0); });
  }
  for (const uint32_t data : {256u, 0xFFFFFFFFu}) {
    add("PutVarToEEPROM data " + std::to_string(data), Is(5),
        [data](SimWorld&) { return PutVarToEEPROM(16, 16, data); });
  }
  add("SendISPByte null reply", Is(5), [](SimWorld&) { return SendISPByte(0x55, nullptr); });
  add("GetISPStatus null status", Is(8), [](SimWorld&) { return GetISPStatus(nullptr, 10); });
  // The simulated world offers no network library.
  add("InitRinglink null address over IP", Is(29), [](SimWorld&) {
    int32_t version = 3;
    return InitRinglink(1, 0, 1, nullptr, 5000, &version, nullptr, nullptr);
  });
  add("InitRinglink long address, bad numbers", Is(29), [](SimWorld&) {
    return InitRinglink(INT_MIN, INT_MAX, 1, LongText().c_str(), -1, nullptr, nullptr, nullptr);
  });
  add("KillRinglink without a network node", Is(1), [](SimWorld&) { return KillRinglink(); });
  add("GetMaxNumRinglinkAxes null", Is(8), [](SimWorld&) { return GetMaxNumRinglinkAxes(nullptr); });
  add("CommXQLVersion null", Is(0), [](SimWorld&) { return CommXQLVersion(nullptr); });
  add("CommXQLVersion 8 bytes", Is(0), FillsText(8, CommXQLVersion));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Link, BadArgument, testing::ValuesIn(LinkCases()), TestName);

// ---- Parameter library -------------------------------------------------------------------------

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
  for (const int32_t idx : {0, 160, -1, INT_MIN, INT_MAX}) {
    t.Add("GetVarName_Tamrix " + std::to_string(idx), Is(kFalse), [idx](SimWorld&) {
      Buffer name(24);
      const bool r = GetVarName_Tamrix(idx, name.data());
      EXPECT_TRUE(name.Untouched());
      return r;
    });
  }
  t.Add("GetVarName_Tamrix null", Is(kFalse), [](SimWorld&) { return GetVarName_Tamrix(1, nullptr); });
  for (const BadName& bad : BadNames()) {
    t.Add(std::string("GetStdVarName_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Buffer name(24);
      const bool r = GetStdVarName_Tamrix(bad.text, name.data());
      EXPECT_TRUE(name.Untouched());
      return r;
    });
  }
  t.Add("GetStdVarName_Tamrix trailing blank", Is(kFalse), [](SimWorld&) {
    Buffer name(24);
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
  t.Add("XQLVersion_Tamrix 60 bytes", Is(0), FillsText(60, XQLVersion_Tamrix));
  t.Add("DLLVersion_Tamrix 60 bytes", Is(0), FillsText(60, DLLVersion_Tamrix));
  t.Add("DLLCompileTime_Tamrix 60 bytes", Is(0), FillsText(60, DLLCompileTime_Tamrix));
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
      Buffer unit(16);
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
    Buffer text(25);
    return GetStringOnline_Tamrix(nullptr, nullptr, text.data());
  });
  t.Add("GetStringOnline_Tamrix null text", Is(8),
        [](SimWorld&) { return GetStringOnline_Tamrix("SerialNum", nullptr, nullptr); });
  // Any other name gives an empty text.
  t.Add("GetStringOnline_Tamrix long name", Is(1), [](SimWorld&) {
    Buffer text(25);
    const int32_t r = GetStringOnline_Tamrix(LongText().c_str(), nullptr, text.data());
    EXPECT_EQ(text.data()[0], '\0');
    return r;
  }, Traffic::kReads);
  t.Add("GetStringOnline_Tamrix SerialNum 25 bytes", Is(1), FillsText(25, [](char* text) {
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
      Buffer unit(16);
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
      Buffer text(43);
      const bool r = GetValStr_Tamrix(bad.text, 0, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add(std::string("GetIdxStr_Tamrix ") + bad.what, Is(kFalse), [bad](SimWorld&) {
      Buffer text(43);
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
      Buffer text(43);
      const bool r = GetValStr_Tamrix("OpMode", n, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add("GetIdxStr_Tamrix OpMode " + std::to_string(n), Is(kFalse), [n](SimWorld&) {
      Buffer text(43);
      const bool r = GetIdxStr_Tamrix("OpMode", n, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add("GetValIdx_Tamrix OpMode " + std::to_string(n), Is(-2),
          [n](SimWorld&) { return GetValIdx_Tamrix("OpMode", n, nullptr); });
    t.Add("GetIdxVal_Tamrix OpMode " + std::to_string(n), Is(2),
          [n](SimWorld&) { return GetIdxVal_Tamrix("OpMode", n, nullptr); });
  }
  // Several fault bits at once: their texts joined, within the 226 bytes the header states.
  for (const int32_t bits : {-1, INT_MAX, INT_MIN}) {
    t.Add("GetValStr_Tamrix AuxFBMitFlt " + std::to_string(bits), Is(1),
          FillsText(226, [bits](char* text) { return GetValStr_Tamrix("AuxFBMitFlt", bits, text); }));
  }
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
  std::vector<int32_t> mdb(384, 0);
  mdb[383] = 0xFF;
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
      Buffer text(48);
      const int32_t r = GetMotorData_QRVMDB(bad.text, text.data());
      EXPECT_TRUE(text.Untouched());
      return r;
    });
    t.Add(std::string("GetDataUnit_QRVMDB ") + bad.what, Is(8), [bad](SimWorld&) {
      Buffer unit(16);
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
  for (const char* field : {"MNum", "Kt", "RLim", "DCYear"}) {
    t.Add(std::string("GetMotorData_QRVMDB ") + field + " 48 bytes", Is(1),
          FillsText(48, [field](char* text) { return GetMotorData_QRVMDB(field, text); }));
    t.Add(std::string("GetDataUnit_QRVMDB ") + field + " 16 bytes", Is(1),
          FillsText(16, [field](char* text) { return GetDataUnit_QRVMDB(field, text); }));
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
          FillsText(120, [code](char* text) { ErrorMessage_Tamrix(code, text); }));
  }
  t.Add("ErrorMessage_Tamrix null", Is(0), [](SimWorld&) {
    ErrorMessage_Tamrix(8, nullptr);
    return 0;
  });
  return t.Take();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadArgument, testing::ValuesIn(CatalogueCases()), TestName);
INSTANTIATE_TEST_SUITE_P(Configuration, BadArgument, testing::ValuesIn(ConfigurationCases()),
                         TestName);
INSTANTIATE_TEST_SUITE_P(Offline, BadArgument, testing::ValuesIn(OfflineCases()), TestName);
INSTANTIATE_TEST_SUITE_P(Online, BadArgument, testing::ValuesIn(OnlineCases()), TestName);
INSTANTIATE_TEST_SUITE_P(Availability, BadArgument, testing::ValuesIn(AvailabilityCases()),
                         TestName);
INSTANTIATE_TEST_SUITE_P(ValueStrings, BadArgument, testing::ValuesIn(ValueStringCases()),
                         TestName);
INSTANTIATE_TEST_SUITE_P(FilesAndSets, BadArgument, testing::ValuesIn(FileAndSetCases()), TestName);
INSTANTIATE_TEST_SUITE_P(Feedback, BadArgument, testing::ValuesIn(FeedbackCases()), TestName);
INSTANTIATE_TEST_SUITE_P(ErrorMessages, BadArgument, testing::ValuesIn(ErrorMessageCases()),
                         TestName);

}  // namespace
