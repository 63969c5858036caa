#include "commands_diff.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include <tamrix.h>

#include "drive_session.h"
#include "errors.h"
#include "exit_codes.h"
#include "file_checks.h"
#include "output.h"
#include "platform/files.h"
#include "variables.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

// The offline nodes the two sides are read into.
constexpr int32_t kNodeA = 1;
constexpr int32_t kNodeB = 2;

bool OnDrive(const std::string& side) { return side == "drive" || side == "nv"; }

std::string Describe(const std::string& side) {
  if (side == "drive") return "the drive's working registers";
  if (side == "nv") return "the drive's non-volatile memory";
  if (IsStandardStream(side)) return "standard input";
  return side;
}

// Fills node `node`'s offline copy with the user parameters of `side` (`file`: the file the
// library reads for it, a temporary for standard input).
void Load(const std::string& side, const std::string& file, int32_t node) {
  Check(SetupOfflineNode_Tamrix(node), "preparing node " + std::to_string(node));
  Check(SetNode_Tamrix(node), "selecting node " + std::to_string(node));
  if (side == "drive") {
    Check(RDFromDriveUser_Tamrix(), "reading the user set from the drive's registers");
  } else if (side == "nv") {
    Check(RDFromNVUser_Tamrix(), "reading the user set from the drive's non-volatile memory");
  } else {
    CheckParameterFileRead(RDFromFileUser_Tamrix(file.c_str()), file, false,
                           IsStandardStream(side) ? "standard input" : side);
  }
}

// The names of the "NAME = value" lines of a parameter file, in the file's order, as the catalogue
// spells them.
std::vector<std::string> NamesInFile(const std::string& file) {
  std::vector<std::string> names;
  const platform::InputFile in = platform::OpenInputFile(file);
  if (!in) return names;
  char line[512];
  while (std::fgets(line, sizeof line, in.get()) != nullptr) {
    const std::string text = line;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const size_t start = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
    if (start == std::string::npos || end == std::string::npos || end < start) continue;
    char canonical[TAMRIX_NAME_SIZE] = {};
    if (GetStdVarName_Tamrix(text.substr(start, end - start + 1).c_str(), canonical)) {
      names.emplace_back(canonical);
    }
  }
  return names;
}

// The variables a user parameter file holds for the current node: the library writes the node's
// file and the names are read back from it, so the set is the writer's own (it depends on the
// drive variant and firmware).
std::vector<std::string> FileVariables() {
  const TemporaryFile scratch("diff");
  Check(WRToFileUser_Tamrix(scratch.Path().c_str()), "listing the user set");
  return NamesInFile(scratch.Path());
}

// A variable's value in a node's offline copy, as a person reads it (its text, or the number as a
// parameter file shows it); none when the node has none.
struct NodeValue {
  double value;
  std::optional<std::string> text;
  std::string Shown() const { return text.value_or(FormatNumber(value)); }
  json Json() const { return text ? json(*text) : json(value); }
  bool operator==(const NodeValue& other) const { return Shown() == other.Shown(); }
};

std::optional<NodeValue> OnNode(const std::string& name, int32_t node) {
  Check(SetNode_Tamrix(node), "selecting node " + std::to_string(node));
  double value = 0;
  if (GetVariable_Tamrix(name.c_str(), &value) != TAMRIX_OK) return std::nullopt;
  return NodeValue{value, TextsApply(PropertiesOf(name)) ? ValueText(name, value) : std::nullopt};
}

// The unit of the variable on `node`; none for an enumeration, whose texts say it all.
std::string UnitOnNode(const std::string& name, int32_t node) {
  Check(SetNode_Tamrix(node), "selecting node " + std::to_string(node));
  const Properties properties = PropertiesOf(name);
  if (properties.status != TAMRIX_OK) return "";
  if (TextsApply(properties) && ValueText(name, 0)) return "";
  return properties.unit;
}

struct Difference {
  std::string name;
  std::optional<NodeValue> a, b;
  std::string unit;
};

}  // namespace

