// The parameter-file reader, user or manufacturer kind (FUZZ_MANUFACTURER_FILE), given the input
// as the file's text. Each input is read through the exported operation twice: into node 0, the
// drive on the simulated link, and into node 3, a drive prepared offline.
//
// Besides memory and undefined behaviour, the run stops on a result outside what the operation
// may answer: success (1; 33 for a user file of another version) or a reading failure, context 5;
// a failure is never to pass for success, wherever in the file it is. It also stops when a user
// file is accepted or refused against the version it gave the node.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "harness/simulated_drive.h"
#include "tamrix.h"

#ifndef FUZZ_MANUFACTURER_FILE
#error "FUZZ_MANUFACTURER_FILE selects the kind of file: 0 user, 1 manufacturer"
#endif

namespace {

constexpr bool kManufacturer = FUZZ_MANUFACTURER_FILE != 0;
constexpr int32_t kWrongFileVersion = 33;
constexpr int32_t kReadingFailures = 50000;
constexpr int32_t kNextContext = 60000;
constexpr int kOfflineNode = 3;

int32_t ReadInto(const fuzz::MemoryFile& file) {
  return kManufacturer ? RDFromFileMfg_Tamrix(file.path().c_str())
                       : RDFromFileUser_Tamrix(file.path().c_str());
}

void Check(int32_t result, int node) {
  const bool success = result == 1 || (!kManufacturer && result == kWrongFileVersion);
  const bool failure = result > kReadingFailures && result < kNextContext;
  if (!success && !failure) {
    std::fprintf(stderr, "reading into node %d answered %d\n", node, result);
    std::abort();
  }
  // A user file that was applied in full is accepted exactly when it is for logic 2 to 4, the
  // version it gave the node.
  if (!kManufacturer && success) {
    const int32_t version = tamrix::Library().configuration().Node(node).logicVersion;
    if ((result == 1) != (version >= 2 && version <= 4)) {
      std::fprintf(stderr, "node %d took version %d and answered %d\n", node, version, result);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::MemoryFile file;
  file.Set(data, size);
  fuzz::FreshLibrary(4);
  Check(ReadInto(file), 0);

  fuzz::FreshLibrary(4);
  if (SetupOfflineNode_Tamrix(kOfflineNode) != 1 || SetNode_Tamrix(kOfflineNode) != 1) std::abort();
  Check(ReadInto(file), kOfflineNode);
  return 0;
}
