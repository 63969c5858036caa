// tamrix: commissioning an M7Q servo drive from the command line. Connects to a drive (the
// simulated one by default), then reads, writes, saves and restores its settings.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "commands.h"
#include "commands_monitor.h"

using namespace tamrix_cli;

namespace {

void AddConnectionOptions(CLI::App& app, ConnectionOptions& c) {
  auto* port = app.add_option("--port", c.port, PortOptionHelp());
  auto* device = app.add_option("--device", c.device, "Serial device of the drive's set-up port");
  auto* network = app.add_option("--network", c.networkNode, "Ringlink node number of the drive");
  app.add_option("--server", c.server, "Ringlink server HOST:PORT (with --network)")->needs(network);
  app.add_option("--controller", c.controller, "Local Ringlink controller (with --network)")
      ->needs(network);
  app.add_option("--baud", c.baud, "19200 or 115200")->capture_default_str();
  auto* sim = app.add_flag("--sim", c.sim, "Start a simulated drive for this command (the default)");
  app.add_option("--sim-eeprom", c.simEeprom,
                 "File the simulated drive keeps its EEPROM in between commands");
  port->excludes(device)->excludes(network)->excludes(sim);
  device->excludes(network)->excludes(sim);
  network->excludes(sim);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Commissioning tool for M7Q servo drives.\n"
               "Without --port, --device or --network it works with a simulated drive."};
  app.require_subcommand(1);
  ConnectionOptions connection;
  Output out;
  AddConnectionOptions(app, connection);
  app.add_flag("--json", out.json, "Print one JSON document instead of tables");

  Place place;
  std::vector<std::string> names;
  std::vector<std::string> assignments;
  int32_t address = 0;
  std::vector<int32_t> values;

  auto* info = app.add_subcommand("info", "Model, logic version, serial number, mode and fault");
  auto* list = app.add_subcommand("list", "Every variable with its flags, unit and availability");
  auto* get = app.add_subcommand("get", "Read variables (online, or --offline from a node's copy)");
  get->add_option("VAR", names, "Variable names")->required();
  auto* set = app.add_subcommand("set", "Write variables: VAR=VALUE (numbers or value texts)");
  set->add_option("VAR=VALUE", assignments, "Assignments")->required();
  for (auto* sub : {get, set}) {
    sub->add_flag("--offline", place.offline, "Use the offline copy instead of the drive");
    sub->add_option("--node", place.node, "Node 0-6 of the offline copy")->check(CLI::Range(0, 6));
  }
  std::string file;
  bool manufacturer = false, nv = false;
  auto* params = app.add_subcommand("params", "Save the drive's parameters to a file, or load them");
  params->require_subcommand(1);
  auto* save = params->add_subcommand("save", "Drive (registers, or --nv) -> parameter file");
  auto* load = params->add_subcommand("load", "Parameter file -> drive (registers, or --nv)");
  for (auto* sub : {save, load}) {
    sub->add_option("FILE", file, "Parameter file")->required();
    sub->add_flag("--mfg", manufacturer, "The manufacturer set instead of the user set");
    sub->add_flag("--nv", nv, "The drive's non-volatile memory instead of its registers");
  }
  auto* defaults = app.add_subcommand("defaults", "Put the factory defaults into the drive's NV");
  defaults->add_flag("--mfg", manufacturer, "The manufacturer set instead of the user set");
  auto* motor = app.add_subcommand("motor", "The motor database of the QRV feedback device");
  motor->require_subcommand(1);
  auto* motorShow = motor->add_subcommand("show", "Every field with its value and unit");
  auto* motorSave = motor->add_subcommand("save", "The 384 bytes into FILE");
  auto* motorCheck = motor->add_subcommand("check", "Compare with the 384 bytes of FILE");
  auto* motorWrite = motor->add_subcommand("write", "Write and verify the 384 bytes of FILE");
  std::optional<int32_t> rdsin;
  int32_t aux = 0;
  for (auto* sub : {motorSave, motorCheck, motorWrite}) {
    sub->add_option("FILE", file, "Motor database file")->required();
  }
  motorWrite->add_option("--rdsin", rdsin, "RDSIN offset 0-255 (default: the device's own)");
  motorWrite->add_option("--aux", aux, "Auxiliary byte 0-255")->capture_default_str();
  bool verify = false;
  auto* update = app.add_subcommand("update", "Program the drive's logic from an .isc or .i00 file");
  update->add_option("FILE", file, "Logic file")->required();
  update->add_flag("--verify", verify, "Check the drive's logic against the file instead");
  auto* faults = app.add_subcommand("faults", "The drive's fault history");
  MonitorOptions monitoring;
  auto* monitor = AddMonitorCommand(app, monitoring);
  auto* raw = app.add_subcommand("raw", "Raw FPGA registers and EEPROM words");
  raw->require_subcommand(1);
  auto* fpga = raw->add_subcommand("fpga", "Read (and with VALUE write) an FPGA register");
  fpga->add_option("ADDRESS", address, "Register 0-127")->required();
  fpga->add_option("VALUE", values, "Byte to write")->expected(0, 1);
  auto* eeprom = raw->add_subcommand("eeprom", "Read (and with REGISTER VALUE write) an EEPROM word");
  eeprom->add_option("WORD", address, "Word 0-255")->required();
  eeprom->add_option("CELL", values, "REGISTER VALUE to write")->expected(0, 2);

  CLI11_PARSE(app, argc, argv);
  try {
    if (*info) Info(connection, out);
    if (*list) List(connection, out);
    if (*get) Get(connection, place, names, out);
    if (*set) Set(connection, place, assignments, out);
    if (*save) SaveParameters(connection, file, manufacturer, nv, out);
    if (*load) LoadParameters(connection, file, manufacturer, nv, out);
    if (*defaults) Defaults(connection, manufacturer, out);
    if (*motorShow) MotorShow(connection, out);
    if (*motorSave) MotorSave(connection, file, out);
    if (*motorCheck) MotorCheck(connection, file, out);
    if (*motorWrite) MotorWrite(connection, file, rdsin, aux, out);
    if (*update) Update(connection, file, verify, out);
    if (*faults) Faults(connection, out);
    if (*monitor) return ToInt(Monitor(connection, monitoring, out));
    if (*fpga) RawFpga(connection, address, values, out);
    if (*eeprom) RawEeprom(connection, address, values, out);
  } catch (const CommandError& error) {
    std::fprintf(stderr, "tamrix: %s\n", error.message.c_str());
    return 1;
  }
  return 0;
}
