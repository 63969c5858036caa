#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <tamrix.h>

#include "enabling.h"
#include "output.h"
#include "serial_ports.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;


std::string StringOnline(const char* name) {
  char text[TAMRIX_STRING_SIZE] = {};
  Check(GetStringOnline_Tamrix(name, nullptr, text), std::string("reading ") + name);
  return text;
}

std::string Yes(bool flag) { return flag ? "yes" : "-"; }

constexpr int32_t kHistoryEntries = 8;
constexpr int32_t kFaultsPerEntry = 8;

// The code at one position of the drive's fault history: the drive shows the code of position
// entry * 8 + index in FaultHistory once MTRAddress names that position. GetFaultHistory_Tamrix
// takes the same two steps, but it answers 1 whatever happens and gives 0 for a code it could not
// read, so a drive that stopped answering would look like a drive without faults. The two steps
// are taken here through the exports that report their status instead: the same link traffic,
// and the first failure ends the command with its status, where checking a variable before and
// after the whole history would miss a position lost in between (and would first wait for every
// remaining position to time out).
uint8_t HistoryFault(int32_t entry, int32_t index) {
  const std::string position =
      " (entry " + std::to_string(entry) + ", index " + std::to_string(index) + ")";
  Check(PutVariableOnline_Tamrix("MTRAddress", entry * kFaultsPerEntry + index),
        "selecting the fault history position" + position);
  double code = 0;
  Check(GetVariableOnline_Tamrix("FaultHistory", &code), "reading the fault history" + position);
  return static_cast<uint8_t>(static_cast<int32_t>(code) & 0xFF);
}

void PrintOrJson(const Output& out, const json& document, const Table& table) {
  if (out.json) {
    PrintJson(document);
  } else {
    table.Print();
  }
}

}  // namespace

void ConfirmDestructive(const Output& out, const std::string& what) {
  if (out.yes) return;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDERR_FILENO) == 0) {
    throw UsageError("this would " + what + ": give --yes to go ahead (nothing was done)");
  }
  std::fprintf(stderr, "tamrix: this will %s. Go ahead? [y/N] ", what.c_str());
  std::fflush(stderr);
  char answer[16] = {};
  if (std::fgets(answer, sizeof answer, stdin) == nullptr ||
      (answer[0] != 'y' && answer[0] != 'Y')) {
    throw UsageError("not confirmed: nothing was done");
  }
}

void OpenPlace(std::optional<DriveSession>& session, const ConnectionOptions& connection,
               const Place& place) {
  if (place.offline) {
    Check(SetNode_Tamrix(place.node), "selecting the node");
  } else {
    session.emplace(connection);
  }
}

void Ports(const Output& out) {
  json ports = json::array();
  Table table({"device", "COM", "mapped by", "state", "also"});
  for (const SerialPort& port : FindSerialPorts()) {
    std::string also;
    for (const auto& alias : port.aliases) also += (also.empty() ? "" : " ") + alias;
    ports.push_back({{"device", port.device},
                     {"aliases", port.aliases},
                     {"com", port.com ? json(*port.com) : json(nullptr)},
                     {"mappedBy", port.mappedBy},
                     {"opens", port.opens},
                     {"problem", port.problem}});
    table.Add({port.device, port.com ? std::to_string(*port.com) : "-",
               port.com ? port.mappedBy : "-", port.opens ? "opens" : port.problem, also});
  }
  if (out.json) {
    PrintJson(json{{"ports", ports}});
  } else if (ports.empty()) {
    std::printf("no serial ports found\n");
  } else {
    table.Print();
  }
}

// The command units the drive works in, from its operating mode and switch S2-1, as it derives
// them: torque in mode 0, velocity in mode 1, position in mode 3, and in mode 2 torque with S2-1
// set, velocity with it clear.
int32_t UnitsOfMode(int32_t mode, int32_t setupS21) {
  switch (mode) {
    case 0: return 0;
    case 1: return 1;
    case 2: return setupS21 == 1 ? 0 : 1;
    default: return 2;
  }
}

