#include "bench/drive_rules.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

constexpr double kBitsPerCharacter = 11;  // start, 8 data, odd parity, stop
constexpr double kCharactersPerExchange = 3;

bool IsCurrentLimit(std::string_view name) { return name == "ILmtPlus" || name == "ILmtMinus"; }

// Conversions whose floating-point byte format changed between logic versions take the version
// from the drive on node 0; DeadBand's conversion looks up the logic's major version in the
// motor-data window for its field width.
bool VersionDependent(int code) { return (code >= 26 && code <= 29) || code == 32; }

// Biquad coefficients, indirect through registers 42 and 108.
constexpr int kIndirect = 752;

int FpgaBytes(const DriveVariable& v) { return v.bytes == 12 ? 2 : v.bytes; }

}  // namespace

const DriveVariable& Variable(std::string_view name) {
  for (const auto& v : kVariables) {
    if (name == v.name) return v;
  }
  throw std::invalid_argument("no drive variable " + std::string(name));
}

bool InTransferSet(const DriveVariable& v) {
  return (v.flags & kNv) && (v.flags & kTransferred);
}
bool InUserWriteSet(const DriveVariable& v) {
  return (v.flags & kListed) && (v.flags & kNv) && (v.flags & kUser) && (v.flags & kTransferred);
}
bool InUserFileSet(const DriveVariable& v) {
  return (v.flags & kListed) && (v.flags & kNv) && (v.flags & kUser) && (v.flags & kPresented);
}

void ProtocolRules::Exchange(uint64_t n) {
  cost_.exchanges += n;
  if (fast_) cost_.fastExchanges += n;
}

void ProtocolRules::Bytes(uint64_t out, uint64_t in) {
  cost_.bytesOut += out;
  cost_.bytesIn += in;
  if (fast_) cost_.fastBytes += out + in;
}

Cost ProtocolRules::Take() {
  Cost taken = cost_;
  cost_ = Cost{};
  fast_ = false;
  return taken;
}

// ---- Register commands ----------------------------------------------------------------------

// Word address and read operation, a fixed 6 ms for the EEPROM, then the word's two bytes.
void ProtocolRules::GetEeprom() {
  Exchange(2);
  Wait(6);
  Exchange(2);
}

// Write enable, data, address and write operation, then the ready bit (read at least once).
void ProtocolRules::PutEeprom() {
  Exchange(6);
  Exchange(1);
  ++cost_.eepromPolls;
}

// ---- Register map ---------------------------------------------------------------------------

void ProtocolRules::ReadRegister(const DriveVariable& v) {
  // The current limits' layout follows the drive's logic version, read with every access.
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");
  if (v.formatCode == kIndirect) {
    Exchange(4);  // index, low byte, index + 1, high byte
    return;
  }
  Exchange(static_cast<uint64_t>(FpgaBytes(v)) * (v.status ? 1 : 2));
}

void ProtocolRules::ReadRegister(std::string_view name) { ReadRegister(Variable(name)); }

void ProtocolRules::ReadRegisterNv(const DriveVariable& v) {
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");
  if (v.formatCode == kIndirect) {
    PutEeprom();
    GetEeprom();
    PutEeprom();
    GetEeprom();
    return;
  }
  // Every cell twice: the first pass checks the top cell's register address.
  for (int pass = 0; pass < 2; ++pass) {
    for (int cell = 0; cell < FpgaBytes(v); ++cell) GetEeprom();
  }
}

void ProtocolRules::WriteRegisterUnchecked(const DriveVariable& v) {
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");
  if (v.formatCode == kIndirect) {
    Exchange(16 * 4);  // the whole block of sixteen coefficients
    return;
  }
  switch (v.bytes) {
    case 1: Exchange(1 + 1 + 1); break;      // current byte, write, read back
    case 2: Exchange(1 + 2 + 2); break;      // lower byte, two writes, read back
    case 12: Exchange(1 + 2); break;         // no read-back
    default: Exchange(2ull * static_cast<uint64_t>(v.bytes)); break;  // writes, read back
  }
}

