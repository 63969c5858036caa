// A bad cable between the tool and the drive, exchange by exchange: every family of operation
// (register reads and writes, EEPROM words, parameter sets, parameter files to and from NV, the
// QRV feedback device, the logic update, the network link) is first rehearsed on a clean line,
// then run again from the same start with one fault at its k-th exchange: no reply, a reply too
// late for the reply wait, an inverted reply, a garbage byte behind the reply, a write the drive
// acknowledges but drops, an EEPROM that never reports ready, the line going dead.
//
// Every run must come back within the link's own waits (at most 401 ms for each exchange made,
// besides the operation's own pauses), and leave a state a user can trust: a success means
// exactly what the clean run did; a failure leaves the offline copy, the drive's NV, the QRV
// device and the file on disk holding, value by value, either what they held before or what the
// clean run put there. The table of named cases then pins the exact status of each family's
// failures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commtamrix.h"
#include "reliability/work_registers.h"
#include "support/logic_files.h"
#include "support/sim_world.h"
#include "tamrix.h"
#include "tamrix/library.h"

namespace {

using reliability::IsWorkRegister;
using testing_support::SimWorld;
using sim::FaultKind;

// The longest a single exchange may take: the 300 ms reply wait and the last read request of the
// wait, which runs up to 101 ms past it.
constexpr uint64_t kExchangeBoundMs = 401;
// A reply this late has missed the reply wait, last read request included.
constexpr uint32_t kTooLateMs = 600;

enum class Link { kSerial, kNetwork };

// What a user relies on after an operation.
struct State {
  std::array<uint8_t, sim::Drive::kRegisters> registers{};
  sim::Eeprom::Image nv{};
  sim::MicrowireEeprom::Words qrv{};
  std::vector<int32_t> offline;     // every entry's cached value on every node
  std::string file;                 // the operation's file, "" when absent
  std::vector<int32_t> output;      // what the operation handed back
  bool inIspMode = false;
};

struct Operation {
  const char* name;
  Link link;
  // Brings the world to the operation's start (fault-free, before the exchanges counted).
  std::function<void(SimWorld&)> prepare;
  // The operation; may fill `output` with what it hands back.
  std::function<int32_t(SimWorld&, std::vector<int32_t>& output)> run;
  // Pauses the operation takes on top of its exchanges when a fault sends it down a retry path
  // (the QRV device's 2 s pauses, for instance).
  uint64_t retryPausesMs;
  // The operation's file, if it has one.
  std::string file;
  // What the protocol gives no means to check, so that a fault can pass for a success: a reply
  // taken as one sample (live values, raw EEPROM words, the serial number's cells, the motor-data
  // window), a raw EEPROM write that nothing reads back.
  bool unconfirmedReads = false;
  bool unverifiedWrites = false;
};

Operation Op(const char* name, Link link, std::function<void(SimWorld&)> prepare,
             std::function<int32_t(SimWorld&, std::vector<int32_t>&)> run,
             uint64_t retryPausesMs = 0, std::string file = "") {
  return Operation{name,          link, std::move(prepare), std::move(run), retryPausesMs,
                   std::move(file), false, false};
}
Operation Unconfirmed(Operation op) {
  op.unconfirmedReads = true;
  return op;
}
Operation Unverified(Operation op) {
  op.unverifiedWrites = true;
  return op;
}

// A directory of this process's own, so that test processes run side by side (ctest -j, or two
// checkouts at once) never share a file.
class ScratchFiles {
 public:
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

