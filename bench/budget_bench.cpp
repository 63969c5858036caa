// bench-budget: the exchange budget and the wire-time model of the main commissioning operations.
//
// Each operation runs through the whole stack (libtamrix's and libcommtamrix's code) against the
// simulated drive on virtual time, in this process. The drive's frame log says how many register
// exchanges the library made; the rules in drive_rules.cpp say, from the protocol and the
// algorithms the operations follow alone, how many they need. Where the drive paces a poll loop
// (the EEPROM's ready bit, the feedback device's flash status) the extra reads are the drive's,
// not the library's, and are shown apart.
//
// Then the same counts, with the fixed waits, become the time each operation takes on a real line
// at 19200 and at 115200 baud, and as the library runs it (its own fast phases at 115200).
//
// --check exits 1 when an operation fails or exceeds its budget (the ctest entry); without it the
// program only reports.
#include <tamrix.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/drive_rules.h"
#include "sim/standard_drive.h"
#include "support/logic_files.h"
#include "support/sim_world.h"
#include "tamrix/library.h"

namespace {

using testing_support::SimWorld;

// A factory-fresh drive with every setting's cell programmed, as m7q-sim and a drive from the
// factory have it.
sim::StandardDriveOptions FactoryDrive() {
  sim::StandardDriveOptions options;
  options.completeFactoryImage = true;
  return options;
}

// What the drive saw during one operation.
struct Observed {
  int32_t status = 0;
  uint64_t exchanges = 0;
  uint64_t drivePaced = 0;  // poll reads beyond the first of each poll loop
  uint64_t bareBytes = 0;   // bytes written outside register frames
  double virtualMs = 0;
  uint64_t waitedMs = 0;  // slept or busy-waited by the library
};

bool IsRead(const sim::FrameRecord& f, uint8_t reg) { return !f.IsWrite() && f.Register() == reg; }
bool IsWrite(const sim::FrameRecord& f, uint8_t reg) { return f.IsWrite() && f.Register() == reg; }

// Reads the drive paces: register 58 read again and again after an EEPROM operation was started
// (register 20), and the flash status (engine function 114) read again right after a status read,
// alone or behind a repeated read-status instruction.
uint64_t DrivePacedReads(const std::vector<sim::FrameRecord>& log) {
  uint64_t paced = 0;
  bool eepromPolling = false;
  bool eepromFirstSeen = false;
  const auto statusRead = [&log](size_t i) {
    return i + 2 < log.size() && IsWrite(log[i], 23) && log[i].data == 114 &&
           IsWrite(log[i + 1], 22) && IsRead(log[i + 2], 24);
  };
  const auto statusInstruction = [&log](size_t i) {
    return i + 1 < log.size() && IsWrite(log[i], 23) && log[i].data == 115 &&
           IsWrite(log[i + 1], 22) && log[i + 1].data == 0x05;
  };
  bool lastWasStatus = false;
  for (size_t i = 0; i < log.size();) {
    const sim::FrameRecord& f = log[i];
    if (IsWrite(f, 20)) {
      eepromPolling = true;
      eepromFirstSeen = false;
      lastWasStatus = false;
      ++i;
      continue;
    }
    if (eepromPolling && IsRead(f, 58)) {
      if (eepromFirstSeen) ++paced;
      eepromFirstSeen = true;
      ++i;
      continue;
    }
    eepromPolling = false;
    if (statusRead(i)) {
      if (lastWasStatus) paced += 3;
      lastWasStatus = true;
      i += 3;
      continue;
    }
    if (lastWasStatus && statusInstruction(i) && statusRead(i + 2)) {
      paced += 5;
      i += 5;
      continue;
    }
    lastWasStatus = false;
    ++i;
  }
  return paced;
}

Observed Observe(SimWorld& rig, const std::function<int32_t()>& operation) {
  rig.drive().ClearFrameLog();
  const size_t bytes0 = rig.line().Written().size();
  const uint64_t us0 = rig.clock().NowUs();
  const uint64_t waited0 = rig.observedClock().waitedMs;
  Observed seen;
  seen.status = operation();
  const auto& log = rig.drive().FrameLog();
  seen.exchanges = log.size();
  seen.drivePaced = DrivePacedReads(log);
  seen.bareBytes = rig.line().Written().size() - bytes0 - 2 * log.size();
  seen.virtualMs = double(rig.clock().NowUs() - us0) / 1000;
  seen.waitedMs = rig.observedClock().waitedMs - waited0;
  return seen;
}

// Opening the port and finding out which drive it is, as the tamrix tool does on connecting.
int32_t Identify() {
  int32_t status = UsePort(SimWorld::kComPort, 19200, 1, 0, 0, nullptr);
  if (status == 1) status = SetNode_Tamrix(0);
  int32_t model = 0, units = 0;
  if (status == 1) status = GetModelOnline_Tamrix(&model) == 1 ? 1 : 2;
  if (status == 1) status = GetModeOnline_Tamrix(&units) == 1 ? 1 : 3;
  char text[TAMRIX_STRING_SIZE] = {};
  if (status == 1) status = GetStringOnline_Tamrix("VerLW", nullptr, text);
  if (status == 1) status = GetStringOnline_Tamrix("SerialNum", nullptr, text);
  return status;
}

// The library calls of the tool's verbs (tools/tamrix/commands*.cpp), copied here call for call
// because the tool's commands open their drive through a session of their own (port, simulator
// process, output) that this in-process drive cannot stand behind. Each session reads only what
// its verb needs.
int32_t OpenPort() { return UsePort(SimWorld::kComPort, 19200, 1, 0, 0, nullptr); }

// The logic version text; none on logic below 3.
std::string LogicText() {
  char firmware[TAMRIX_STRING_SIZE] = {};
  (void)GetStringOnline_Tamrix("VerLW", nullptr, firmware);
  return firmware;
}

// A value's choice text, as the tool shows an enumerated value.
void ChoiceText(const char* name, double value) {
  char text[TAMRIX_COMBINED_FAULTS_SIZE] = {};
  if (GetValIdx_Tamrix(name, 0, nullptr) != -1) (void)GetValStr_Tamrix(name, int32_t(value), text);
}

int32_t ToolInfo() {
  int32_t status = OpenPort();
  int32_t model = 0;
  if (status == 1) status = GetModelOnline_Tamrix(&model);
  if (status == 1) (void)LogicText();
  int32_t driveType = 0;
  if (status == 1) status = GetDriveType_Tamrix(&driveType);
  double opMode = 0, setupS21 = 0, fault = 0;
  if (status == 1) status = GetVariableOnline_Tamrix("OpMode", &opMode);
  if (status == 1) ChoiceText("OpMode", opMode);
  if (status == 1) status = GetVariableOnline_Tamrix("SetupS2-1", &setupS21);
  if (status == 1) status = GetVariableOnline_Tamrix("FaultCode", &fault);
  if (status == 1) ChoiceText("FaultCode", fault);
  char serial[TAMRIX_STRING_SIZE] = {};
  if (status == 1) status = GetStringOnline_Tamrix("SerialNum", nullptr, serial);
  if (status == 1) ChoiceText("Model", model);
  ClosePort();
  return status;
}

int32_t ToolList() {
  int32_t status = OpenPort();
  int32_t model = 0, units = 0;
  if (status == 1) status = GetModelOnline_Tamrix(&model);
  if (status == 1) status = GetModeOnline_Tamrix(&units);
  const std::string firmware = status == 1 ? LogicText() : "";
  double logicVersion = 0;
  if (status == 1) status = GetVariableOnline_Tamrix("LogicVer", &logicVersion);
  std::vector<std::string> names;
  for (int32_t position = 1; status == 1 && position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    if (GetVarName_Tamrix(position, name)) names.emplace_back(name);
  }
  std::vector<const char*> texts;
  for (const auto& name : names) texts.push_back(name.c_str());
  const auto count = int32_t(texts.size());
  std::vector<int32_t> flags(names.size(), 0);
  if (status == 1) status = GetParamsEnabled_Tamrix(texts.data(), count, 0, flags.data());
  std::vector<int32_t> datatypes(names.size()), statuses(names.size());
  std::vector<double> mins(names.size()), maxs(names.size()), defs(names.size());
  std::vector<char> unitTexts(names.size() * TAMRIX_UNIT_SIZE);
  // The tool lists a variable whatever its properties answer (99 without a unit text).
  if (status == 1) {
    (void)GetProps_Tamrix(texts.data(), count, datatypes.data(), mins.data(), maxs.data(),
                          defs.data(), unitTexts.data(), TAMRIX_UNIT_SIZE, statuses.data());
  }
  for (size_t i = 0; status == 1 && i < names.size(); ++i) {
    bool flag = false;
    ReadOnly_Tamrix(texts[i], &flag);
    ForUser_Tamrix(texts[i], &flag);
    bool mfg = false;
    NVParaForLogic_Tamrix(texts[i], int32_t(logicVersion), &flag, &mfg);
    int32_t dynamic = 0;
    GetParamStaticOrDynamic_Tamrix(texts[i], &dynamic);
    ParamSupportedByVersion_Tamrix(texts[i], firmware.c_str(), int32_t(logicVersion), &flag);
  }
  ClosePort();
  return status;
}

// `tamrix params save FILE`.
int32_t ToolParamsSave(const std::string& file) {
  int32_t status = OpenPort();
  if (status == 1) (void)LogicText();
  if (status == 1) status = RDFromDriveUser_Tamrix();
  if (status == 1) status = WRToFileUser_Tamrix(file.c_str());
  ClosePort();
  return status;
}

// `tamrix motor show`: the fields loaded, then each formatted with its unit.
int32_t ToolMotorShow() {
  int32_t status = OpenPort();
  if (status == 1) status = LoadShowData_QRVMDB();
  for (const char* field : {"MNum", "MPoles", "Kt", "RLim"}) {
    char text[TAMRIX_MOTOR_TEXT_SIZE] = {};
    char unit[TAMRIX_UNIT_SIZE] = {};
    if (status == 1) status = GetMotorData_QRVMDB(field, text);
    GetDataUnit_QRVMDB(field, unit);
  }
  ClosePort();
  return status;
}

// `tamrix params diff drive nv` once the drive is identified, as the tool runs it: the user set
// from the registers into node 1 and from NV into node 2, each node's file set listed through a
// parameter file, every variable compared on the two nodes, node 0 made current again.
int32_t CompareRegistersWithNv(const std::string& listing) {
  struct Side {
    int32_t node;
    int32_t (*load)();
  };
  for (const Side side : {Side{1, RDFromDriveUser_Tamrix}, Side{2, RDFromNVUser_Tamrix}}) {
    int32_t status = SetupOfflineNode_Tamrix(side.node);
    if (status == 1) status = SetNode_Tamrix(side.node);
    if (status == 1) status = side.load();
    if (status == 1) status = WRToFileUser_Tamrix(listing.c_str());
    if (status != 1) return status;
  }
  for (int32_t position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    if (!GetVarName_Tamrix(position, name)) continue;
    for (int32_t node : {1, 2}) {
      double value = 0;
      if (SetNode_Tamrix(node) != 1) return 23;
      (void)GetVariable_Tamrix(name, &value);
    }
  }
  return SetNode_Tamrix(0);
}

struct Row {
  std::string name;
  Observed seen;
  bench::Cost rules;
  std::string note;

