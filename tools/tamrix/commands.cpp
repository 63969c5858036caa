#include "commands.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include <tamrix.h>

#include "output.h"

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

void Info(const ConnectionOptions& connection, const Output& out) {
  DriveSession session(connection);
  int32_t model = 0, driveType = 0, units = 0;
  Check(GetModelOnline_Tamrix(&model), "reading the model");
  Check(GetDriveType_Tamrix(&driveType), "reading the drive type");
  Check(GetModeOnline_GUI_Tamrix(&units), "reading the command units");
  const ShownValue opMode = ReadValue("OpMode", Place{});
  const ShownValue fault = ReadValue("FaultCode", Place{});
  const std::string logic = StringOnline("VerLW");
  const std::string serial = StringOnline("SerialNum");
  const char* unitNames[] = {"torque/current", "velocity", "position"};
  const std::string unitText = units >= 0 && units <= 2 ? unitNames[units] : std::to_string(units);
  const std::string modelText = ValueText("Model", model).value_or(std::to_string(model));
  const std::string driveText = driveType == 2 ? "network (-XN)" : "analog/step, serial set-up (-XA)";

  json document = {{"link", session.Description()},
                   {"model", model},
                   {"modelText", modelText},
                   {"logicVersion", logic},
                   {"serialNumber", serial},
                   {"driveType", driveType},
                   {"operatingMode", opMode.value},
                   {"operatingModeText", Show(opMode)},
                   {"commandUnits", unitText},
                   {"faultCode", fault.value},
                   {"faultText", Show(fault)}};
  Table table({"item", "value"});
  table.Add({"link", session.Description()});
  table.Add({"model", modelText});
  table.Add({"logic version", logic});
  table.Add({"serial number", serial});
  table.Add({"drive type", driveText});
  table.Add({"operating mode", Show(opMode)});
  table.Add({"command units", unitText});
  table.Add({"fault", FormatNumber(fault.value) + " " + Show(fault)});
  PrintOrJson(out, document, table);
}

void List(const ConnectionOptions& connection, const Output& out) {
  DriveSession session(connection);
  char logic[TAMRIX_STRING_SIZE] = {};
  GetStringOnline_Tamrix("VerLW", nullptr, logic);
  double logicVersion = 0;
  GetVariableOnline_Tamrix("LogicVer", &logicVersion);
  json variables = json::array();
  Table table({"name", "unit", "read-only", "user", "user NV", "mfg NV", "static", "supported",
               "enabled"});
  for (int32_t position = 1; position <= GetVarNum_Tamrix(); ++position) {
    char name[TAMRIX_NAME_SIZE] = {};
    if (!GetVarName_Tamrix(position, name)) continue;
    bool readOnly = false, forUser = false, userNv = false, mfgNv = false, supported = false;
    ReadOnly_Tamrix(name, &readOnly);
    ForUser_Tamrix(name, &forUser);
    UserNVPara_Tamrix(name, &userNv);
    MfgNVPara_Tamrix(name, &mfgNv);
    int32_t dynamic = 0, enabled = 0;
    GetParamStaticOrDynamic_Tamrix(name, &dynamic);
    ParamSupportedByVersion_Tamrix(name, logic, static_cast<int32_t>(logicVersion), &supported);
    const bool enabledKnown = GetParamEnabled_Tamrix(name, 0, &enabled) == TAMRIX_OK;
    int32_t datatype = 0;
    double min = 0, max = 0, def = 0;
    char unit[TAMRIX_UNIT_SIZE] = {};
    GetProp_Tamrix(name, &datatype, &min, &max, &def, unit);
    std::string unitText = unit;
    const size_t first = unitText.find_first_not_of(" \t");
    unitText = first == std::string::npos ? "" : unitText.substr(first);
    const std::string enabledText =
        !enabledKnown ? "?" : enabled == 1 ? "yes" : enabled == 0 ? "no" : "n/a";
    variables.push_back({{"name", name},
                         {"unit", unitText},
                         {"readOnly", readOnly},
                         {"forUser", forUser},
                         {"userNV", userNv},
                         {"mfgNV", mfgNv},
                         {"static", dynamic == 0},
                         {"supported", supported},
                         {"enabled", enabledKnown ? json(enabled) : json(nullptr)}});
    table.Add({name, unitText, Yes(readOnly), Yes(forUser), Yes(userNv), Yes(mfgNv),
               Yes(dynamic == 0), Yes(supported), enabledText});
  }
  PrintOrJson(out, json{{"variables", variables}}, table);
}

void Get(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& names, const Output& out) {
  std::optional<DriveSession> session;
  if (!place.offline) session.emplace(connection);
  if (place.offline) Check(SetNode_Tamrix(place.node), "selecting the node");
  json values = json::object();
  Table table({"name", "value", "unit"});
  for (const auto& given : names) {
    const std::string name = CanonicalName(given);
    const ShownValue shown = ReadValue(name, place);
    values[name] = shown.text ? json{{"value", shown.value}, {"text", *shown.text}}
                              : json{{"value", shown.value}, {"unit", shown.unit}};
    table.Add({name, shown.text ? *shown.text : FormatNumber(shown.value), shown.text ? "" : shown.unit});
  }
  PrintOrJson(out, values, table);
}

void Set(const ConnectionOptions& connection, const Place& place,
         const std::vector<std::string>& assignments, const Output& out) {
  std::optional<DriveSession> session;
  if (!place.offline) session.emplace(connection);
  if (place.offline) Check(SetNode_Tamrix(place.node), "selecting the node");
  json values = json::object();
  Table table({"name", "now"});
  for (const auto& assignment : assignments) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      throw CommandError{TAMRIX_ERR_INVALID_PARAMETER, "expected VAR=VALUE, not " + assignment};
    }
    const std::string name = CanonicalName(assignment.substr(0, equals));
    WriteValue(name, assignment.substr(equals + 1), place);
    const ShownValue shown = ReadValue(name, place);
    values[name] = shown.value;
    table.Add({name, Show(shown)});
  }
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
    throw CommandError{TAMRIX_ERR_INVALID_PARAMETER, "an EEPROM word is written as REGISTER VALUE"};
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
