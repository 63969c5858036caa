// The verbs of the tamrix tool. Each opens the drive it needs, does its work and prints the
// result as a table or, with --json, as one JSON document.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "drive_session.h"
#include "variables.h"

namespace tamrix_cli {

struct Output {
  bool json = false;   // --json: one JSON document on standard output
  bool quiet = false;  // --quiet: no progress
  bool yes = false;    // --yes: destructive verbs go ahead without asking
  bool noBackup = false;  // --no-backup: overwrite without first saving what was there
};

// What every verb takes: the drive to work with and how to print.
struct Globals {
  ConnectionOptions connection;
  Output out;
};

// Before a verb that overwrites what the drive keeps: goes on with --yes, asks on a terminal,
// and is a UsageError (nothing done) otherwise or when the answer is not yes. `what` says what
// would be overwritten.
void ConfirmDestructive(const Output& out, const std::string& what);

// Where get, set and describe work: the drive (a session opened into `session`), or with --offline
// the node's offline copy, made current.
void OpenPlace(std::optional<DriveSession>& session, const ConnectionOptions& connection,
               const Place& place);

// The serial ports this system shows, with the COM port number that opens each. Talks to no drive.
void Ports(const Output& out);
// What opening a session for the drive's identity reads: its model and logic version text; the
// identity converts nothing, so neither the units nor the register layout are needed.
inline constexpr SessionReads kIdentityReads{.selectNode = false, .model = true, .units = false,
                                             .logicText = true};
// The drive's model, logic version, serial number, operating mode and present fault, read on the
// open `session` (opened with at least kIdentityReads), as `info --json` prints them.
nlohmann::json DriveIdentity(const DriveSession& session);
void Info(const ConnectionOptions& connection, const Output& out);
// With `withRange`, each variable's range beside its unit.
void List(const ConnectionOptions& connection, bool withRange, const Output& out);
// Every variable's name, one a line, from the library's catalogue: talks to no drive (for shell
// completion and scripts).
void ListNames(const Output& out);
void Get(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& names, const Output& out);
// Unit, range, default, choices, flags and whether the drive uses each variable now.
// The same for each of the canonical names as one JSON object by name (as `describe --json`
// prints it), read from `place`, which is open.
nlohmann::json DescribeVariables(const std::vector<std::string>& canonical, const Place& place);
void Describe(const ConnectionOptions& connection, const Place& place,
              const std::vector<std::string>& names, const Output& out);
// One NAME=VALUE of set (and step).
struct Assignment {
  std::string name;   // canonical
  std::string given;  // the value as typed
  double value = 0;
};
// NAME=VALUE with a known, writable name (a UsageError otherwise); the value is checked once the
// drive is open.
Assignment ReadAssignment(const std::string& text);
// The same for a name and a value given apart.
Assignment ReadAssignment(const std::string& name, const std::string& given);
// The value read (a choice's text or a number) and within the variable's range on the current
// node; a StatusError that says the range otherwise.
void CheckRange(Assignment& assignment);
// A value written to a variable the drive does not use in its present configuration takes no
// effect until the deciding settings change: said on standard error with those settings, once
// every assignment is written (an earlier one may have been such a setting).
void WarnOfUnusedVariables(const std::vector<Assignment>& assignments, const Place& place);
// What a written variable holds now, read back: the value (and its text) as the drive keeps it,
// whether that is the requested value rounded to the drive's steps, and both as `set --json`
// prints them.
struct Written {
  ShownValue shown;
  bool rounded = false;
  nlohmann::json entry;
};
Written ReadBack(const Assignment& assignment, const Place& place);
void Set(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& assignments, const Output& out);
void Faults(const ConnectionOptions& connection, const Output& out);
void SaveParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out);
void LoadParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out);
// The drive's working values of the set into its NV.
void StoreParameters(const ConnectionOptions& connection, bool manufacturer, const Output& out);
// A backup of the set (backups.h) back into the drive's NV: `backup`, else the newest.
void RestoreParameters(const ConnectionOptions& connection,
                       const std::optional<std::string>& backup, bool manufacturer,
                       const Output& out);
void Defaults(const ConnectionOptions& connection, bool manufacturer, const Output& out);
void MotorShow(const ConnectionOptions& connection, const Output& out);
void MotorSave(const ConnectionOptions& connection, const std::string& file, const Output& out);
void MotorCheck(const ConnectionOptions& connection, const std::string& file, const Output& out);
void MotorWrite(const ConnectionOptions& connection, const std::string& file,
                std::optional<int32_t> rdsin, int32_t aux, const Output& out);
void Update(const ConnectionOptions& connection, const std::string& file, bool verify,
            const Output& out);
void RawFpga(const ConnectionOptions& connection, int32_t address, const std::vector<int32_t>& value,
             const Output& out);
void RawEeprom(const ConnectionOptions& connection, int32_t word, const std::vector<int32_t>& cell,
               const Output& out);

}  // namespace tamrix_cli
