// Loading new logic into the drive from an ISC or I00 file, with its progress fed by the
// library's progress messages.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include <tamrix.h>

#include "backups.h"
#include "commands.h"
#include "file_checks.h"
#include "logic_update_hold.h"
#include "output.h"
#include "programming_recovery.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

// Where an update is, told by the steps the library has reported: after the file has been read
// and checked, the programming run posts a step after the first unlock byte, three more up to
// the drive's ready status, one after each block and three at the end.
struct RunSteps {
  int32_t blocks;
  int32_t start;  // the step after the first unlock byte: from here on the drive has heard of it

  explicit RunSteps(bool isc) : blocks(isc ? 512 : 2048), start((isc ? 542 : 2058) - blocks - 7) {}
  // Whether anything of the programming run has reached the drive, after `reported` steps.
  bool Started(int32_t reported) const { return reported > start; }
  int32_t BlocksDone(int32_t reported) const {
    return std::clamp(reported - (start + 4), int32_t{0}, blocks);
  }
};

// The library reports each block it programs or verifies, and the final wait.
struct UpdateSteps {
  std::optional<Progress> progress;
  LogicUpdateHold* hold = nullptr;
  std::string stoppedNote;  // what state a stop inside the programming run leaves the drive in
  bool isc = true;
  int32_t steps = 0;
};

std::string AgainCommand(const std::string& file) { return "`tamrix update " + file + "`"; }

// Said when the tool stops inside the programming run: the drive is still in programming mode.
std::string StillProgramming(const std::string& file, bool verify) {
  const std::string mode =
      "the drive is still in programming mode: it answers nothing else until it has had a whole "
      "image. ";
  if (verify) {
    return mode + "Run " + AgainCommand(file) +
           " to end that and program the logic, or switch the drive off and on again: verifying "
           "changed nothing in its logic memory";
  }
  return mode + "Its logic memory holds only part of " + file +
         ": leave the drive switched on and run " + AgainCommand(file) +
         " again, which ends that session and programs the logic afresh";
}

std::string StoppedAt(const RunSteps& run, int32_t reported) {
  const int32_t done = run.BlocksDone(reported);
  if (done == 0) return "before the first block";
  if (done == run.blocks) return "after the last block, before the drive reported finished";
  return "after block " + std::to_string(done) + " of " + std::to_string(run.blocks);
}

void CountStep(uint32_t /*window*/, uint32_t /*message*/, int32_t step, int32_t total,
               void* context) {
  auto& steps = *static_cast<UpdateSteps*>(context);
  steps.steps = step + 1;
  if (steps.progress) steps.progress->Step(step + 1, total);
  if (!steps.hold->StopRequested()) return;
  // A second interruption. The library posts its steps between its exchanges with the drive (in
  // the image, after the drive has acknowledged a block): nothing is on its way to it. Stop here.
  steps.progress.reset();
  const RunSteps run(steps.isc);
  std::string note = "tamrix: the logic update was stopped ";
  if (!run.Started(steps.steps)) {
    note += "before any of the logic was sent to the drive: its logic is as it was\n";
  } else {
    note += StoppedAt(run, steps.steps) + ": " + steps.stoppedNote + "\n";
  }
  std::fputs(note.c_str(), stderr);
  steps.hold->EndNow();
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

// A drive that does not answer at 19200 baud may be one that an update left in programming mode.
// Found so: the program verb, once confirmed, ends that session and goes on; the verify verb says
// what to do. Not found: the tool says that only a power cycle is left.
bool RecoverProgrammingMode(const std::string& file, bool verify, const Output& out) {
  std::fputs("tamrix: the drive does not answer at 19200 baud; looking for it in programming "
             "mode at 115200 baud\n", stderr);
  const ProgrammingSession session = ProbeProgrammingMode();
  int32_t model = 0;
  if (!session.found && GetModelOnline_Tamrix(&model) == TAMRIX_OK) {
    std::fputs("tamrix: the drive was still in programming mode, waiting for its closing byte; it "
               "has left it now\n", stderr);
    return true;
  }
  if (!session.found) {
    throw LinkError("reading the drive's model",
                    "the drive answers neither at 19200 baud nor on its logic-programming channel "
                    "at 115200 baud. If a logic update was interrupted, switch the drive off and "
                    "on again, then run " + AgainCommand(file) +
                    "; otherwise check the cable and the port");
  }
  const std::string found =
      "the drive is still in programming mode from a logic update that did not finish";
  if (verify) {
    throw LinkError("reading the drive's model", found + ": run " + AgainCommand(file) +
                                                     " to end that and program the logic");
  }
  std::fprintf(stderr, "tamrix: %s\n", found.c_str());
  ConfirmDestructive(out, "end that session, filling the rest of its image, and then program "
                          "the drive's logic again from " + file);
  {
    // Stopped, the drive is where it was: still in programming mode.
    const std::string still = StillProgramming(file, false);
    LogicUpdateHold hold("\ntamrix: ending the drive's programming mode stopped at once; " +
                         still + "\n");
    std::fputs("tamrix: ending that session: filling the rest of its image\n", stderr);
    try {
      EndProgrammingSession(session, [&] {
        if (!hold.StopRequested()) return;
        std::fprintf(stderr, "tamrix: ending the drive's programming mode was stopped: %s\n",
                     still.c_str());
        hold.EndNow();
      });
    } catch (CommandError& error) {
      error.text += "; the drive may still be in programming mode: run " + AgainCommand(file) +
                    " again, and if that finds it in no mode, switch the drive off and on again";
      throw;
    }
  }
  std::fputs("tamrix: the drive has left programming mode\n", stderr);
  return true;
}

// What a failed update left: nothing sent; or the drive, asked once more, answers again (the
// library ended the session with its closing byte) or does not.
std::string StateAfterFailure(const RunSteps& run, int32_t reported, const std::string& file,
                              bool verify) {
  if (!run.Started(reported)) {
    return "none of the logic was sent to the drive: its logic is as it was";
  }
  int32_t model = 0;
  if (GetModelOnline_Tamrix(&model) != TAMRIX_OK) {
    return "the drive does not answer now and may still be in programming mode: leave it "
           "switched on and run " + AgainCommand(file) +
           " again, which ends such a session and programs the logic afresh";
  }
  if (verify) return "the drive answers again; verifying changed nothing in its logic memory";
  return "the drive answers again, but its logic memory holds only part of " + file +
         ": run " + AgainCommand(file) + " again before the drive is switched off";
}

}  // namespace

