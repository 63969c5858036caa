// Loading new logic into the drive from an ISC or I00 file, with a progress bar fed by the
// library's progress messages.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include <tamrix.h>

#include "commands.h"
#include "output.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

struct Progress {
  bool bar = false;
  int lastPercent = -1;
  int32_t steps = 0;
};

void ShowProgress(uint32_t /*window*/, uint32_t /*message*/, int32_t step, int32_t total,
                  void* context) {
  auto& progress = *static_cast<Progress*>(context);
  progress.steps = step + 1;
  if (!progress.bar || total <= 0) return;
  const int percent = static_cast<int>((static_cast<int64_t>(step) + 1) * 100 / total);
  if (percent == progress.lastPercent) return;
  progress.lastPercent = percent;
  const int filled = percent * 40 / 100;
  std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(40 - filled), ' ').c_str(), percent);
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
  Progress progress;
  progress.bar = !out.json && isatty(STDERR_FILENO) != 0;
  SetProgressSink_Tamrix(ShowProgress, &progress);
  const int32_t operation = verify ? 1 : 0;
  const int32_t status = isc ? HandleISCFile_Tamrix(file.c_str(), operation, 0)
                             : HandleI00File_Tamrix(file.c_str(), operation, 0);
  SetProgressSink_Tamrix(nullptr, nullptr);
  if (progress.bar) std::fprintf(stderr, "\n");
  Check(status, std::string(verify ? "verifying" : "programming") + " the drive's logic");
  if (out.json) {
    PrintJson(json{{"file", file}, {"verified", verify}, {"steps", progress.steps}});
  } else {
    std::printf("%s the drive's logic %s %s\n", verify ? "verified" : "programmed",
                verify ? "against" : "from", file.c_str());
  }
}

}  // namespace tamrix_cli
