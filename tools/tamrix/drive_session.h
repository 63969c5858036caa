// The drive a command works with: the simulated drive started for the command, a serial device
// or COM port, or a node on the Ringlink network; opened through the parameter library and
// closed when the session ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "errors.h"

namespace tamrix_cli {

struct ConnectionOptions {
  std::optional<uint32_t> port;          // --port N
  std::optional<std::string> device;     // --device PATH
  std::optional<int32_t> networkNode;    // --network NODE
  std::optional<std::string> server;     // --server HOST:PORT
  std::optional<int32_t> controller;     // --controller N
  std::optional<int32_t> baud;           // --baud; 19200 when nothing sets it
  bool sim = false;                      // --sim: the simulated drive
  bool trace = false;                    // -v/--trace: every byte on the serial link to stderr
  // The simulated drive keeps its EEPROM in this file between commands (m7q-sim --eeprom-file).
  std::optional<std::string> simEeprom;
  // The simulated drive answers no sooner than a real serial line would (m7q-sim --wire-time).
  bool simWireTime = false;
  // The simulated drive runs a motor and its load (m7q-sim --motor).
  bool simMotor = false;
};

// -v/--trace: the line of one batch of bytes on the serial link, and the trace on or off.
void TraceLinkBytes(int32_t sent, const uint8_t* bytes, int32_t length, uint32_t milliseconds);
void ShowLinkTrace(bool on);

// The help text of --port: what a COM port number stands for on this system.
const char* PortOptionHelp();

class SimulatorProcess;

// What opening a session reads from the drive: what the verb's own library calls do not read
// for themselves. The first of these reads is the first exchange with the drive, where a drive
// that does not answer, or trouble on the network, shows.
struct SessionReads {
  bool selectNode = true;  // SetNode_Tamrix(0): the current limits laid out for its logic
  bool model = true;       // its model: the online conversions and value texts go by it
  bool units = true;       // its command units (operating mode and switch S2-1), the same
  bool logicText = true;   // its logic version text (LogicText)
};

// The reads of the verbs that go by the drive's own model, units and logic text throughout.
inline constexpr SessionReads kEverySessionRead{};
// None: the verb's library calls read what they need themselves.
inline constexpr SessionReads kNoSessionRead{false, false, false, false};

// The library reads a parameter file into node 0's copy, and writes one from it, by the text it
// last read from the drive (GetStringOnline_Tamrix keeps the text of either "VerLW" or
// "SerialNum" as the firmware version): before either, one must have been read from this drive.
// Reads the logic version text unless a text was read already.
void HoldDriveText();
// Says that a text was read from the drive (the serial number, read elsewhere).
void NoteDriveTextRead();

class DriveSession {
 public:
  // Opens the drive the options name or, when they name none, the one TAMRIX_PORT or the
  // configuration file names (connection.h); a UsageError when nothing names one.
  explicit DriveSession(const ConnectionOptions& options,
                        const SessionReads& reads = kEverySessionRead);
  // The same, but when the drive on a serial link does not answer at all, `silent` is called with
  // the port open before the session gives up; when it returns true, the drive is read again.
  DriveSession(const ConnectionOptions& options, const std::function<bool()>& silent,
               const SessionReads& reads);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  // What the session is connected to, for people.
  const std::string& Description() const { return description_; }
  bool Simulated() const { return simulator_ != nullptr; }
  // What opening the session read from the drive, as far as its SessionReads asked: its model,
  // command units and logic version text (empty on logic below 3, which has none, and when the
  // text could not be read).
  int32_t Model() const { return model_; }
  int32_t CommandUnits() const { return units_; }
  const std::string& LogicText() const { return logic_; }

 private:
  // Closes the port when the session ends, also when opening it failed part way.
  struct OpenPort {
    bool open = false;
    ~OpenPort();
  };

  void OpenNetwork();
  // Serial devices by path: the platform maps a path to a COM port number for the library
  // (drive_session_linux.cpp, drive_session_windows.cpp).
  void OpenDevice(const std::string& path);
  void OpenSerial(uint32_t port);
  // The reads `reads` asks for, the first with `silent` behind it; a CommandError for a failed one.
  void ReadDrive(const SessionReads& reads, const std::function<bool()>& silent);

  ConnectionOptions options_;
  // Declared before the port, so that the port is closed before the simulator stops.
  std::unique_ptr<SimulatorProcess> simulator_;
  OpenPort port_;
  std::string description_;
  int32_t model_ = 0;
  int32_t units_ = 0;
  std::string logic_;
};

}  // namespace tamrix_cli