nlohmann::json DriveIdentity(const DriveSession& session) {
  const int32_t model = session.Model();
  int32_t driveType = 0;
  Check(GetDriveType_Tamrix(&driveType), "reading the drive type");
  // The operating mode is shown as itself, and with S2-1 it gives the units: each read once.
  const ShownValue opMode = ReadEnumeration("OpMode");
  double setupS21 = 0;
  Check(GetVariableOnline_Tamrix("SetupS2-1", &setupS21), "reading SetupS2-1");
  const int32_t units =
      UnitsOfMode(static_cast<int32_t>(opMode.value), static_cast<int32_t>(setupS21));
  const ShownValue fault = ReadEnumeration("FaultCode");
  const std::string serial = StringOnline("SerialNum");
  const char* unitNames[] = {"torque/current", "velocity", "position"};
  const std::string unitText = units >= 0 && units <= 2 ? unitNames[units] : std::to_string(units);
  const std::string modelText = ValueText("Model", model).value_or(std::to_string(model));
  return {{"link", session.Description()},
          {"model", model},
          {"modelText", modelText},
          {"logicVersion", session.LogicText()},
          {"serialNumber", serial},
          {"driveType", driveType},
          {"operatingMode", opMode.value},
          {"operatingModeText", Show(opMode)},
          {"commandUnits", unitText},
          {"faultCode", fault.value},
          {"faultText", Show(fault)}};
}

void Info(const ConnectionOptions& connection, const Output& out) {
  // Opening the session identified the drive: its model and logic version are not read again.
  // Nothing is converted, so the library needs neither its units nor the register layout.
  DriveSession session(connection, kIdentityReads);
  const json document = DriveIdentity(session);
  const std::string driveText = document["driveType"] == 2 ? "network (-XN)"
                                                           : "analog/step, serial set-up (-XA)";
  Table table({"item", "value"});
  table.Add({"link", document["link"].get<std::string>()});
  table.Add({"model", document["modelText"].get<std::string>()});
  table.Add({"logic version", document["logicVersion"].get<std::string>()});
  table.Add({"serial number", document["serialNumber"].get<std::string>()});
  table.Add({"drive type", driveText});
  table.Add({"operating mode", document["operatingModeText"].get<std::string>()});
  table.Add({"command units", document["commandUnits"].get<std::string>()});
  table.Add({"fault", FormatNumber(document["faultCode"].get<double>()) + " " +
                          document["faultText"].get<std::string>()});
  PrintOrJson(out, document, table);
}

void List(const ConnectionOptions& connection, bool withRange, const Output& out) {
  // The properties' conversions go by the drive's model and units; each question about a current
  // limit lays its register out for the logic version it reads.
  DriveSession session(connection, {.selectNode = false, .model = true, .units = true,
                                    .logicText = true});
  const std::string& logic = session.LogicText();
  // Read once for every row: the firmware support column and the two NV-set columns go by it.
  // A drive that does not answer counts as version 0, where no variable is in an NV set, as the
  // single-name NV queries answer when their own read fails.
  double logicVersion = 0;
  GetVariableOnline_Tamrix("LogicVer", &logicVersion);
  json variables = json::array();
  std::vector<std::string> headings{"name", "unit"};
  if (withRange) headings.insert(headings.end(), {"min", "max"});
  headings.insert(headings.end(),
                  {"read-only", "user", "user NV", "mfg NV", "static", "supported", "enabled"});
  Table table(headings);
  const std::vector<std::string> names = CatalogueNames();
  const std::vector<std::optional<int32_t>> states = EnabledStates(names, 0);
  const std::vector<Properties> allProperties = PropertiesOfAll(names);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    bool readOnly = false, forUser = false, userNv = false, mfgNv = false, supported = false;
    ReadOnly_Tamrix(name.c_str(), &readOnly);
    ForUser_Tamrix(name.c_str(), &forUser);
    NVParaForLogic_Tamrix(name.c_str(), static_cast<int32_t>(logicVersion), &userNv, &mfgNv);
    int32_t dynamic = 0;
    GetParamStaticOrDynamic_Tamrix(name.c_str(), &dynamic);
    ParamSupportedByVersion_Tamrix(name.c_str(), logic.c_str(), static_cast<int32_t>(logicVersion),
                                   &supported);
    const Properties& properties = allProperties[i];
    const std::optional<int32_t> enabled = states[i];
    const std::string enabledText =
        !enabled ? "?" : *enabled == 1 ? "yes" : *enabled == 0 ? "no" : "n/a";
    variables.push_back({{"name", name},
                         {"unit", properties.unit},
                         {"min", properties.min},
                         {"max", properties.max},
                         {"readOnly", readOnly},
                         {"forUser", forUser},
                         {"userNV", userNv},
                         {"mfgNV", mfgNv},
                         {"static", dynamic == 0},
                         {"supported", supported},
                         {"enabled", enabled ? json(*enabled) : json(nullptr)}});
    std::vector<std::string> row{name, properties.unit};
    if (withRange) row.insert(row.end(), {FormatNumber(properties.min), FormatNumber(properties.max)});
    row.insert(row.end(), {Yes(readOnly), Yes(forUser), Yes(userNv), Yes(mfgNv), Yes(dynamic == 0),
                           Yes(supported), enabledText});
    table.Add(row);
  }
  PrintOrJson(out, json{{"variables", variables}}, table);
  // "enabled" is whether the drive uses the value in its present configuration; a variable that
  // is not enabled can still be written.
  if (!out.json) std::printf("(enabled: used in the present configuration; tamrix describe VAR says why not)\n");
}