 private:
  testing_support::ScratchDirectory dir_;
};

const ScratchFiles& Files() {
  static const ScratchFiles files;
  return files;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

State Observe(SimWorld& world, const Operation& op, std::vector<int32_t> output) {
  State s;
  s.registers = world.Registers();
  s.nv = world.standard().eeprom().Words();
  s.qrv = world.standard().feedback().eeprom().AllWords();
  s.offline = world.OfflineCopy();
  if (!op.file.empty()) s.file = ReadWhole(op.file);
  s.output = std::move(output);
  s.inIspMode = world.standard().programmer().InIspMode();
  return s;
}

sim::StandardDriveOptions DriveOptions() {
  sim::StandardDriveOptions options;
  options.completeFactoryImage = true;
  return options;
}

struct Outcome {
  int32_t status = -1;
  uint64_t elapsedMs = 0;
  uint32_t exchanges = 0;
  State before;
  State after;
  std::vector<sim::FrameRecord> frames;
};

// One run of the operation in a freshly built world, with `fault` counted from its first exchange.
Outcome RunOperation(const Operation& op, std::optional<sim::Fault> fault) {
  SimWorld world(DriveOptions());
  Outcome run;
  const bool open = op.link == Link::kSerial ? world.OpenSerial() : world.OpenNetwork();
  EXPECT_TRUE(open) << op.name;
  if (op.prepare) op.prepare(world);
  // Whole seconds, so that the clean rehearsal and the faulted run poll the EEPROM alike.
  world.clock().AdvanceToUs((world.clock().NowUs() / 1000000 + 1) * 1000000);
  run.before = Observe(world, op, {});
  const uint32_t first = world.drive().ExchangeCount();
  if (fault) {
    fault->fromExchange += first;
    world.drive().Inject(*fault);
  }
  world.drive().ClearFrameLog();
  const uint64_t start = world.NowMs();
  std::vector<int32_t> output;
  run.status = op.run(world, output);
  run.elapsedMs = world.NowMs() - start;
  run.exchanges = world.drive().ExchangeCount() - first;
  run.frames = world.drive().FrameLog();
  world.drive().ClearFaults();
  run.after = Observe(world, op, std::move(output));
  return run;
}

// ---- The operations ----------------------------------------------------------------------------

std::vector<int32_t> AsOutput(double value) { return {static_cast<int32_t>(value * 1000)}; }

// The manufacturer set read from NV into node 0, then four of its values changed, so that a write
// of the set has something to write.
void ChangedManufacturerSet(SimWorld& world) {
  ASSERT_EQ(RDFromNVMfg_Tamrix(), 1);
  tamrix::RegisterMap& map = world.library().registers;
  ASSERT_EQ(map.SetNodeRaw("IUOffset", 5, 0, 0), 1);
  ASSERT_EQ(map.SetNodeRaw("IVOffset", -7, 0, 0), 1);
  ASSERT_EQ(map.SetNodeRaw("ITF0", 77, 0, 0), 1);
  ASSERT_EQ(map.SetNodeRaw("HstSet", -50, 0, 0), 1);
}

void ChangedUserSet(SimWorld& world) {
  ASSERT_EQ(RDFromNVUser_Tamrix(), 1);
  tamrix::RegisterMap& map = world.library().registers;
  ASSERT_EQ(map.SetNodeRaw("KVP", 0x47, 0, 0), 1);
  ASSERT_EQ(map.SetNodeRaw("KVI", 0x21, 0, 0), 1);
  ASSERT_EQ(map.SetNodeRaw("EncOutPPR", 40000, 0, 0), 1);
}

// A user file as the drive's NV gives it, with the velocity loop gain edited.
void EditedUserFile(SimWorld&, const std::string& path) {
  ASSERT_EQ(GetUserParamsNV_TamrixT(path.c_str()), 1);
  std::istringstream lines(ReadWhole(path));
  std::string edited;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("KVP ", 0) == 0) line = "KVP = 0.031000\r";
    edited += line + "\n";
  }
  WriteWhole(path, edited);
}