void Update(const ConnectionOptions& connection, const std::string& file, bool verify,
            const Output& out) {
  const bool isc = EndsWith(file, ".isc");
  if (!isc && !EndsWith(file, ".i00")) {
    throw UsageError("a logic file is an .isc or an .i00 file: " + file);
  }
  if (!verify) ConfirmDestructive(out, "replace the drive's logic with " + file);
  // A file that cannot be read is told before the drive is asked.
  if (const std::string problem = ReadProblem(file); !problem.empty()) {
    throw StatusError(TAMRIX_ERR_CANNOT_OPEN_FILE, "reading " + file, ": " + problem);
  }
  bool recovered = false;
  // The model alone, as the first exchange: a drive that does not answer it may be one that an
  // update left in programming mode. The backups and the update read what they need themselves.
  DriveSession session(
      connection,
      [&] {
        recovered = RecoverProgrammingMode(file, verify, out);
        return recovered;
      },
      {.selectNode = false, .model = true, .units = false, .logicText = false});
  // The logic cannot be read back, and it is what gives the NV cells their meaning: both sets are
  // kept as parameter files, in engineering units, to be loaded back under whatever logic follows.
  // A drive just taken out of an unfinished update holds only part of some logic: its sets were
  // kept when that update began, and a backup read now could refuse the programming it needs.
  if (recovered && !verify) {
    std::fputs("tamrix: no backup is taken of a drive whose logic update did not finish; the one "
               "kept when that update began is listed by tamrix backups\n", stderr);
  } else if (!verify) {
    BackUpBeforeOverwrite({BackupKind::kUserSet, BackupKind::kManufacturerSet}, out);
  }
  const std::string task = std::string(verify ? "verifying" : "programming") + " the drive's logic";
  UpdateSteps steps;
  steps.progress.emplace(Progress::DisplayFor(out), task);
  steps.stoppedNote = StillProgramming(file, verify);
  steps.isc = isc;
  int32_t status = 0;
  {
    LogicUpdateHold hold("\ntamrix: the logic update stopped at once; if the drive does not "
                         "answer now, " + steps.stoppedNote + "\n");
    steps.hold = &hold;
    SetProgressSink_Tamrix(CountStep, &steps);
    const int32_t operation = verify ? 1 : 0;
    status = isc ? HandleISCFile_Tamrix(file.c_str(), operation, 0)
                 : HandleI00File_Tamrix(file.c_str(), operation, 0);
    SetProgressSink_Tamrix(nullptr, nullptr);
  }
  if (status == TAMRIX_OK) steps.progress->Done();
  steps.progress.reset();
  if (status != TAMRIX_OK) {
    const RunSteps run(isc);
    // A block the drive did not take while verifying is where its logic and the file part.
    if (verify && status == TAMRIX_ERR_BLOCK_NOT_ACCEPTED && run.Started(steps.steps) &&
        run.BlocksDone(steps.steps) < run.blocks) {
      throw CommandError{ExitCode::kDifference, status, task,
                         "the drive's logic differs from " + file + " in block " +
                             std::to_string(run.BlocksDone(steps.steps) + 1) + " of " +
                             std::to_string(run.blocks)};
    }
    const std::string problem = LogicFileProblem(status, file, isc);
    CommandError error = StatusError(status, task + " from " + file,
                                     problem.empty() ? "" : ": " + problem);
    error.text += "; " + StateAfterFailure(run, steps.steps, file, verify);
    throw error;
  }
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
