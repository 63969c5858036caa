// Setting a node's offline variables from their texts, as the parameter-file reader and the
// loading of default tables do: the input's first line holds the command units, the model code,
// the node and the logic version (decimal numbers; the version is the node's stored one, and on
// node 0 that of the simulated drive's logic); every further line is "name=text", put in turn;
// the end step that makes the PWM pair of the pending command values comes last.
//
// Besides memory and undefined behaviour, the run stops when a put that failed changed the
// variable's cached value (the current limits, whose register is laid out anew for the logic,
// and the auxiliary encoder type, which sets five fields, excepted).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "harness/simulated_drive.h"
#include "tamrix.h"
#include "tamrix/access/parameter_files.h"

namespace {

// The first four decimal numbers of a line; 0 for any that is missing.
struct Setup {
  long units = 0, model = 0, node = 0, logic = 0;
};

Setup ParseSetup(const std::string& line) {
  Setup setup;
  long* fields[] = {&setup.units, &setup.model, &setup.node, &setup.logic};
  const char* at = line.c_str();
  for (long* field : fields) {
    char* end = nullptr;
    *field = std::strtol(at, &end, 10);
    if (end == at) break;
    at = end;
  }
  return setup;
}

int32_t Clamp(long v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

bool LaidOutAnewOrSetsSeveral(std::string_view name) {
  return name == "ILmtMinus" || name == "ILmtPlus" || name == "AuxFBType";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(data, size);
  const Setup setup = ParseSetup(input.Line());
  const int32_t units = Clamp(setup.units);
  const int32_t model = Clamp(setup.model);
  const int node = static_cast<int>(setup.node & 7);  // 7 is no node
  const int32_t logic = Clamp(setup.logic);

  tamrix::TamrixLibrary& library = fuzz::FreshLibrary(static_cast<uint8_t>(logic));
  if (node >= 1 && node <= 6) {
    if (SetupOfflineNode_Tamrix(node) != 1) std::abort();
    library.configuration().Node(node).logicVersion = logic;
    library.registers.SetCurrentLimitLayouts(logic);
  }
  tamrix::ParameterFiles& files = library.files;

  while (!input.Empty()) {
    const std::string line = input.Line();
    const size_t equals = line.find('=');
    const std::string name = line.substr(0, equals);
    const std::string text = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    int32_t before = 0;
    const bool cached = library.registers.GetNodeRaw(name, node, before) == 1;
    const int32_t result = files.PutNodeText(name, units, model, text, node);
    int32_t after = 0;
    if (result != 1 && cached && !LaidOutAnewOrSetsSeveral(name) &&
        (library.registers.GetNodeRaw(name, node, after) != 1 || after != before)) {
      std::fprintf(stderr, "%s = \"%s\" failed with %d but changed the value %d to %d\n",
                   name.c_str(), text.c_str(), result, before, after);
      std::abort();
    }
  }
  files.PutNodeText("END", units, model, "", node);
  return 0;
}