std::vector<Operation> Operations() {
  const std::string userFile = Files().Path("user-set.txt");
  const std::string iscFile = Files().Path("logic.isc");
  std::vector<Operation> ops;
  const auto read = [](const char* name) {
    return [name](SimWorld&, std::vector<int32_t>& out) {
      double v = 0;
      const int32_t r = GetVariableOnline_Tamrix(name, &v);
      out = AsOutput(v);
      return r;
    };
  };
  const auto put = [](const char* name, double value) {
    return [name, value](SimWorld&, std::vector<int32_t>&) {
      return PutVariableOnline_Tamrix(name, value);
    };
  };
  for (const Link link : {Link::kSerial, Link::kNetwork}) {
    const bool net = link == Link::kNetwork;
    ops.push_back(Op(net ? "network: read I2TTrip" : "read I2TTrip", link, {}, read("I2TTrip")));
    ops.push_back(Op(net ? "network: write KVP" : "write KVP", link, {}, put("KVP", 0.05)));
    ops.push_back(Op(net ? "network: write NV manufacturer set" : "write NV manufacturer set",
                     link, ChangedManufacturerSet,
                     [](SimWorld&, std::vector<int32_t>&) { return WRToNVMfg_Tamrix(); }));
    ops.push_back(Op(net ? "network: read NV manufacturer set" : "read NV manufacturer set", link,
                     {}, [](SimWorld&, std::vector<int32_t>&) { return RDFromNVMfg_Tamrix(); }));
  }
  ops.push_back(Op("read EncOutPPR (two bytes)", Link::kSerial, {}, read("EncOutPPR")));
  ops.push_back(Op("write EncOutPPR (two bytes)", Link::kSerial, {}, put("EncOutPPR", 40000)));
  ops.push_back(Unconfirmed(Op("read velocity (one sample)", Link::kSerial, {}, read("Velocity"))));
  ops.push_back(Unconfirmed(Op("read EEPROM word", Link::kSerial, {}, [](SimWorld&, std::vector<int32_t>& out) {
                   int32_t fpga = -1, data = -1;
                   const int32_t r = ReadUnitEEPROM_Tamrix(16, &fpga, &data);
                   out = {fpga, data};
                   return r;
                 })));
  ops.push_back(Unverified(Op("write EEPROM word", Link::kSerial, {}, [](SimWorld&, std::vector<int32_t>&) {
                   return WriteUnitEEPROM_Tamrix(200, 16, 7);
                 })));
  ops.push_back(Unconfirmed(Op("read serial number", Link::kSerial, {}, [](SimWorld&, std::vector<int32_t>& out) {
                   char text[TAMRIX_STRING_SIZE] = "unchanged";
                   const int32_t r = GetStringOnline_Tamrix("SerialNum", nullptr, text);
                   out.assign(text, text + 25);
                   return r;
                 })));
  ops.push_back(Op("read registers manufacturer set", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>&) { return RDFromDriveMfg_Tamrix(); }));
  ops.push_back(Op("write registers manufacturer set", Link::kSerial, ChangedManufacturerSet,
                 [](SimWorld&, std::vector<int32_t>&) { return WRToDriveMfg_Tamrix(); }));
  ops.push_back(Op("write NV user set", Link::kSerial, ChangedUserSet,
                 [](SimWorld&, std::vector<int32_t>&) { return WRToNVUser_Tamrix(); }));
  ops.push_back(Op("read NV user set", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>&) { return RDFromNVUser_Tamrix(); }));
  ops.push_back(Op("user file into NV", Link::kSerial,
                 [userFile](SimWorld& w) { EditedUserFile(w, userFile); },
                 [userFile](SimWorld&, std::vector<int32_t>&) {
                   return SetUserParamsNV_TamrixT(userFile.c_str());
                 },
                 0, userFile));
  ops.push_back(Unconfirmed(Op("QRV: read SINGain", Link::kSerial, {}, [](SimWorld&, std::vector<int32_t>& out) {
                   double v = -1;
                   const int32_t r = Read_QRV("SINGain", &v);
                   out = AsOutput(v);
                   return r;
                 })));
  ops.push_back(Op("QRV: write SINGain", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>&) { return Write_QRV("SINGain", 700); }));
  // A copy that sums wrong is read again after 2 s + 2 s, an MDB's reads 10 ms apart.
  ops.push_back(Op("QRV: read the drive's MDB copy", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>& out) {
                   out.assign(TAMRIX_MDB_SIZE, -1);
                   return Read_QRVMDB(out.data());
                 },
                 4000 + TAMRIX_MDB_SIZE * 10));
  ops.push_back(Unconfirmed(Op("QRV: load the motor data fields", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>& out) {
                   const int32_t r = LoadShowData_QRVMDB();
                   char text[TAMRIX_MOTOR_TEXT_SIZE] = "";
                   for (const char* field : {"Kt", "MNum", "DCYear", "MICont"}) {
                     EXPECT_EQ(GetMotorData_QRVMDB(field, text), 1);
                     out.insert(out.end(), text, text + 48);
                   }
                   return r;
                 })));
  // The drive's answer to an erase is awaited for 20 s.
  ops.push_back(Op("logic: erase", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>&) { return EraseFlash_Tamrix(); }, 20000));
  ops.push_back(Op("logic: configure", Link::kSerial, {},
                 [](SimWorld&, std::vector<int32_t>&) { return ConfigFlash_Tamrix(); }));
  ops.push_back(Op("logic: program from an ISC file", Link::kSerial,
                 [iscFile](SimWorld&) {
                   const testing_support::IscFile isc(
                       testing_support::PatternImage(testing_support::kIscImage, 5));
                   WriteWhole(iscFile, isc.Text());
                 },
                 [iscFile](SimWorld& w, std::vector<int32_t>& out) {
                   const int32_t r = HandleISCFile_Tamrix(iscFile.c_str(), 0, 0);
                   out = {static_cast<int32_t>(w.standard().programmer().Closings())};
                   return r;
                 },
                 // The ready and the finished wait: up to ten statuses of 16 s each.
                 2 * 10 * 16000));
  return ops;
}