void ProtocolRules::WriteRegisterNv(const DriveVariable& v) {
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");
  if (v.formatCode == kIndirect) {
    for (int cell = 0; cell < 4; ++cell) PutEeprom();
    return;
  }
  const int cells = FpgaBytes(v);
  if (cells <= 2) GetEeprom();  // the current byte, or the lower byte, that the field shares
  for (int cell = 0; cell < cells; ++cell) PutEeprom();
  for (int cell = 0; cell < cells; ++cell) GetEeprom();  // read back
}

void ProtocolRules::StoreNodeToNv(const DriveVariable& v) {
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");  // old logic keeps a two-bit code
  WriteRegisterNv(v);
}

Cost ProtocolRules::StoreToNv(const DriveVariable& v) {
  StoreNodeToNv(v);
  return Take();
}

Cost ProtocolRules::LoadFromNv(const DriveVariable& v) {
  ReadRegisterNv(v);
  return Take();
}

Cost ProtocolRules::LoadFromRegisters(const DriveVariable& v) {
  ReadRegister(v);
  return Take();
}

void ProtocolRules::ConversionReads(int code) {
  if (VersionDependent(code)) ReadRegister("LogicVer");
  if (code == 14) ReadMtrByte();
}

// ---- Online access --------------------------------------------------------------------------

void ProtocolRules::ReadVariableOnline(std::string_view name) {
  const DriveVariable& v = Variable(name);
  if (IsCurrentLimit(name)) ReadRegister("LogicVer");
  switch (v.conversionCode) {
    case 3:
      for (const char* bit : {"AFBHallsDis", "AFBDivisorSrc", "AFBEnDatEnb", "AFBSrc", "AFBMitEn"})
        ReadRegister(bit);
      return;
    case 601:
    case 602:
      for (const char* part : {"PWMMinus", "PWMPlus", "CmdSrc"}) ReadRegister(part);
      return;
    case 701: Exchange(2); return;  // two fault registers, one sample each
    case 751: ReadRegister("HstSet"); return;
    default:
      ReadRegister(v);
      if (v.conversionCode >= 10) ConversionReads(v.conversionCode);
      return;
  }
}

void ProtocolRules::WriteVariableOnline(std::string_view name) {
  const DriveVariable& v = Variable(name);
  if (v.conversionCode >= 10) ConversionReads(v.conversionCode);
  if (IsCurrentLimit(name)) ReadRegister("LogicVer");
  WriteRegisterUnchecked(v);
}

void ProtocolRules::GetModeOnline() {
  ReadVariableOnline("OpMode");
  ReadRegister("SetupS2-1");
}

// The logic version text: window bytes 511, 510 and 509, with the window address put back.
void ProtocolRules::GetVersionText() {
  ReadVariableOnline("LogicVer");
  ReadVariableOnline("MTRAddress");
  for (int i = 0; i < 3; ++i) ReadMtrByte();
  WriteVariableOnline("MTRAddress");
}

// One EEPROM cell per character from cell 255 down, and the cell that ends the text.
void ProtocolRules::GetSerialNumber() {
  ReadVariableOnline("LogicVer");
  const size_t cells = std::min<size_t>(facts_.serialNumberLength + 1, 24);
  for (size_t i = 0; i < cells; ++i) GetEeprom();
}

// The offline value of node 0: only the current-limit rule and the conversions that consult the
// drive touch the line.
void ProtocolRules::OfflineGet(const DriveVariable& v) {
  if (IsCurrentLimit(v.name)) ReadRegister("LogicVer");
  if (v.conversionCode >= 10 && v.conversionCode <= 599) ConversionReads(v.conversionCode);
}

// ---- Operations -----------------------------------------------------------------------------

