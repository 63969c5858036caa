// Loading new logic into the drive from an ISC or I00 file, with its progress fed by the
// library's progress messages.
#include <cctype>
#include <cstdio>
#include <string>

#include <tamrix.h>

#include "backups.h"
#include "commands.h"
#include "output.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

// The library reports each block it programs or verifies, and the final wait.
struct UpdateSteps {
  Progress* progress = nullptr;
  int32_t steps = 0;
};

void CountStep(uint32_t /*window*/, uint32_t /*message*/, int32_t step, int32_t total,
               void* context) {
  auto& steps = *static_cast<UpdateSteps*>(context);
  steps.steps = step + 1;
  steps.progress->Step(step + 1, total);
}

bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Update(const ConnectionOptions& connection, const std::string& file, bool verify,
            const Output& out) {
  const bool isc = EndsWith(file, ".isc");
  if (!isc && !EndsWith(file, ".i00")) {
    throw UsageError("a logic file is an .isc or an .i00 file: " + file);
  }
  if (!verify) ConfirmDestructive(out, "replace the drive's logic with " + file);
  DriveSession session(connection);
  // The logic cannot be read back, and it is what gives the NV cells their meaning: both sets are
  // kept as parameter files, in engineering units, to be loaded back under whatever logic follows.
  if (!verify) BackUpBeforeOverwrite({BackupKind::kUserSet, BackupKind::kManufacturerSet}, out);
  Progress progress(Progress::DisplayFor(out),
                    std::string(verify ? "verifying" : "programming") + " the drive's logic");
  UpdateSteps steps{&progress};
  SetProgressSink_Tamrix(CountStep, &steps);
  const int32_t operation = verify ? 1 : 0;
  const int32_t status = isc ? HandleISCFile_Tamrix(file.c_str(), operation, 0)
                             : HandleI00File_Tamrix(file.c_str(), operation, 0);
  SetProgressSink_Tamrix(nullptr, nullptr);
  if (status == TAMRIX_OK) progress.Done();
  Check(status, std::string(verify ? "verifying" : "programming") + " the drive's logic");
  if (out.json) {
    PrintJson(json{{"file", file},
                   {"verified", verify},
                   {"steps", steps.steps},
                   {"backups", BackupsMadeJson()}});
  } else {
    std::printf("%s the drive's logic %s %s\n", verify ? "verified" : "programmed",
                verify ? "against" : "from", file.c_str());
  }
}

}  // namespace tamrix_cli