  int64_t Excess() const {
    return int64_t(seen.exchanges - seen.drivePaced) - int64_t(rules.exchanges);
  }
  bool Failed() const { return seen.status != 1; }
};

// A motor database like the drive's copy with `pairs` pairs of words changed and the byte sum
// kept, so that its checksum stays right.
std::vector<int32_t> ChangedDatabase(sim::StandardDrive& standard, size_t pairs) {
  const auto copy = standard.window().Bytes(0, sim::qrv::kMotorDatabaseSize);
  std::vector<int32_t> values(copy.begin(), copy.end());
  // One byte up and one down in each pair of words, where both have room.
  size_t done = 0;
  for (size_t up = 2; up + 2 < 380 && done < pairs; up += 4) {
    const size_t down = up + 2;
    if (values[up] < 255 && values[down] > 0) {
      ++values[up];
      --values[down];
      ++done;
    }
  }
  return values;
}

size_t ChangedWords(sim::StandardDrive& standard, const std::vector<int32_t>& values) {
  const auto copy = standard.window().Bytes(0, sim::qrv::kMotorDatabaseSize);
  size_t changed = 0;
  for (size_t k = 0; k < copy.size() / 2; ++k) {
    changed += values[2 * k] != copy[2 * k] || values[2 * k + 1] != copy[2 * k + 1];
  }
  return changed;
}

size_t ProgrammedPages(const std::vector<uint8_t>& image) {
  size_t pages = 0;
  for (size_t at = 0; at < image.size(); at += 256) {
    const auto end = image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 256, image.size()));
    pages += std::any_of(image.begin() + static_cast<std::ptrdiff_t>(at), end,
                         [](uint8_t b) { return b != 0xFF; });
  }
  return pages;
}