void ProtocolRules::OpenSession() {
  ReadVariableOnline("LogicVer");  // selecting node 0 lays the map out for its logic
  GetModelOnline();
  GetModeOnline();
  GetVersionText();
}

Cost ProtocolRules::Identify() {
  OpenSession();
  GetSerialNumber();
  return Take();
}

// What info shows: the model, the version text, the operating mode with S2-1 for the units
// (modes 1 and 3 both give velocity, so the mode is read as itself), the fault code (a status
// register, one sample) and the serial number. Nothing is converted: no node selection, no units
// for the library.
Cost ProtocolRules::Info() {
  GetModelOnline();
  GetVersionText();
  ReadVariableOnline("OpMode");
  ReadRegister("SetupS2-1");
  ReadVariableOnline("FaultCode");
  GetSerialNumber();
  return Take();
}

// Whether every catalogue variable is enabled on node 0, asked at once: each variable the rules
// consult is read once, and only where the drive's variant and settings lead a rule to it.
void ProtocolRules::EnabledStates() {
  std::vector<std::string_view> read;
  const auto need = [&](std::string_view name) {
    if (std::find(read.begin(), read.end(), name) != read.end()) return;
    read.push_back(name);
    if (name == "LogicVer" || name == "FbType" || name == "FBSrc" || name == "AuxFBType") {
      ReadVariableOnline(name);  // read as values
    } else {
      ReadRegister(name);
    }
  };
  const int variant = facts_.driveType;
  const int mode = facts_.opMode;
  need("OpMode");  // every rule starts there
  if (variant == 1) {
    if (mode == 2) need("SetupS2-1");  // ARF0/ARF1, KVI and KVP in mode 2
    need("CmdSrc");                    // Command
    need("SelQRVParam");               // the current-loop settings, KVP
    if (mode == 3) need("PosCmdSrc");  // EncOut, EncOutPPR
  } else if (variant == 2) {
    need("FBSrc");  // CommMode, the current-loop settings, KVP, the QRV rule
    if (facts_.fbSrc == 0) need("SelQRVParam");
    need("AuxFBType");  // read online from its five registers
  }
  // SelQRVParam's gate: on logic 4 and above the feedback type, below it the firmware text.
  need("LogicVer");
  if (facts_.logicVersion >= 4) need("FbType");
  // The QRV rule, which QRVSpan, QRVExtFaults, QRVPosMT and QRVDiag take without the gate.
  if (variant != 2 || facts_.fbSrc != 1) {
    need("CommMode");
    if (facts_.commMode == 0) need("SetupS2-2");
  }
}

// The properties of every catalogue variable on node 0, asked at once: each register an answer
// depends on is read once. The unit texts and "CmdSrc" (a retired 3 is written back as 2) go by
// the command source; the current limits and the conversions whose format changed by the logic
// version; "CmdGain" and "CmdOffset" by the command pair; "DeadBand"'s conversion by the logic's
// major version in the memory window.
void ProtocolRules::PropertiesAtOnce() {
  std::vector<std::string_view> read;
  const auto need = [&](std::string_view name) {
    if (std::find(read.begin(), read.end(), name) != read.end()) return;
    read.push_back(name);
    if (name == "window 511") {
      ReadMtrByte();
    } else {
      ReadRegister(name);
    }
  };
  for (const auto& v : kVariables) {
    const std::string_view name = v.name;
    const int code = v.conversionCode;
    if (IsCurrentLimit(name) || VersionDependent(code)) need("LogicVer");
    if (name == "CmdSrc") {
      need("CmdSrc");
      if (facts_.cmdSrc == 3) WriteVariableOnline("CmdSrc");
    }
    if (code == 601 || code == 602) {
      for (const char* part : {"CmdSrc", "PWMMinus", "PWMPlus"}) need(part);
    }
    if (code == 14) need("window 511");
    // Every answer with properties has a unit text; those without a rule (no register entry, no
    // properties for the code) have nothing to read anyway.
    if (v.bytes != 0 || code == 3 || code >= 600) need("CmdSrc");
  }
}

