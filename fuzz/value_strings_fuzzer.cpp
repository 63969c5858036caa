// The lookups between an enumerated variable's values, indices, display texts and file texts, on
// the state they depend on. The input's first bytes set that state: the current node (0-7; 7 is
// no node and counts as node 0), the command units, the model (0-7 one of the eight models, any
// other byte that number), node 0's logic version and the node's programmable-output flag; its
// next line is the firmware version text. Every further line is "name=text": the number the text
// starts with is looked up as a value and as an index, the text itself as a file text.
//
// The display texts are copied into buffers of exactly the size the interface promises
// (TAMRIX_VALUE_STRING_SIZE, TAMRIX_COMBINED_FAULTS_SIZE for the combined auxiliary-encoder
// faults), so an overrun stops the run. So does a
// lookup that contradicts another: an index found for a value must give that value back, and a
// file text must read back as a value that is filed under the same text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "harness/simulated_drive.h"
#include "tamrix.h"
#include "tamrix/catalogue/value_strings.h"

namespace {

constexpr int32_t kModels[] = {30, 31, 28, 15, 14, 29, 27, 26};
constexpr size_t kDisplayTextBuffer = TAMRIX_VALUE_STRING_SIZE;
constexpr size_t kCombinedFaultsBuffer = TAMRIX_COMBINED_FAULTS_SIZE;

[[noreturn]] void Contradiction(const std::string& name, const char* what, long a, long b) {
  std::fprintf(stderr, "%s: %s (%ld, %ld)\n", name.c_str(), what, a, b);
  std::abort();
}

// A display-text export into a heap buffer of exactly `size` bytes.
template <typename Lookup>
void DisplayText(const std::string& name, size_t size, Lookup lookup) {
  (void)name;
  std::unique_ptr<char[]> buffer(new char[size]);
  lookup(buffer.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input(data, size);
  const int node = input.Byte() & 7;
  const int32_t units = input.Byte() % 3;
  const uint8_t modelByte = input.Byte();
  const int32_t model = modelByte < 8 ? kModels[modelByte] : modelByte;
  const uint8_t logicVersion = input.Byte();
  const uint8_t programmable = input.Byte() & 1;

  tamrix::TamrixLibrary& library = fuzz::FreshLibrary(4);
  library.catalogue.firmwareVersion = input.Line();
  tamrix::DriveConfiguration& config = library.configuration();
  config.onlineUnits = units;
  config.onlineModel = model;
  library.registers.SetNodeRaw("LogicVer", logicVersion, units, 0);
  if (node >= 1 && node <= 6) {
    if (SetupOfflineNode_Tamrix(node) != 1 || SetNode_Tamrix(node) != 1) std::abort();
    config.Node(node).activeUnits = units;
    config.Node(node).model = model;
    config.Node(node).programmableOutput = programmable;
  }
  tamrix::ValueStrings strings(library.facts);

  while (!input.Empty()) {
    const std::string line = input.Line();
    const size_t equals = line.find('=');
    // The exports see the name as a C text, up to its first NUL; the lookups get the same.
    const std::string name = line.substr(0, std::min(equals, line.find('\0')));
    const std::string text = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    const auto number = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));

    const size_t valueBuffer = name == "AuxFBMitFlt" ? kCombinedFaultsBuffer : kDisplayTextBuffer;
    DisplayText(name, valueBuffer, [&](char* out) { return GetValStr_Tamrix(name.c_str(), number, out); });
    DisplayText(name, kDisplayTextBuffer,
                [&](char* out) { return GetIdxStr_Tamrix(name.c_str(), number, out); });

    int32_t index = 0;
    if (GetValIdx_Tamrix(name.c_str(), number, &index) >= 0) {
      int32_t value = 0;
      if (GetIdxVal_Tamrix(name.c_str(), index, &value) != number) {
        Contradiction(name, "the value's index gives another value", number, value);
      }
    }

    // A drive that cannot program its encoder-output line count files that choice (value 14) as
    // "32768"; where node 0 can, "32768" names no choice on any node.
    const auto fileTextReadsBack = [&](std::string_view fileText) {
      const int32_t value = strings.ValueOfFileText(name, fileText, node);
      if (name == "EncOut" && (fileText == tamrix::kFixedEncoderOutputText || value == 14)) return;
      if (value < 0) Contradiction(name, "a file text does not read back", value, 0);
      if (strings.FileTextOfValue(name, value, node) != fileText) {
        Contradiction(name, "a file text reads back as another choice's value", value, 0);
      }
    };
    if (const auto fileText = strings.FileTextOfValue(name, number, node)) {
      fileTextReadsBack(*fileText);
    }
    if (strings.ValueOfFileText(name, text, node) >= 0) fileTextReadsBack(text);
  }
  return 0;
}
