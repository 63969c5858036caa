#include "held_write.h"

#include <cstdio>
#include <cstdlib>

#include <commtamrix.h>
#include <tamrix.h>

#include "drive_session.h"
#include "errors.h"
#include "interrupt.h"

namespace tamrix_cli {
namespace {

// The EEPROM interface registers: register 19 takes the word address, or 0xC0 (write enable, which
// begins every word write); writing register 20 starts the operation, 2 a word read.
constexpr uint8_t kWordAddressRegister = 19;
constexpr uint8_t kOperationRegister = 20;
constexpr uint8_t kWriteEnable = 0xC0;
constexpr uint8_t kReadWord = 2;

std::string gBackupNote;

// What the write has done so far, for the hooks and the report. One write at a time.
struct WriteState {
  std::string what;
  bool trace = false;
  bool wordStops = false;
  std::vector<std::string> names;
  int32_t next = -1;        // the variable about to be written or being written; -1: none yet
  bool valueOpen = false;   // its words are being written: a stop now would split it
  bool wordsSent = false;   // all its words were sent (its read-back had begun)
};
WriteState gWrite;

int32_t AskBeforeVariable(const char* const* names, int32_t index, int32_t count, void*) {
  if (gWrite.names.empty()) gWrite.names.assign(names, names + count);
  gWrite.next = index;
  gWrite.valueOpen = false;
  gWrite.wordsSent = false;
  return HeldInterruptions::Requested() == StopRequest::kNone ? 0 : 1;
}

[[noreturn]] void StopNow() {
  const std::string report =
      HeldWrite::Report(gWrite.what, gWrite.names, gWrite.next, gWrite.wordsSent, 0);
  std::fflush(stdout);
  std::fprintf(stderr, "tamrix: %s\n", report.c_str());
  std::fflush(stderr);
  // Inside the link library's call: nothing of the library may run on the way out. A simulated
  // drive the tool started ends with it (it watches its parent).
  std::_Exit(130);
}

// Every batch of bytes on the serial link. A word write begins with the write enable in register
// 19; the first word read after it (the read-back) shows that the value's words have all gone:
// its words are written one after the other, nothing read in between. Once its operation is
// started, a word is written by the drive whatever follows.
void COMMTAMRIX_CALL WatchFrame(void*, int32_t sent, const uint8_t* bytes, int32_t length,
                                uint32_t milliseconds) {
  if (gWrite.trace) TraceLinkBytes(sent, bytes, length, milliseconds);
  if (sent && length == 2 && (bytes[0] & 1) != 0) {
    const int registerWritten = bytes[0] >> 1;
    if (registerWritten == kWordAddressRegister && bytes[1] == kWriteEnable) {
      gWrite.valueOpen = true;
    } else if (registerWritten == kOperationRegister && bytes[1] == kReadWord &&
               gWrite.valueOpen) {
      gWrite.valueOpen = false;
      gWrite.wordsSent = true;
    }
  }
  if (gWrite.wordStops && HeldInterruptions::Requested() == StopRequest::kAtWord &&
      !gWrite.valueOpen) {
    StopNow();
  }
}

std::string Joined(const std::vector<std::string>& names, size_t begin, size_t end) {
  std::string text;
  for (size_t i = begin; i < end; ++i) text += (i == begin ? "" : ", ") + names[i];
  return text;
}

}  // namespace

void SetBackupNote(std::string note) { gBackupNote = std::move(note); }

std::string HeldWrite::Report(const std::string& what, const std::vector<std::string>& names,
                              int32_t next, bool unchecked, int32_t status) {
  std::string text = "interrupted while " + what + ": ";
  const auto count = names.size();
  if (next < 0 || count == 0) {
    text += status == TAMRIX_OK ? "it was finished before the tool stopped"
                                : "nothing of it had been written yet";
  } else if (status == TAMRIX_OK) {
    text += "all " + std::to_string(count) + " variables were written before the tool stopped";
  } else {
    const auto stop = static_cast<size_t>(next);
    const size_t whole = unchecked ? stop + 1 : stop;
    text += std::to_string(stop) + " of " + std::to_string(count) + " variables written";
    if (stop > 0) text += " (" + Joined(names, 0, stop) + ")";
    if (unchecked) text += "; " + names[stop] + " written whole (its check not waited for)";
    text += "; " + std::to_string(count - whole) + " not written, each keeps its old value";
    if (whole < count) text += " (" + Joined(names, whole, count) + ")";
  }
  if (!gBackupNote.empty()) text += "\n" + gBackupNote;
  return text;
}

HeldWrite::HeldWrite(std::string what, bool trace, bool wordStops)
    : what_(std::move(what)), trace_(trace), held_(wordStops) {
  gWrite = WriteState{what_, trace_, wordStops, {}, -1, false, false};
  SetNVWriteHook_Tamrix(AskBeforeVariable, nullptr);
  SetFrameHook_CommTamrix(WatchFrame, nullptr);
}

HeldWrite::~HeldWrite() {
  SetNVWriteHook_Tamrix(nullptr, nullptr);
  ShowLinkTrace(trace_);
}

void HeldWrite::Finish(int32_t status) {
  if (HeldInterruptions::Requested() == StopRequest::kNone) return;
  // A write that failed on its own is reported as the failure it is.
  if (status != TAMRIX_OK && TAMRIX_STATUS_ERROR(status) != TAMRIX_ERR_STOPPED) return;
  throw CommandError{ExitCode::kInterrupted, std::nullopt, "",
                     Report(what_, gWrite.names, gWrite.next, false, status)};
}

}  // namespace tamrix_cli