// The support column and the NV columns go by the logic version and its text; the properties'
// conversions by the drive's model and units. Each of the three queries reads what it needs
// once: they are separate operations, between which the drive may change.
Cost ProtocolRules::List() {
  GetModelOnline();
  GetModeOnline();
  GetVersionText();
  ReadVariableOnline("LogicVer");
  EnabledStates();
  PropertiesAtOnce();
  return Take();
}

// A user file of node 0's copy: each line takes the variable's offline value, which reaches the
// drive only where the conversion consults it. Values of the other drive variant are left out.
void ProtocolRules::UserFileFromNode0() {
  for (const auto& v : kVariables) {
    const int code = v.conversionCode;
    if (!InUserFileSet(v)) continue;
    if (code == 243 && facts_.driveType != 2) continue;
    if ((code == 34 || code == 242) && facts_.driveType != 1) continue;
    if (code == 3 && facts_.driveType != 2) continue;
    OfflineGet(v);
  }
}

// The transfer reads the model and the units into node 0 itself; the version text narrows the
// file to the firmware's variables.
Cost ProtocolRules::ParamsSave() {
  GetVersionText();
  Cost total = ReadUserSetFromRegisters();
  UserFileFromNode0();
  const Cost file = Take();
  total.exchanges += file.exchanges;
  total.waitMs += file.waitMs;
  return total;
}

// The motor database's fields, one low window read per byte: eleven two-byte numbers, the
// sixteen characters of the motor number and eight single bytes.
Cost ProtocolRules::MotorShow() {
  for (int i = 0; i < 11 * 2 + 16 + 8; ++i) ReadMtrByteLow();
  return Take();
}

Cost ProtocolRules::ReadUserSetFromRegisters() {
  GetModelOnline();
  GetModelOnline();
  GetModeOnline();
  ReadRegister("SetupS2-1");
  ReadVariableOnline("LogicVer");
  for (const auto& v : kVariables) {
    if (InTransferSet(v) && v.minLogicVersion <= facts_.logicVersion) ReadRegister(v);
  }
  return Take();
}

// The model and units into the node (without S2-1), the logic version that decides which
// variables exist, then every variable of the set from its EEPROM cells.
void ProtocolRules::LoadUserSetFromNv() {
  GetModelOnline();
  GetModeOnline();
  ReadVariableOnline("LogicVer");
  for (const auto& v : kVariables) {
    if (InTransferSet(v) && v.minLogicVersion <= facts_.logicVersion) ReadRegisterNv(v);
  }
}

Cost ProtocolRules::ReadUserSetFromNv() {
  LoadUserSetFromNv();
  return Take();
}

Cost ProtocolRules::CompareRegistersWithNv() {
  // Offline nodes are selected, listed, read and written to files without the drive.
  const Cost fromRegisters = ReadUserSetFromRegisters();
  const Cost fromNv = ReadUserSetFromNv();
  // Every variable's value on the two offline nodes: their stored logic version serves every
  // conversion but DeadBand's, which looks the logic's major version up in the drive's window.
  for (const auto& v : kVariables) {
    if (v.conversionCode == 14) {
      ReadMtrByte();
      ReadMtrByte();
    }
  }
  ReadVariableOnline("LogicVer");  // node 0 current again: its logic version lays out the map
  Cost total = Take();
  total.exchanges += fromRegisters.exchanges + fromNv.exchanges;
  total.waitMs += fromRegisters.waitMs + fromNv.waitMs;
  return total;
}

Cost ProtocolRules::SampleOnline(std::string_view name) {
  ReadVariableOnline(name);
  return Take();
}

Cost ProtocolRules::SampleMeanAndSpread(std::string_view name, uint64_t samples) {
  for (uint64_t i = 0; i < samples; ++i) ReadVariableOnline(name);
  ReadRegister("CmdSrc");  // the unit text follows the command source
  return Take();
}

