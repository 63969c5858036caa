#include "commands_diff.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include <tamrix.h>

#include "errors.h"
#include "exit_codes.h"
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
  return side;
}

// Fills node `node`'s offline copy with the user parameters of `side`.
void Load(const std::string& side, int32_t node) {
  Check(SetupOfflineNode_Tamrix(node), "preparing node " + std::to_string(node));
  Check(SetNode_Tamrix(node), "selecting node " + std::to_string(node));
  if (side == "drive") {
    Check(RDFromDriveUser_Tamrix(), "reading the user set from the drive's registers");
  } else if (side == "nv") {
    Check(RDFromNVUser_Tamrix(), "reading the user set from the drive's non-volatile memory");
  } else {
    Check(RDFromFileUser_Tamrix(side.c_str()), "reading " + side);
  }
}

// A scratch file of the tool's own, removed with it.
class ScratchFile {
 public:
  ScratchFile() {
    std::random_device entropy;
    path_ = (std::filesystem::temp_directory_path() /
             ("tamrix-diff-" + std::to_string(entropy()) + ".txt"))
                .string();
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The variables a user parameter file holds for the current node, in the file's order: the
// library writes the node's file and the names are read back from its "NAME = value" lines, so
// the set is the writer's own (it depends on the drive variant and firmware).
std::vector<std::string> FileVariables() {
  const ScratchFile scratch;
  Check(WRToFileUser_Tamrix(scratch.Path().c_str()), "listing the user set");
  std::vector<std::string> names;
  const platform::InputFile file = platform::OpenInputFile(scratch.Path());
  if (!file) return names;
  char line[512];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    const std::string text = line;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const size_t end = text.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
    if (end == std::string::npos) continue;
    names.push_back(text.substr(0, end + 1));
  }
  return names;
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
    std::optional<DriveSession> session;
    if (OnDrive(a) || OnDrive(b)) session.emplace(connection);
    Load(a, kNodeA);
    std::vector<std::string> names = FileVariables();
    Load(b, kNodeB);
    std::set<std::string> seen(names.begin(), names.end());
    for (const std::string& name : FileVariables()) {
      if (seen.insert(name).second) names.push_back(name);
    }
    for (const std::string& name : names) {
      ++compared;
      const std::optional<NodeValue> inA = OnNode(name, kNodeA);
      const std::optional<NodeValue> inB = OnNode(name, kNodeB);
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
    std::printf("the %zu user parameters of %s and %s agree\n", compared, Describe(a).c_str(),
                Describe(b).c_str());
  } else {
    Table table({"name", a, b, "unit"});
    for (const Difference& d : differences) {
      table.Add({d.name, d.a ? d.a->Shown() : "-", d.b ? d.b->Shown() : "-", d.unit});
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
