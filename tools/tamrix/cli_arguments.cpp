#include "cli_arguments.h"

#include <cstdio>
#include <string>
#include <vector>

#include <tamrix.h>

#include "backups.h"
#include "output.h"
#include "suggestions.h"

namespace tamrix_cli {
namespace {

constexpr const char* kGlobal = "Global options (before or after the verb)";

constexpr const char* kFooter =
    "Exit status:\n"
    "  0    success\n"
    "  2    usage: the command line cannot be carried out as written, or names no drive\n"
    "  3    the drive cannot be reached, or the link to it failed\n"
    "  4    the drive or the library refused (a status from the library)\n"
    "  5    a check found a difference (motor check, params diff, update --verify)\n"
    "  130  interrupted (Ctrl-C)\n"
    "\n"
    "Environment:\n"
    "  TAMRIX_PORT       the drive when no option names one: a COM number or a device path\n"
    "  XDG_CONFIG_HOME   where tamrix/config.toml is (else ~/.config): port = ..., baud = ...\n"
    "  XDG_STATE_HOME    the backups are in tamrix/backups/ there (else ~/.local/state)\n"
    "  LOCALAPPDATA      on Windows, the backups are in tamrix\\backups\\ there\n"
    "  TAMRIX_COM<n>     the serial device of COM port n (else /dev/ttyS<n-1>)\n"
    "  TAMRIX_SIM        the simulator program --sim starts (else the m7q-sim beside tamrix)\n"
    "  VRN_INSTALL_DIR   where the Ringlink network library of generation 3 is installed\n"
    "  VRN_ZPK_DIR       where the Ringlink network library of generation 4 is installed\n"
    "  XQL_CONTROLLER<n>  HOST:PORT of local controller n, for the simulated network library";

void AddGlobalOptions(CLI::App& app, Globals& g) {
  ConnectionOptions& c = g.connection;
  const auto global = [](CLI::Option* option) { return option->group(kGlobal); };
  global(app.add_option("--port", c.port, PortOptionHelp()));
  global(app.add_option("--device", c.device, "Serial device of the drive's set-up port"));
  global(app.add_option("--network", c.networkNode, "Ringlink node number of the drive"));
  global(app.add_option("--server", c.server, "Ringlink server HOST:PORT (with --network)"));
  global(app.add_option("--controller", c.controller, "Local Ringlink controller (with --network)"));
  global(app.add_option("--baud", c.baud, "19200 (the default) or 115200"));
  global(app.add_flag("--sim", c.sim, "Work with a simulated drive started for this command"));
  global(app.add_option("--sim-eeprom", c.simEeprom,
                        "File the simulated drive keeps its EEPROM in between commands (--sim)"));
  global(app.add_flag("--sim-wire-time", c.simWireTime,
                      "The simulated drive answers as slowly as a real serial line carries its "
                      "bytes (--sim)"));
  global(app.add_flag("--sim-motor", c.simMotor,
                      "The simulated drive runs a motor and its load, which answer to the command "
                      "and the gains (--sim)"));
  global(app.add_flag("-v,--trace", c.trace,
                      "Every byte on the serial link, with the time in ms, on standard error"));
  global(app.add_flag("--json", g.out.json, "Print one JSON document instead of tables"));
  global(app.add_flag("--quiet,-q", g.out.quiet, "No progress reports"));
  global(app.add_flag("--yes,-y", g.out.yes, "Go ahead with a destructive verb without asking"));
}

void AddGlobalOptionsEverywhere(CLI::App& app, Globals& g) {
  AddGlobalOptions(app, g);
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    AddGlobalOptionsEverywhere(*sub, g);
  }
}

std::string VersionText() {
  char library[TAMRIX_VERSION_TEXT_SIZE] = {}, built[TAMRIX_VERSION_TEXT_SIZE] = {},
       network[TAMRIX_VERSION_TEXT_SIZE] = {};
  DLLVersion_Tamrix(library);
  DLLCompileTime_Tamrix(built);
  XQLVersion_Tamrix(network);
  return std::string("tamrix ") + TAMRIX_VERSION_STRING + "\nparameter and link libraries: " +
         library + " (built " + built + ")\nRinglink network library: " + network;
}

// The verb the command line got furthest into: the tool, or a verb with verbs of its own.
CLI::App* DeepestVerb(CLI::App& app) {
  CLI::App* level = &app;
  for (;;) {
    const std::vector<CLI::App*> parsed = level->get_subcommands();
    if (parsed.empty()) return level;
    level = parsed.front();
  }
}

// What to say of a word left over where a verb was expected: that it is none, and the verb it
// may have been meant as; empty when no word was left over there.
std::string NotAVerb(CLI::App& app) {
  CLI::App* level = DeepestVerb(app);
  std::vector<std::string> verbs;
  for (const CLI::App* sub : level->get_subcommands([](CLI::App*) { return true; })) {
    verbs.push_back(sub->get_name());
  }
  if (verbs.empty()) return "";
  for (const std::string& word : level->remaining()) {
    if (word.empty() || word[0] == '-') continue;
    const std::string of = level == &app ? "tamrix" : "tamrix " + level->get_name();
    return "\"" + word + "\" is not a verb of " + of + DidYouMean(word, verbs);
  }
  return "";
}

}  // namespace

void SetUpCommandLine(CLI::App& app, Globals& globals) {
  AddGlobalOptionsEverywhere(app, globals);
  app.set_version_flag("--version", VersionText, "The tool's and the libraries' versions");
  app.footer(kFooter);
}

void ReportError(const CommandError& error, const Output& out) {
  std::fprintf(stderr, "tamrix: %s\n", error.Message().c_str());
  if (!out.json) return;
  const nlohmann::json status = error.status ? nlohmann::json(*error.status) : nlohmann::json();
  PrintJson({{"error", {{"status", status}, {"text", error.text}, {"stage", error.stage}}},
             {"backups", BackupsMadeJson()}});
}

int ReportParseError(CLI::App& app, const CLI::ParseError& error, int argc,
                     const char* const* argv) {
  if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
  // The options are stored only once the whole line has been read, which a failure stops short of.
  Output requested;
  for (int i = 1; i < argc; ++i) requested.json |= std::string(argv[i]) == "--json";
  const std::string notAVerb = NotAVerb(app);
  ReportError(UsageError((notAVerb.empty() ? std::string(error.what()) : notAVerb) +
                         "; tamrix --help shows the verbs and options"),
              requested);
  return ToInt(ExitCode::kUsage);
}

}  // namespace tamrix_cli
