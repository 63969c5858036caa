// An independent copy on purpose: these rules and their variable table are not the library's.
// What the main commissioning operations need from the serial line, counted from the drive's
// protocol and the algorithms the library follows, not from the library's code: how many
// register exchanges (two bytes out, one back), how many bare bytes on the logic-programming
// channel, which fixed waits, and where the drive itself paces the client (the EEPROM's ready bit,
// the feedback device's flash status). The budget benchmark sets these against what the simulated
// drive saw.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace bench {

// Catalogue flags the parameter sets are drawn by (bit k is flag byte k of the catalogue record).
enum VariableFlag : uint32_t {
  kUser = 1u << 1,
  kNv = 1u << 2,
  kNetworkWritable = 1u << 3,
  kListed = 1u << 11,
  kPresented = 1u << 12,
  kTransferred = 1u << 13,
};

struct DriveVariable {
  const char* name;
  uint32_t flags;
  int minLogicVersion;
  int conversionCode;
  int fpgaAddress;  // -1: no register
  int eepromCell;   // -1: not kept in EEPROM
  int bytes;        // 0: no register entry (a composite); 12: two bytes, written without read-back
  bool status;      // the drive changes it by itself: one sample instead of two agreeing reads
  int formatCode;   // 752: a biquad coefficient behind the indirect registers 42/108
};

// The hand-written table's own count (drive_variables.cpp), apart from the library's.
inline constexpr size_t kDriveVariables = 159;
extern const std::array<DriveVariable, kDriveVariables> kVariables;

// The line traffic and waits of one operation.
struct Cost {
  uint64_t exchanges = 0;      // register frames
  uint64_t fastExchanges = 0;  // of those, the ones made while the operation runs the line fast
  uint64_t eepromPolls = 0;    // EEPROM writes confirmed by polling the ready bit (one read each
                               // is in `exchanges`; the drive decides how many more)
  uint64_t flashPolls = 0;     // flash status polls (one status read each is in `exchanges`)
  uint64_t waitMs = 0;         // fixed waits and sleeps
  uint64_t bytesOut = 0;       // bare bytes on the logic-programming channel
  uint64_t bytesIn = 0;        // status bytes the drive sends on it (at least this many)
  uint64_t fastBytes = 0;      // of the bare bytes, those sent or received at the fast rate
};

// The drive the operations run against, as far as the counts depend on it.
struct DriveFacts {
  int logicVersion = 4;
  std::string firmwareText = "4.2A";
  size_t serialNumberLength = 11;
  int driveType = 1;            // 1: the serial (-XA) variant
  bool fastRateAllowed = true;  // setup switch bit 3 of register 25 clear
  // The settings the enable rules branch on, as the factory programs them: operating mode chosen
  // by S2-1, analog command, commutation chosen by S2-2, the QRV feedback device.
  int opMode = 2;
  int cmdSrc = 0;
  int commMode = 0;
  int fbType = 15;
  int fbSrc = 0;  // read on the network variant only
};

// One place where the drive paces a poll loop, for the wire-time model.
struct LineRates {
  double slowBaud = 19200;
  double fastBaud = 115200;
  double eepromBusyMs = 4;  // how long the drive's EEPROM stays busy after a write
};

class ProtocolRules {
 public:
  explicit ProtocolRules(DriveFacts facts) : facts_(std::move(facts)) {}