void ListNames(const Output& out) {
  const std::vector<std::string> names = CatalogueNames();
  if (out.json) {
    PrintJson(json{{"names", names}});
    return;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
}

void Get(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& names, const Output& out) {
  const std::vector<std::string> canonical = CanonicalNames(names);
  std::optional<DriveSession> session;
  OpenPlace(session, connection, place);
  json values = json::object();
  Table table({"name", "value", "unit"});
  for (const auto& name : canonical) {
    const ShownValue shown = ReadValue(name, place);
    values[name] = shown.text ? json{{"value", shown.value}, {"text", *shown.text}}
                              : json{{"value", shown.value}, {"unit", shown.unit}};
    table.Add({name, shown.text ? *shown.text : FormatNumber(shown.value), shown.text ? "" : shown.unit});
  }
  PrintOrJson(out, values, table);
}

Assignment ReadAssignment(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) throw UsageError("expected VAR=VALUE, not " + text);
  return ReadAssignment(text.substr(0, equals), text.substr(equals + 1));
}

Assignment ReadAssignment(const std::string& name, const std::string& given) {
  Assignment assignment{CanonicalName(name), given};
  bool readOnly = false;
  ReadOnly_Tamrix(assignment.name.c_str(), &readOnly);
  if (readOnly) throw UsageError(assignment.name + " is read-only: nothing was written");
  return assignment;
}

void CheckRange(Assignment& assignment) {
  const Properties properties = PropertiesOf(assignment.name);
  const std::vector<Choice> choices = ChoicesOf(assignment.name, properties);
  assignment.value = ParseValue(assignment.name, assignment.given, choices);
  if (!choices.empty()) return;
  if (!properties.known || properties.min > properties.max) return;
  if (assignment.value < properties.min || assignment.value > properties.max) {
    throw StatusError(TAMRIX_ERR_OUT_OF_RANGE, "checking " + assignment.name + "=" + assignment.given,
                      " (" + FormatNumber(properties.min) + " to " + FormatNumber(properties.max) +
                          (properties.unit.empty() ? "" : " " + properties.unit) +
                          "); nothing was written");
  }
}

void WarnOfUnusedVariables(const std::vector<Assignment>& assignments, const Place& place) {
  std::vector<std::string> names;
  for (const Assignment& assignment : assignments) names.push_back(assignment.name);
  const std::vector<std::optional<int32_t>> states =
      EnabledStates(names, place.offline ? place.node : 0);
  for (size_t i = 0; i < names.size(); ++i) {
    if (!states[i] || *states[i] == 1) continue;
    const Enabling enabling = EnablingOf(names[i], states[i], place);
    std::fprintf(stderr, "tamrix: warning: %s is not enabled in the drive's present state (%s); "
                 "it was written all the same\n", names[i].c_str(), enabling.reason.c_str());
  }
}

namespace {

std::string NameList(const std::vector<Assignment>& assignments, size_t from, size_t to) {
  std::string names;
  for (size_t i = from; i < to; ++i) names += (names.empty() ? "" : ", ") + assignments[i].name;
  return names.empty() ? "none" : names;
}

}  // namespace