std::vector<Row> RunOperations(const testing_support::ScratchDirectory& scratch) {
  std::vector<Row> rows;
  bench::ProtocolRules rules{bench::DriveFacts{}};
  const sim::StandardDriveOptions standard = FactoryDrive();

  {
    SimWorld rig(standard);
    rows.push_back({"identify a drive", Observe(rig, Identify), rules.Identify(), ""});
  }
  {
    SimWorld rig(standard);
    rows.push_back({"tamrix info", Observe(rig, ToolInfo), rules.Info(), ""});
  }
  {
    SimWorld rig(standard);
    rows.push_back({"tamrix list", Observe(rig, ToolList), rules.List(), ""});
  }
  {
    SimWorld rig(standard);
    const std::string file = scratch.Write("saved.txt", "");
    rows.push_back({"tamrix params save",
                    Observe(rig, [&] { return ToolParamsSave(file); }), rules.ParamsSave(), ""});
  }
  {
    SimWorld rig(standard);
    rows.push_back({"tamrix motor show", Observe(rig, ToolMotorShow), rules.MotorShow(), ""});
  }
  {
    SimWorld rig(standard);
    Identify();
    rows.push_back({"read the user set from the registers", Observe(rig, RDFromDriveUser_Tamrix),
                    rules.ReadUserSetFromRegisters(), ""});
    rows.push_back({"write the user set to NV", Observe(rig, WRToNVUser_Tamrix),
                    rules.WriteUserSetToNv(), ""});
  }
  {
    SimWorld rig(standard);
    Identify();
    const std::string listing = scratch.Write("listing.txt", "");
    rows.push_back({"params diff drive nv",
                    Observe(rig, [&] { return CompareRegistersWithNv(listing); }),
                    rules.CompareRegistersWithNv(), ""});
  }
  {
    SimWorld rig(standard);
    Identify();
    const std::string file = scratch.Write("user.txt", "");
    rows.push_back({"parameter file from the drive's NV",
                    Observe(rig, [&] { return GetUserParamsNV_TamrixT(file.c_str()); }),
                    rules.WriteParameterFileFromNv(), ""});
  }
  {
    SimWorld rig(standard);
    Identify();
    std::vector<int32_t> values(sim::qrv::kMotorDatabaseSize);
    rows.push_back({"read the motor database", Observe(rig, [&] { return Read_QRVMDB(values.data()); }),
                    rules.ReadMotorDatabase(), ""});
  }
  for (const auto generation : {sim::QrvGeneration::kFirst, sim::QrvGeneration::kSecond}) {
    sim::StandardDriveOptions options = standard;
    options.feedback.generation = generation;
    SimWorld rig(options);
    Identify();
    const std::vector<int32_t> values = ChangedDatabase(rig.standard(), 4);
    const int32_t aux = 0, rdsin = 40;
    const size_t changed = ChangedWords(rig.standard(), values);
    const Observed seen = Observe(rig, [&] {
      return Write_Verify_QRVMDB_v2(values.data(), &aux, &rdsin);
    });
    if (generation == sim::QrvGeneration::kFirst) {
      rows.push_back({"write the motor database, generation 1", seen,
                      rules.WriteMotorDatabaseFirstGeneration(changed),
                      std::to_string(changed) + " words changed"});
    } else {
      const size_t pages = ProgrammedPages(rig.standard().feedback().Image());
      rows.push_back({"write the motor database, generation 2", seen,
                      rules.WriteMotorDatabaseSecondGeneration(pages),
                      std::to_string(pages) + " pages programmed"});
    }
  }
  {
    SimWorld rig(standard);
    Identify();
    const testing_support::IscFile isc(
        testing_support::PatternImage(testing_support::kIscImage, 7));
    const std::string file = scratch.Write("logic.isc", isc.Text());
    rows.push_back({"program an ISC image",
                    Observe(rig, [&] { return HandleISCFile_Tamrix(file.c_str(), 0, 0); }),
                    rules.ProgramIsc(), ""});
  }
  {
    SimWorld rig(standard);
    Identify();
    testing_support::I00File i00;
    i00.segments.push_back({0, testing_support::PatternImage(testing_support::kI00Image, 9)});
    const std::string file = scratch.Write("logic.i00", i00.Text());
    rows.push_back({"program an I00 image",
                    Observe(rig, [&] { return HandleI00File_Tamrix(file.c_str(), 0, 0); }),
                    rules.ProgramI00(), ""});
  }
  return rows;
}