Cost ProtocolRules::WriteUserSetToNv() {
  ReadRegister("LogicVer");
  ReadVariableOnline("LogicVer");
  for (const auto& v : kVariables) {
    if (InUserWriteSet(v) && v.minLogicVersion <= facts_.logicVersion) StoreNodeToNv(v);
  }
  return Take();
}

Cost ProtocolRules::WriteParameterFileFromNv() {
  LoadUserSetFromNv();
  ReadRegister("LogicVer");  // the firmware narrowing of the user-file set
  // The file lists the transfer set and then the user-file set; each written line takes the
  // variable's offline value. Values of the other drive variant are left out.
  const auto writeLine = [this](const DriveVariable& v) {
    const int code = v.conversionCode;
    if (code == 243 && facts_.driveType != 2) return;
    if ((code == 34 || code == 242) && facts_.driveType != 1) return;
    if (code == 3 && facts_.driveType != 2) return;
    OfflineGet(v);
  };
  for (const auto& v : kVariables) {
    if (InTransferSet(v)) writeLine(v);
  }
  for (const auto& v : kVariables) {
    if (InUserFileSet(v)) writeLine(v);  // a 4.2 firmware supports every one
  }
  return Take();
}

Cost ProtocolRules::ReadMotorDatabase() {
  SleepFlushSleep(10);
  for (int i = 0; i < 384; ++i) {
    Wait(10);
    ReadMtrByteLow();
  }
  SleepFlushSleep(10);
  return Take();
}

// ---- Feedback device ------------------------------------------------------------------------

void ProtocolRules::EnterDiagnostics() {
  Exchange(2);  // read register 58, set the request bit
  Wait(1000);
  Exchange(1);  // the bit that says it is in effect
}

void ProtocolRules::LeaveDiagnostics() {
  Exchange(3);  // read, clear the request bit, read again
  Wait(1000);
}

// Select, header, sixteen data bits with a clock pulse each, deselect; then 100 ms selected for
// the device's own write cycle.
void ProtocolRules::MicrowireWriteWord() {
  Exchange(1 + 33 + 16 * 3 + 1 + 1 + 1);
  Wait(100);
}

void ProtocolRules::FlashStatusPoll() {
  FlashRead();
  ++cost_.flashPolls;
}

void ProtocolRules::FlashReadImage() {
  FlashSetAddress();
  FlashWrite();  // read instruction
  FlashStatusPoll();
  FlashRead();  // first byte
  Exchange(2ull * 17151);
}

void ProtocolRules::GenerationCheck() {
  GetVersionText();
  Exchange(1);  // register 25: may the fast rate be used?
  EnterDiagnostics();
  fast_ = facts_.fastRateAllowed;
  SleepFlushSleep(100);
  for (int i = 0; i < 3; ++i) FlashRead();  // the engine's address after the drive read the device
  LeaveDiagnostics();
  fast_ = false;
  SleepFlushSleep(100);
}

void ProtocolRules::WriteQrvParameter() {
  Exchange(1);  // register 25
  EnterDiagnostics();
  fast_ = facts_.fastRateAllowed;
  SleepFlushSleep(100);
  Exchange(2);  // open the port
  MicrowireInstruction();  // write enable
  MicrowireWriteWord();
  Wait(10);
  MicrowireReadWord();
  MicrowireReadWord();
  MicrowireInstruction();  // write disable
  Exchange(1);             // release the port
  LeaveDiagnostics();
  fast_ = false;
  SleepFlushSleep(100);
}

Cost ProtocolRules::WriteMotorDatabaseFirstGeneration(size_t changedWords) {
  GenerationCheck();
  WriteQrvParameter();
  Exchange(1);  // register 25
  EnterDiagnostics();
  fast_ = facts_.fastRateAllowed;
  SleepFlushSleep(100);
  for (int i = 0; i < 384; ++i) ReadMtrByteLow();  // the drive's copy decides what is written
  Exchange(2);
  MicrowireInstruction();
  SleepFlushSleep(100);
  for (size_t k = 0; k < changedWords; ++k) {
    MicrowireWriteWord();
    MicrowireReadWord();
  }
  MicrowireInstruction();
  Exchange(1);
  LeaveDiagnostics();
  fast_ = false;
  SleepFlushSleep(100);
  return Take();
}