  // Open the port, select node 0, read model, units, logic version text and serial number.
  Cost Identify();
  // The verbs of the tamrix tool, as frame_minimum.md derives them: `tamrix info`, `tamrix list`,
  // `tamrix params save` (the user set from the registers into a file), `tamrix motor show`;
  // `tamrix motor save` is ReadMotorDatabase.
  Cost Info();
  Cost List();
  Cost ParamsSave();
  Cost MotorShow();
  // RDFromDriveUser_Tamrix.
  Cost ReadUserSetFromRegisters();
  // RDFromNVUser_Tamrix.
  Cost ReadUserSetFromNv();
  // `tamrix params diff drive nv` on a drive already identified: the user set from the
  // registers into one offline node and from NV into another, compared offline, and node 0 made
  // current again.
  Cost CompareRegistersWithNv();
  // One sample of a variable as `tamrix monitor` takes it (GetVariableOnline_Tamrix), and one
  // reading of `samples` samples with its unit text (GetParmMeanRMS_Tamrix).
  Cost SampleOnline(std::string_view name);
  Cost SampleMeanAndSpread(std::string_view name, uint64_t samples);
  // WRToNVUser_Tamrix on the serial link.
  Cost WriteUserSetToNv();
  // GetUserParamsNV_TamrixT.
  Cost WriteParameterFileFromNv();
  // Read_QRVMDB, with a drive copy whose checksum is right.
  Cost ReadMotorDatabase();
  // Write_Verify_QRVMDB_v2 on a generation 1 device where `changedWords` of the 192 database
  // words differ from the drive's copy.
  Cost WriteMotorDatabaseFirstGeneration(size_t changedWords);
  // Write_Verify_QRVMDB_v2 on a generation 2 device whose rewritten image has `programmedPages`
  // pages of 256 bytes that are not all 0xFF.
  Cost WriteMotorDatabaseSecondGeneration(size_t programmedPages);
  // HandleISCFile_Tamrix and HandleI00File_Tamrix, programming.
  Cost ProgramIsc();
  Cost ProgramI00();

  // One variable of a parameter set on its own, node 0: into the drive's NV, from it, and from
  // the drive's registers.
  Cost StoreToNv(const DriveVariable& v);
  Cost LoadFromNv(const DriveVariable& v);
  Cost LoadFromRegisters(const DriveVariable& v);

 private:
  void Exchange(uint64_t n);
  void Wait(uint64_t ms) { cost_.waitMs += ms; }
  void Bytes(uint64_t out, uint64_t in);
  Cost Take();

  // Register commands.
  void GetEeprom();
  void PutEeprom();
  // Register map.
  void ReadRegister(const DriveVariable& v);
  void ReadRegister(std::string_view name);
  void ReadRegisterNv(const DriveVariable& v);
  void WriteRegisterUnchecked(const DriveVariable& v);
  void WriteRegisterNv(const DriveVariable& v);
  void StoreNodeToNv(const DriveVariable& v);
  // Parameter sets.
  void LoadUserSetFromNv();
  void ConversionReads(int conversionCode);
  void ReadMtrByte() { Exchange(5); }
  void ReadMtrByteLow() { Exchange(3); }
  // Online access.
  void ReadVariableOnline(std::string_view name);
  void WriteVariableOnline(std::string_view name);
  void GetModelOnline() { ReadVariableOnline("Model"); }
  void GetModeOnline();
  void GetVersionText();
  void GetSerialNumber();
  // Opening the port as a front end does it: node 0 selected, model, units and the logic version
  // text.
  void OpenSession();
  void EnabledStates();
  void PropertiesAtOnce();
  void OfflineGet(const DriveVariable& v);
  void UserFileFromNode0();
  // Feedback device.
  void EnterDiagnostics();
  void LeaveDiagnostics();
  void SleepFlushSleep(uint64_t ms) { Wait(2 * ms); }
  void MicrowireInstruction() { Exchange(1 + 33 + 1); }
  void MicrowireReadWord() { Exchange(1 + 33 + 16 * 3 + 2 + 1); }
  void MicrowireWriteWord();
  void FlashWrite() { Exchange(2); }
  void FlashRead() { Exchange(3); }
  void FlashSetAddress() { Exchange(3 * 2 + 3 * 3); }
  void FlashStatusPoll();
  void FlashReadImage();
  void GenerationCheck();
  void WriteQrvParameter();
  // Logic update.
  void ProgrammingRun(size_t blocks, size_t blockBytes);

  DriveFacts facts_;
  Cost cost_;
  bool fast_ = false;
};

const DriveVariable& Variable(std::string_view name);
bool InTransferSet(const DriveVariable& v);
bool InUserWriteSet(const DriveVariable& v);
bool InUserFileSet(const DriveVariable& v);

// Wire time of one register exchange (three characters of 11 bits) at `baud`, in milliseconds.
double ExchangeMs(double baud);
// The operation's time on a real line: every exchange and byte at `baud`, the fixed waits, and
// the EEPROM's busy time where the drive paces the ready poll.
double WireMs(const Cost& cost, double baud, const LineRates& rates);
// The same with the operation's fast phases at the fast rate, as the library runs it.
double WireMsAsRun(const Cost& cost, const LineRates& rates);

}  // namespace bench