const Operation& Find(const std::vector<Operation>& ops, const std::string& name) {
  for (const Operation& op : ops) {
    if (op.name == name) return op;
  }
  throw std::invalid_argument("no operation " + name);
}

// ---- Checks common to every run -----------------------------------------------------------------

// Value by value: what was there before, or what the clean run put there.
// A write that fails half-way leaves the bytes it has written, so the one variable being written
// when the failure came may hold neither (`halfWritten`: how many neighbouring places it spans).
template <typename Container>
void ExpectBetween(const Container& before, const Container& clean, const Container& after,
                   const char* what, const std::function<bool(size_t)>& skip = nullptr,
                   size_t halfWritten = 0) {
  ASSERT_EQ(after.size(), before.size()) << what;
  ASSERT_EQ(clean.size(), before.size()) << what;
  std::vector<size_t> neither;
  for (size_t i = 0; i < after.size(); ++i) {
    if (skip && skip(i)) continue;
    if (after[i] != before[i] && after[i] != clean[i]) neither.push_back(i);
  }
  if (!neither.empty() && neither.back() - neither.front() < halfWritten) return;
  for (const size_t i : neither) {
    ADD_FAILURE() << what << " #" << i << ": " << int64_t(after[i]) << ", before "
                  << int64_t(before[i]) << ", clean run " << int64_t(clean[i]);
  }
}

uint32_t Unanswered(const Outcome& run) {
  uint32_t n = 0;
  for (const auto& frame : run.frames) n += frame.reply ? 0 : 1;
  return n;
}