Cost ProtocolRules::WriteMotorDatabaseSecondGeneration(size_t programmedPages) {
  GenerationCheck();
  EnterDiagnostics();
  fast_ = true;
  SleepFlushSleep(100);
  FlashReadImage();
  // Erase the sector.
  FlashWrite();
  FlashSetAddress();
  FlashWrite();
  FlashWrite();
  Wait(1000);
  FlashWrite();
  FlashStatusPoll();
  FlashWrite();
  FlashWrite();
  FlashRead();
  Wait(1000);
  // Program the pages that are not blank.
  for (size_t p = 0; p < programmedPages; ++p) {
    FlashWrite();  // write enable
    Wait(10);
    FlashSetAddress();
    FlashWrite();  // first byte
    FlashWrite();  // page program
    Exchange(2ull * 255);
    FlashWrite();  // end of command
    FlashRead();
    FlashWrite();  // read status
    FlashStatusPoll();
    FlashWrite();  // write disable
  }
  FlashReadImage();  // verify
  LeaveDiagnostics();
  fast_ = false;
  SleepFlushSleep(100);
  return Take();
}

// ---- Logic update ---------------------------------------------------------------------------

void ProtocolRules::ProgrammingRun(size_t blocks, size_t blockBytes) {
  Exchange(3);  // two unlock bytes and the program command into register 77
  fast_ = true;
  Bytes(0, 1);  // ready
  for (size_t b = 0; b < blocks; ++b) Bytes(blockBytes, 1);
  Bytes(0, 1);  // finished
  Bytes(1, 0);  // the closing zero byte
  fast_ = false;
}

Cost ProtocolRules::ProgramIsc() {
  ProgrammingRun(512, 512);
  return Take();
}

Cost ProtocolRules::ProgramI00() {
  ReadVariableOnline("LogicVer");  // must match the file's
  Exchange(1);                     // SPI_EN on
  ProgrammingRun(2048, 256);
  Exchange(1);  // SPI_EN off, back at the normal rate
  return Take();
}

// ---- Wire time ------------------------------------------------------------------------------

double ExchangeMs(double baud) { return kCharactersPerExchange * kBitsPerCharacter * 1000 / baud; }

namespace {

double PollMs(const Cost& cost, double exchangeMs, const LineRates& rates) {
  // The first read of each EEPROM poll is counted among the exchanges; the drive keeps the rest
  // of its busy time.
  return double(cost.eepromPolls) * std::max(0.0, rates.eepromBusyMs - exchangeMs);
}

}  // namespace

double WireMs(const Cost& cost, double baud, const LineRates& rates) {
  const double exchangeMs = ExchangeMs(baud);
  const double byteMs = kBitsPerCharacter * 1000 / baud;
  return double(cost.exchanges) * exchangeMs + double(cost.bytesOut + cost.bytesIn) * byteMs +
         double(cost.waitMs) + PollMs(cost, exchangeMs, rates);
}

double WireMsAsRun(const Cost& cost, const LineRates& rates) {
  const double slow = ExchangeMs(rates.slowBaud);
  const double fast = ExchangeMs(rates.fastBaud);
  const uint64_t bytes = cost.bytesOut + cost.bytesIn;
  return double(cost.exchanges - cost.fastExchanges) * slow + double(cost.fastExchanges) * fast +
         double(bytes - cost.fastBytes) * slow / kCharactersPerExchange +
         double(cost.fastBytes) * fast / kCharactersPerExchange + double(cost.waitMs) +
         PollMs(cost, slow, rates);
}

}  // namespace bench