Written ReadBack(const Assignment& assignment, const Place& place) {
  Written written;
  written.shown = ReadValue(assignment.name, place);
  const ShownValue& shown = written.shown;
  // The drive holds values in steps of its own; what it keeps is what counts.
  written.rounded = !shown.text && std::fabs(shown.value - assignment.value) >
                                       1e-9 * std::max(1.0, std::fabs(assignment.value));
  written.entry = {{"value", shown.value}};
  if (shown.text) written.entry["text"] = *shown.text;
  if (written.rounded) written.entry["requested"] = assignment.value;
  written.entry["rounded"] = written.rounded;
  return written;
}

// Every name and value is checked before anything is written, so that a typo in the third
// assignment does not leave the first two written alone. A write the drive refuses stops the
// rest, and the message says which were written.
void Set(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& texts, const Output& out) {
  std::vector<Assignment> assignments;
  for (const auto& text : texts) assignments.push_back(ReadAssignment(text));
  std::optional<DriveSession> session;
  OpenPlace(session, connection, place);
  for (auto& assignment : assignments) CheckRange(assignment);

  json values = json::object();
  Table table({"name", "now", "note"});
  for (size_t i = 0; i < assignments.size(); ++i) {
    const Assignment& assignment = assignments[i];
    try {
      WriteValue(assignment.name, assignment.value, place);
    } catch (CommandError& error) {
      error.text += "; written: " + NameList(assignments, 0, i) +
                    "; not written: " + NameList(assignments, i, assignments.size());
      throw;
    }
    Written written;
    try {
      written = ReadBack(assignment, place);
    } catch (CommandError& error) {
      error.text += "; written: " + NameList(assignments, 0, i + 1) + " (" + assignment.name +
                    " not read back); not written: " +
                    NameList(assignments, i + 1, assignments.size());
      throw;
    }
    values[assignment.name] = written.entry;
    table.Add({assignment.name, Show(written.shown),
               written.rounded ? "rounded from " + assignment.given + " to the nearest value it holds"
                               : ""});
  }
  WarnOfUnusedVariables(assignments, place);
  PrintOrJson(out, values, table);
}

void Faults(const ConnectionOptions& connection, const Output& out) {
  DriveSession session(connection);
  json entries = json::array();
  Table table({"entry", "index", "fault", "text"});
  for (int32_t entry = 0; entry < kHistoryEntries; ++entry) {
    for (int32_t index = 0; index < kFaultsPerEntry; ++index) {
      const uint8_t fault = HistoryFault(entry, index);
      if (fault == 0) continue;  // read, and empty
      const std::string text = ValueText("FaultCode", fault).value_or("");
      entries.push_back({{"entry", entry}, {"index", index}, {"fault", fault}, {"text", text}});
      table.Add({std::to_string(entry), std::to_string(index), std::to_string(fault), text});
    }
  }
  PrintOrJson(out, json{{"faults", entries}}, table);
}

void RawFpga(const ConnectionOptions& connection, int32_t address, const std::vector<int32_t>& value,
             const Output& out) {
  DriveSession session(connection);
  if (!value.empty()) Check(WriteUnitFPGA_Tamrix(address, value[0]), "writing the register");
  int32_t read = 0;
  Check(ReadUnitFPGA_Tamrix(address, &read), "reading the register");
  Table table({"register", "value"});
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", read);
  table.Add({std::to_string(address), hex});
  PrintOrJson(out, json{{"register", address}, {"value", read}}, table);
}

void RawEeprom(const ConnectionOptions& connection, int32_t word, const std::vector<int32_t>& cell,
               const Output& out) {
  DriveSession session(connection);
  if (cell.size() == 2) {
    Check(WriteUnitEEPROM_Tamrix(word, cell[0], cell[1]), "writing the EEPROM word");
  } else if (!cell.empty()) {
    throw UsageError("an EEPROM word is written as REGISTER VALUE");
  }
  int32_t fpga = 0, data = 0;
  Check(ReadUnitEEPROM_Tamrix(word, &fpga, &data), "reading the EEPROM word");
  const bool erased = fpga == 127 && data == 255;
  Table table({"word", "register", "data"});
  table.Add({std::to_string(word), erased ? "erased" : std::to_string(fpga),
             erased ? "" : std::to_string(data)});
  PrintOrJson(out, json{{"word", word}, {"register", fpga}, {"data", data}, {"erased", erased}},
              table);
}

}  // namespace tamrix_cli