void ExpectTrustworthy(const Operation& op, FaultKind kind, const Outcome& clean,
                       const Outcome& faulted) {
  // Bounded: each exchange made, answered or not, within its reply wait, besides the pauses.
  const uint64_t bound =
      clean.elapsedMs + op.retryPausesMs + uint64_t{faulted.exchanges} * kExchangeBoundMs;
  EXPECT_LE(faulted.elapsedMs, bound)
      << "took " << faulted.elapsedMs << " ms for " << faulted.exchanges << " exchanges ("
      << Unanswered(faulted) << " unanswered)";
  // Faults that change what a reply or a write means rather than whether it comes: a byte behind
  // a reply, or a reply after its wait, is taken for the reply of the exchange that follows at
  // once (one-byte replies carry no address, and a frame can only discard what has arrived before
  // it is sent); an inverted byte or a dropped write of an address register sends the next
  // access elsewhere. Such a run must still end in time; its state is not judged here.
  if (kind == FaultKind::kGarbageByte || kind == FaultKind::kLateReply ||
      kind == FaultKind::kWrongByte || kind == FaultKind::kDropWrite) {
    return;
  }
  EXPECT_FALSE(faulted.after.inIspMode) << "the drive was left in ISP mode";
  if (faulted.status == 1 && op.unconfirmedReads && kind == FaultKind::kWrongByte) {
    // Nothing tells a wrong byte from the right one: only the result may differ.
  } else if (faulted.status == 1 && op.unverifiedWrites && kind == FaultKind::kDropWrite) {
    ExpectBetween(faulted.before.nv, clean.after.nv, faulted.after.nv, "NV word");
    return;
  } else if (faulted.status == 1) {
    EXPECT_EQ(faulted.after.output, clean.after.output) << "success with another result";
  }
  if (faulted.status == 1) {
    // A success is the clean run's success.
    EXPECT_EQ(faulted.after.nv, clean.after.nv) << "success with other NV";
    EXPECT_EQ(faulted.after.offline, clean.after.offline) << "success with another offline copy";
    EXPECT_EQ(faulted.after.qrv, clean.after.qrv) << "success with another QRV memory";
    EXPECT_EQ(faulted.after.file, clean.after.file) << "success with another file";
    for (size_t a = 0; a < faulted.after.registers.size(); ++a) {
      if (IsWorkRegister(a)) continue;
      EXPECT_EQ(faulted.after.registers[a], clean.after.registers[a])
          << "success with another register " << a;
    }
    return;
  }
  // Up to four bytes of one variable, in NV cells or registers side by side.
  ExpectBetween(faulted.before.nv, clean.after.nv, faulted.after.nv, "NV word", nullptr, 4);
  ExpectBetween(faulted.before.offline, clean.after.offline, faulted.after.offline,
                "offline value");
  ExpectBetween(faulted.before.qrv, clean.after.qrv, faulted.after.qrv, "QRV word", nullptr, 2);
  ExpectBetween(faulted.before.registers, clean.after.registers, faulted.after.registers,
                "register", IsWorkRegister, 4);
  EXPECT_TRUE(faulted.after.file == faulted.before.file) << "a failure changed the file";
}

// ---- The sweep: every fault at chosen exchanges of every operation ----------------------------

struct FaultAt {
  const char* what;
  sim::Fault fault;
};

// k counts the operation's exchanges from 1; RunOperation adds the exchanges made before it.
std::vector<FaultAt> FaultsAt(uint32_t at) {
  return {
      {"no reply", {FaultKind::kSilence, at, 1, 0}},
      {"a reply too late", {FaultKind::kLateReply, at, 1, kTooLateMs}},
      {"a wrong byte", {FaultKind::kWrongByte, at, 1, 0}},
      {"a garbage byte", {FaultKind::kGarbageByte, at, 1, 0}},
      {"a dropped write", {FaultKind::kDropWrite, at, 1, 0}},
      {"an EEPROM never ready", {FaultKind::kEepromNeverReady, at, sim::kForever, 0}},
      {"a hang-up", {FaultKind::kHangUp, at, sim::kForever, 0}},
  };
}

// All exchanges of a short operation; of a long one its first and last few and a spread between.
std::vector<uint32_t> ExchangesToHit(uint32_t n, uint32_t spread) {
  std::set<uint32_t> ks;
  if (n <= 2 * spread) {
    for (uint32_t k = 1; k <= n; ++k) ks.insert(k);
  } else {
    for (uint32_t k = 1; k <= 3; ++k) ks.insert(k);
    for (uint32_t i = 1; i < spread; ++i) ks.insert(1 + (n - 1) * i / spread);
    for (uint32_t k = n - 2; k <= n; ++k) ks.insert(k);
  }
  return {ks.begin(), ks.end()};
}

int& CasesTried() {
  static int n = 0;
  return n;
}

class FaultSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultSweep, EveryFaultEndsInTimeAndLeavesATrustworthyState) {
  const auto ops = Operations();
  const Operation& op = Find(ops, GetParam());
  const Outcome clean = RunOperation(op, std::nullopt);
  ASSERT_EQ(clean.status, 1) << "the clean rehearsal of " << op.name;
  ASSERT_GT(clean.exchanges, 0u);
  // The long logic update is only hit while it has exchanges, before and after the image.
  const uint32_t spread = clean.exchanges > 600 ? 6 : 10;
  for (const uint32_t k : ExchangesToHit(clean.exchanges, spread)) {
    for (const FaultAt& f : FaultsAt(k)) {
      SCOPED_TRACE(testing::Message() << op.name << ": " << f.what << " at exchange " << k
                                      << " of " << clean.exchanges);
      const Outcome faulted = RunOperation(op, f.fault);
      ++CasesTried();
      ExpectTrustworthy(op, f.fault.kind, clean, faulted);
      if (HasFailure()) return;
    }
  }
  RecordProperty("cases", CasesTried());
}

