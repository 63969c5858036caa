// The drive a command works with: the simulated drive started for the command, a serial device
// or COM port, or a node on the Ringlink network; opened through the parameter library and
// closed when the session ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tamrix_cli {

struct ConnectionOptions {
  std::optional<uint32_t> port;          // --port N
  std::optional<std::string> device;     // --device PATH
  std::optional<int32_t> networkNode;    // --network NODE
  std::optional<std::string> server;     // --server HOST:PORT
  std::optional<int32_t> controller;     // --controller N
  int32_t baud = 19200;
  bool sim = false;  // --sim: the simulated drive, which is also the default
  // The simulated drive keeps its EEPROM in this file between commands (m7q-sim --eeprom-file).
  std::optional<std::string> simEeprom;
};

// Thrown for a failed step; carries the library's status and the message to show.
struct CommandError {
  int32_t status;
  std::string message;
};

// The help text of --port: what a COM port number stands for on this system.
const char* PortOptionHelp();

// The library's message for a status code.
std::string StatusMessage(int32_t status);
// Throws CommandError unless status is 1.
void Check(int32_t status, const std::string& what);

class DriveSession {
 public:
  // Opens the drive the options name (the simulated drive when they name none).
  explicit DriveSession(const ConnectionOptions& options);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  // What the session is connected to, for people.
  const std::string& Description() const { return description_; }
  bool Simulated() const { return simulator_ > 0; }

 private:
  // The simulated drive and serial devices by path, which only Linux has (drive_session_linux.cpp,
  // drive_session_windows.cpp).
  void StartSimulator();
  void StopSimulator();
  void OpenDevice(const std::string& path);
  void OpenSerial(uint32_t port);

  ConnectionOptions options_;
  pid_t simulator_ = -1;
  std::string simulatorDevice_;
  std::string description_;
};

}  // namespace tamrix_cli