// Each variable of the parameter sets moved on its own, for finding which one a set operation's
// mismatch comes from.
void PrintPerVariable() {
  SimWorld rig(FactoryDrive());
  Identify();
  (void)RDFromDriveUser_Tamrix();
  bench::ProtocolRules rules{bench::DriveFacts{}};
  tamrix::RegisterMap& registers = tamrix::Library().registers;
  std::printf("%-18s %-10s %9s %8s %9s\n", "variable", "transfer", "measured", "paced", "required");
  for (const auto& v : bench::kVariables) {
    if (!bench::InTransferSet(v)) continue;
    struct Way {
      const char* name;
      std::function<int32_t()> run;
      bench::Cost rule;
    };
    const Way ways[] = {
        {"registers", [&] { return registers.LoadNodeFromFPGA(v.name, 0); },
         rules.LoadFromRegisters(v)},
        {"from NV", [&] { return registers.LoadNodeFromNV(v.name, 0); }, rules.LoadFromNv(v)},
        {"to NV", [&] { return registers.StoreNodeToNV(v.name, 0); }, rules.StoreToNv(v)},
    };
    for (const Way& way : ways) {
      if (way.name == std::string("to NV") && !bench::InUserWriteSet(v)) continue;
      const Observed seen = Observe(rig, way.run);
      if (seen.exchanges - seen.drivePaced == way.rule.exchanges && seen.status == 1) continue;
      std::printf("%-18s %-10s %9llu %8llu %9llu  status %d\n", v.name, way.name,
                  (unsigned long long)seen.exchanges, (unsigned long long)seen.drivePaced,
                  (unsigned long long)way.rule.exchanges, seen.status);
    }
  }
}