void AddParamsDiffVerb(CLI::App& app, Globals& globals) {
  static std::string a, b;
  CLI::App* params = app.get_subcommand("params");
  auto* diff = params->add_subcommand(
      "diff", "The user parameters that differ between A and B, each a parameter file, \"drive\" "
              "(the working registers) or \"nv\" (the non-volatile memory); exit status 5 when "
              "they differ");
  diff->add_option("A", a, "Parameter file, drive or nv")->required();
  diff->add_option("B", b, "Parameter file, drive or nv")->required();
  diff->callback([&globals] { ParamsDiff(globals.connection, a, b, globals.out); });
}

void ParamsDiff(const ConnectionOptions& connection, const std::string& a, const std::string& b,
                const Output& out) {
  std::vector<Difference> differences;
  size_t compared = 0;
  {
    // Files alone need no drive.
    if (IsStandardStream(a) && IsStandardStream(b)) {
      throw UsageError("standard input (-) can be only one of the two sides");
    }
    std::optional<DriveSession> session;
    // Each transfer reads the drive's model, units and logic version into its node itself.
    if (OnDrive(a) || OnDrive(b)) session.emplace(connection, kNoSessionRead);
    // A file is compared on the variables it holds, the drive on those its file would hold.
    // Standard input's temporary is kept only while it is read, not through a read of the drive.
    const auto loaded = [](const std::string& side, int32_t node) {
      const InputFileName file(side);
      Load(side, file.Path(), node);
      return OnDrive(side) ? FileVariables() : NamesInFile(file.Path());
    };
    const std::vector<std::string> namesA = loaded(a, kNodeA);
    const std::vector<std::string> namesB = loaded(b, kNodeB);
    const std::set<std::string> inFileA(namesA.begin(), namesA.end());
    const std::set<std::string> inFileB(namesB.begin(), namesB.end());
    std::vector<std::string> names;
    std::set<std::string> seen;
    const bool bothFiles = !OnDrive(a) && !OnDrive(b);
    for (const std::vector<std::string>* list : {&namesA, &namesB}) {
      for (const std::string& name : *list) {
        // Against the drive only a file's own variables count; between two files every one
        // either holds.
        const bool wanted = bothFiles || (OnDrive(a) ? inFileB.count(name) : inFileA.count(name));
        if ((OnDrive(a) && OnDrive(b)) || wanted) {
          if (seen.insert(name).second) names.push_back(name);
        }
      }
    }
    // Offline, the Mitutoyo encoder's bit of "AuxFBType" counts by the drive's firmware: its text
    // is read where that value is compared.
    if (session && std::find(names.begin(), names.end(), "AuxFBType") != names.end()) {
      HoldDriveText();
    }
    for (const std::string& name : names) {
      ++compared;
      const std::optional<NodeValue> inA =
          OnDrive(a) || inFileA.count(name) ? OnNode(name, kNodeA) : std::nullopt;
      const std::optional<NodeValue> inB =
          OnDrive(b) || inFileB.count(name) ? OnNode(name, kNodeB) : std::nullopt;
      if (inA != inB) differences.push_back({name, inA, inB, UnitOnNode(name, kNodeA)});
    }
    Check(SetNode_Tamrix(0), "selecting the drive");
  }

  if (out.json) {
    json rows = json::array();
    for (const Difference& d : differences) {
      rows.push_back({{"name", d.name},
                      {"a", d.a ? d.a->Json() : json(nullptr)},
                      {"b", d.b ? d.b->Json() : json(nullptr)},
                      {"unit", d.unit}});
    }
    PrintJson(json{{"a", a}, {"b", b}, {"compared", compared}, {"differences", rows}});
  } else if (differences.empty()) {
    std::printf("the %zu user parameter%s of %s and %s agree\n", compared,
                compared == 1 ? "" : "s", Describe(a).c_str(), Describe(b).c_str());
  } else {
    Table table({"name", a, b, "unit"});
    for (const Difference& d : differences) {
      table.Add({d.name, d.a ? d.a->Shown() : "missing", d.b ? d.b->Shown() : "missing", d.unit});
    }
    table.Print();
    std::printf("%zu of %zu user parameters differ\n", differences.size(), compared);
  }
  if (!differences.empty()) {
    // A difference is the answer, not a failure: the table is printed and the drive closed, so
    // the status alone is left to give.
    std::fflush(stdout);
    std::exit(ToInt(ExitCode::kDifference));
  }
}

}  // namespace tamrix_cli
