// tamrix: commissioning an M7Q servo drive from the command line. Connects to a drive (a serial
// port, a Ringlink node or, with --sim, a simulated drive), then reads, writes, saves and
// restores its settings.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "backups.h"
#include "cli_arguments.h"
#include "commands.h"
#include "commands_diff.h"
#include "commands_monitor.h"
#include "commands_step.h"
#ifdef TAMRIX_WITH_STUDIO
#include "commands_studio.h"
#endif
#include "interrupt.h"
#include "output.h"

using namespace tamrix_cli;

namespace {

void AddVariableVerbs(CLI::App& app, Globals& g) {
  static Place place;
  static std::vector<std::string> names, assignments;
  static bool withRange = false, namesOnly = false;
  app.add_subcommand("ports", "The serial ports this system shows, with their COM numbers")
      ->callback([&g] { Ports(g.out); });
  auto* info = app.add_subcommand("info", "Model, logic version, serial number, mode and fault");
  info->callback([&g] { Info(g.connection, g.out); });
  auto* list = app.add_subcommand("list", "Every variable with its flags, unit and availability");
  list->add_flag("--long,-l", withRange, "Each variable's range too");
  list->add_flag("--names", namesOnly, "Only the names, one a line, from the catalogue: no drive");
  list->callback([&g] { namesOnly ? ListNames(g.out) : List(g.connection, withRange, g.out); });
  auto* describe =
      app.add_subcommand("describe", "Unit, range, default, choices, flags and use of variables");
  describe->add_option("VAR", names, "Variable names")->required();
  describe->callback([&g] { Describe(g.connection, place, names, g.out); });
  auto* get = app.add_subcommand("get", "Read variables (online, or --offline from a node's copy)");
  get->add_option("VAR", names, "Variable names")->required();
  get->callback([&g] { Get(g.connection, place, names, g.out); });
  auto* set = app.add_subcommand("set", "Write variables: VAR=VALUE (numbers or value texts)");
  set->add_option("VAR=VALUE", assignments, "Assignments")->required();
  set->callback([&g] { Set(g.connection, place, assignments, g.out); });
  for (auto* sub : {get, set, describe}) {
    sub->add_flag("--offline", place.offline, "Use the offline copy instead of the drive");
    sub->add_option("--node", place.node, "Node 0-6 of the offline copy")->check(CLI::Range(0, 6));
  }
  auto* faults = app.add_subcommand("faults", "The drive's fault history");
  faults->callback([&g] { Faults(g.connection, g.out); });
}

// What each verb that overwrites the drive's NV, motor database or logic takes.
CLI::App* Overwriting(CLI::App* verb, Globals& g) {
  verb->add_flag("--no-backup", g.out.noBackup,
                 "Overwrite without first keeping a backup of what is there");
  return verb;
}

void AddParameterVerbs(CLI::App& app, Globals& g) {
  static std::string file;
  static std::optional<std::string> backup;
  static bool manufacturer = false, nv = false;
  auto* params = app.add_subcommand(
      "params", "The drive's parameter sets: files, NV, stored working values, backups");
  params->require_subcommand(1);
  auto* save = params->add_subcommand("save", "Drive (registers, or --nv) -> parameter file");
  save->callback([&g] { SaveParameters(g.connection, file, manufacturer, nv, g.out); });
  auto* load = Overwriting(
      params->add_subcommand("load", "Parameter file -> drive (registers, or --nv)"), g);
  load->callback([&g] { LoadParameters(g.connection, file, manufacturer, nv, g.out); });
  for (auto* sub : {save, load}) {
    sub->add_option("FILE", file, "Parameter file")->required();
    sub->add_flag("--nv", nv, "The drive's non-volatile memory instead of its registers");
  }
  auto* store = Overwriting(
      params->add_subcommand("store", "Drive's working registers -> its NV"), g);
  store->callback([&g] { StoreParameters(g.connection, manufacturer, g.out); });
  auto* restore = Overwriting(
      params->add_subcommand("restore", "A backup (default: the newest) -> the drive's NV"), g);
  restore->add_option("BACKUP", backup, "Backup file (tamrix backups lists them)");
  restore->callback([&g] { RestoreParameters(g.connection, backup, manufacturer, g.out); });
  auto* defaults = Overwriting(
      app.add_subcommand("defaults", "Put the factory defaults into the drive's NV"), g);
  defaults->callback([&g] { Defaults(g.connection, manufacturer, g.out); });
  for (auto* sub : {save, load, store, restore, defaults}) {
    sub->add_flag("--mfg", manufacturer, "The manufacturer set instead of the user set");
  }
  app.add_subcommand("backups", "The backups kept of what the tool overwrote, per drive")
      ->callback([&g] { ListBackupsVerb(g.out); });
}

void AddMotorVerbs(CLI::App& app, Globals& g) {
  static std::string file;
  static std::optional<int32_t> rdsin;
  static int32_t aux = 0;
  auto* motor = app.add_subcommand("motor", "The motor database of the QRV feedback device");
  motor->require_subcommand(1);
  motor->add_subcommand("show", "Every field with its value and unit")
      ->callback([&g] { MotorShow(g.connection, g.out); });
  auto* save = motor->add_subcommand("save", "The 384 bytes into FILE");
  save->callback([&g] { MotorSave(g.connection, file, g.out); });
  auto* check = motor->add_subcommand("check", "Compare with the 384 bytes of FILE");
  check->callback([&g] { MotorCheck(g.connection, file, g.out); });
  auto* write =
      Overwriting(motor->add_subcommand("write", "Write and verify the 384 bytes of FILE"), g);
  write->callback([&g] { MotorWrite(g.connection, file, rdsin, aux, g.out); });
  for (auto* sub : {save, check, write}) {
    sub->add_option("FILE", file, "Motor database file")->required();
  }
  write->add_option("--rdsin", rdsin, "RDSIN offset 0-255 (default: the device's own)")
      ->check(CLI::Range(0, 255));
  write->add_option("--aux", aux, "Auxiliary byte 0-255")->check(CLI::Range(0, 255))
      ->capture_default_str();
}

void AddUpdateVerb(CLI::App& app, Globals& g) {
  static std::string file;
  static bool verify = false;
  auto* update = Overwriting(
      app.add_subcommand("update", "Program the drive's logic from an .isc or .i00 file"), g);
  update->add_option("FILE", file, "Logic file")->required();
  update->add_flag("--verify", verify, "Check the drive's logic against the file instead");
  update->callback([&g] { Update(g.connection, file, verify, g.out); });
}

void AddRawVerbs(CLI::App& app, Globals& g) {
  static int32_t address = 0;
  static std::vector<int32_t> values;
  auto* raw = app.add_subcommand("raw", "Raw FPGA registers and EEPROM words");
  raw->require_subcommand(1);
  auto* fpga = raw->add_subcommand("fpga", "Read (and with VALUE write) an FPGA register");
  fpga->add_option("ADDRESS", address, "Register 0-127")->required()->check(CLI::Range(0, 127));
  fpga->add_option("VALUE", values, "Byte 0-255 to write")->expected(0, 1)
      ->check(CLI::Range(0, 255));
  fpga->callback([&g] { RawFpga(g.connection, address, values, g.out); });
  auto* eeprom = raw->add_subcommand("eeprom", "Read (and with REGISTER VALUE write) an EEPROM word");
  eeprom->add_option("WORD", address, "Word 0-255")->required()->check(CLI::Range(0, 255));
  eeprom->add_option("CELL", values, "REGISTER (0-127) VALUE (0-255) to write")->expected(0, 2)
      ->check(CLI::Range(0, 255));
  eeprom->callback([&g] { RawEeprom(g.connection, address, values, g.out); });
}

}  // namespace

int main(int argc, char** argv) {
  EndOnInterruption();
  CLI::App app{"Commissioning tool for M7Q servo drives."};
  app.require_subcommand(1);
  Globals globals;
  AddVariableVerbs(app, globals);
  AddParameterVerbs(app, globals);
  AddParamsDiffVerb(app, globals);
  AddMotorVerbs(app, globals);
  AddUpdateVerb(app, globals);
  AddMonitorVerb(app, globals);
  AddStepVerb(app, globals);
#ifdef TAMRIX_WITH_STUDIO
  AddStudioVerb(app, globals);
#endif
  AddRawVerbs(app, globals);
  SetUpCommandLine(app, globals);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return ReportParseError(app, error, argc, argv);
  } catch (const CommandError& error) {
    ReportError(error, globals.out);
    return ToInt(error.exit);
  } catch (const std::exception& error) {
    ReportError(CommandError{ExitCode::kRefused, std::nullopt, "", error.what()}, globals.out);
    return ToInt(ExitCode::kRefused);
  }
  return ToInt(ExitCode::kSuccess);
}