std::vector<std::string> OperationNames() {
  std::vector<std::string> names;
  for (const Operation& op : Operations()) names.push_back(op.name);
  return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweep, testing::ValuesIn(OperationNames()), TestName);


// ---- Named cases: the exact outcome of the faults the link and the library now handle ----------

namespace named {

// A reply that missed its wait is not taken, a second later, for the next frame's reply.
TEST(FaultCases, AReplyAfterItsWaitIsNotTakenForTheNextReply) {
  SimWorld world(DriveOptions());
  ASSERT_TRUE(world.OpenSerial());
  world.drive().Inject({FaultKind::kLateReply, world.drive().ExchangeCount() + 1, 1, kTooLateMs});
  uint32_t value = 0, reserved = 0;
  const uint64_t start = world.NowMs();
  EXPECT_EQ(GetVarFromFPGA(4, &value, &reserved), 0) << "the model register's reply came late";
  EXPECT_LE(world.NowMs() - start, kExchangeBoundMs);
  world.clock().SleepMs(1000);  // the user's next operation
  ASSERT_EQ(GetVarFromFPGA(16, &value, &reserved), 1);
  EXPECT_EQ(value, world.drive().Register(16)) << "the velocity gain, not the late model byte";
}

// A gain written while the drive does not tell its logic version would go in the format of the
// wrong logic: the write is refused with the status of that read and the register keeps its gain.
TEST(FaultCases, AGainIsNotWrittenInTheFormatOfUnknownLogic) {
  for (const Link link : {Link::kSerial, Link::kNetwork}) {
    SimWorld world(DriveOptions());
    ASSERT_TRUE(link == Link::kSerial ? world.OpenSerial() : world.OpenNetwork());
    const uint8_t gain = world.drive().Register(16);
    world.drive().Inject({FaultKind::kSilence, world.drive().ExchangeCount() + 1, 1, 0});
    EXPECT_EQ(PutVariableOnline_Tamrix("KVP", 0.05), link == Link::kSerial ? 0 : 15);
    EXPECT_EQ(world.drive().Register(16), gain);
    world.drive().ClearFaults();
    EXPECT_EQ(PutVariableOnline_Tamrix("KVP", 0.05), 1);
    EXPECT_NE(world.drive().Register(16), gain);
  }
}

// A gain or filter is read as its raw register and converted in the format of the drive's logic,
// which is read next. A drive that falls silent for either read gives a failure, never a success
// in the format of other logic (KVI raw 170 is 19.635 Hz, and 0.618 Hz read as old logic).
TEST(FaultCases, AGainIsNotReadInTheFormatOfUnknownLogic) {
  for (const Link link : {Link::kSerial, Link::kNetwork}) {
    for (const char* name : {"KVP", "KVI", "ARF0"}) {
      SCOPED_TRACE(std::string(name) + (link == Link::kSerial ? " on the serial link" : " on the network"));
      SimWorld world(DriveOptions());
      ASSERT_TRUE(link == Link::kSerial ? world.OpenSerial() : world.OpenNetwork());
      double clean = 0;
      const uint32_t before = world.drive().ExchangeCount();
      ASSERT_EQ(GetVariableOnline_Tamrix(name, &clean), 1);
      const uint32_t exchanges = world.drive().ExchangeCount() - before;
      ASSERT_GE(exchanges, 2u) << "the raw register and the logic version";
      for (uint32_t k = 1; k <= exchanges; ++k) {
        SCOPED_TRACE("no reply to exchange " + std::to_string(k));
        world.drive().Inject({FaultKind::kSilence, world.drive().ExchangeCount() + k, 1, 0});
        double value = -1;
        const int32_t status = GetVariableOnline_Tamrix(name, &value);
        world.drive().ClearFaults();
        if (status == 1) {
          EXPECT_EQ(value, clean) << "success with another value";
        } else {
          EXPECT_EQ(status, link == Link::kSerial ? 0 : 15);
        }
      }
    }
  }
}

}  // namespace named

}  // namespace