void PrintBudget(const std::vector<Row>& rows) {
  std::printf("Exchange budget: register exchanges the simulated drive logged, against the number\n"
              "the protocol and the algorithms require (drive-paced: poll reads beyond\n"
              "the first that the drive's EEPROM or flash asked for by staying busy)\n\n");
  std::printf("%-40s %9s %8s %9s %9s %7s %10s %10s  %s\n", "operation", "measured", "paced",
              "library", "required", "excess", "bytes", "required", "");
  for (const Row& r : rows) {
    std::printf("%-40s %9llu %8llu %9llu %9llu %7lld %10llu %10llu  %s%s\n", r.name.c_str(),
                (unsigned long long)r.seen.exchanges, (unsigned long long)r.seen.drivePaced,
                (unsigned long long)(r.seen.exchanges - r.seen.drivePaced),
                (unsigned long long)r.rules.exchanges, (long long)r.Excess(),
                (unsigned long long)r.seen.bareBytes, (unsigned long long)r.rules.bytesOut,
                r.Failed() ? ("FAILED status " + std::to_string(r.seen.status) + " ").c_str() : "",
                r.note.c_str());
  }
  std::printf("\n(bytes: bare bytes sent on the logic-programming channel, measured and required)\n");
}

void PrintWireTime(const std::vector<Row>& rows, const bench::LineRates& rates) {
  std::printf("\nWire time on a real line (11 bits a character; one exchange %.3f ms at %.0f baud, "
              "%.3f ms at %.0f baud;\nEEPROM busy %.0f ms after each write; waits: the fixed waits "
              "and sleeps the algorithms prescribe)\n\n",
              bench::ExchangeMs(rates.slowBaud), rates.slowBaud, bench::ExchangeMs(rates.fastBaud),
              rates.fastBaud, rates.eepromBusyMs);
  std::printf("%-40s %9s %9s %11s %11s %11s %11s\n", "operation", "waits", "waited",
              "all 19200", "all 115200", "as run", "simulated");
  for (const Row& r : rows) {
    std::printf("%-40s %7.2f s %7.2f s %9.2f s %9.2f s %9.2f s %9.2f s\n", r.name.c_str(),
                double(r.rules.waitMs) / 1000, double(r.seen.waitedMs) / 1000,
                bench::WireMs(r.rules, rates.slowBaud, rates) / 1000,
                bench::WireMs(r.rules, rates.fastBaud, rates) / 1000,
                bench::WireMsAsRun(r.rules, rates) / 1000, r.seen.virtualMs / 1000);
  }
  std::printf("\n(waited: what the library slept and busy-waited on the simulated drive, its own\n"
              "pauses while a reply byte is late included; as run: the feedback-device and\n"
              "logic-update operations switch the line to 115200 themselves where the drive allows\n"
              "it; simulated: the operation's duration on the\n"
              "in-process drive's virtual clock, its line at the rate the library set)\n");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Exchange budget and wire-time model of the main commissioning operations, run "
               "against the simulated drive in this process on virtual time."};
  bool check = false;
  bench::LineRates rates;
  app.add_flag("--check", check, "Exit 1 if an operation fails or exceeds its budget of exchanges, bytes or waits");
  app.add_option("--eeprom-busy-ms", rates.eepromBusyMs, "EEPROM write time of the drive")
      ->capture_default_str();
  bool perVariable = false;
  app.add_flag("--per-variable", perVariable,
               "Only list the set variables whose own transfer differs from its budget");
  CLI11_PARSE(app, argc, argv);
  if (perVariable) {
    PrintPerVariable();
    return 0;
  }

  const testing_support::ScratchDirectory scratch;
  const std::vector<Row> rows = RunOperations(scratch);
  PrintBudget(rows);
  PrintWireTime(rows, rates);

  bool within = true;
  for (const Row& r : rows) {
    if (r.Failed() || r.Excess() > 0 || r.seen.bareBytes > r.rules.bytesOut ||
        r.seen.waitedMs > r.rules.waitMs) {
      std::fprintf(stderr, "bench-budget: %s %s\n", r.name.c_str(),
                   r.Failed() ? "failed" : "exceeds its budget of exchanges, bytes or waits");
      within = false;
    }
  }
  std::printf("\n%s\n", within ? "no operation exceeds its budget"
                               : "an operation failed or exceeds its budget");
  return check && !within ? 1 : 0;
}
