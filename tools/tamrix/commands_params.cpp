// Parameter sets between the drive and files: save, load, and the factory defaults.
#include <cstdio>

#include <tamrix.h>

#include "commands.h"
#include "file_checks.h"
#include "held_write.h"
#include "output.h"
#include "progress.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;

const char* SetName(bool manufacturer) { return manufacturer ? "manufacturer" : "user"; }
const char* Source(bool nv) { return nv ? "non-volatile memory" : "working registers"; }

}  // namespace

void SaveParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out) {
  // Before the reading, which takes a while from NV: a file that cannot be written is told now.
  if (!IsStandardStream(file)) CheckWritable(file);
  DriveSession session(connection);
  const std::string set = SetName(manufacturer);
  if (nv) {
    // Each cell of the drive's NV is read through the EEPROM: over a second in all.
    const std::string task = "reading the " + set + " set from the drive's non-volatile memory";
    Progress progress(Progress::DisplayFor(out), task);
    Check(manufacturer ? RDFromNVMfg_Tamrix() : RDFromNVUser_Tamrix(), task);
    progress.Done();
  } else {
    Check(manufacturer ? RDFromDriveMfg_Tamrix() : RDFromDriveUser_Tamrix(),
          "reading the " + set + " set from the drive's registers");
  }
  // Standard output's temporary exists only from here on, so that an interrupted read leaves none.
  OutputFileName target(file);
  const char* path = target.Path().c_str();
  CheckParameterFileWrite(manufacturer ? WRToFileMfg_Tamrix(path) : WRToFileUser_Tamrix(path),
                          target.Path(), target.Shown());
  if (target.ToStandardOutput()) {
    // Standard output carries the file alone.
    target.Finish();
    if (!out.quiet) {
      std::fprintf(stderr, "tamrix: saved the %s set from the drive's %s to standard output\n",
                   set.c_str(), Source(nv));
    }
  } else if (out.json) {
    PrintJson(json{{"saved", file}, {"set", set}, {"from", Source(nv)}});
  } else {
    std::printf("saved the %s set from the drive's %s to %s\n", set.c_str(), Source(nv),
                file.c_str());
  }
}

void LoadParameters(const ConnectionOptions& connection, const std::string& file,
                    bool manufacturer, bool nv, const Output& out) {
  const std::string set = SetName(manufacturer);
  InputFileName source(file);
  if (nv) ConfirmDestructive(out, "replace the " + set + " set in the drive's non-volatile memory");
  DriveSession session(connection);
  const char* path = source.Path().c_str();
  CheckParameterFileRead(manufacturer ? RDFromFileMfg_Tamrix(path) : RDFromFileUser_Tamrix(path),
                         source.Path(), manufacturer, source.Shown());
  source.Discard();  // read: standard input's temporary is not kept through the drive's writing
  if (nv) {
    const std::string task = "writing the " + set + " set to the drive's non-volatile memory";
    Progress progress(Progress::DisplayFor(out), task);
    HeldWrite held(task, connection.trace);
    const int32_t written = manufacturer ? WRToNVMfg_Tamrix() : WRToNVUser_Tamrix();
    held.Finish(written);
    Check(written, task);
    progress.Done();
  } else {
    Check(manufacturer ? WRToDriveMfg_Tamrix() : WRToDriveUser_Tamrix(),
          "writing the " + set + " set to the drive's registers");
  }
  if (out.json) {
    PrintJson(json{{"loaded", file}, {"set", set}, {"to", Source(nv)}});
  } else {
    std::printf("loaded the %s set from %s into the drive's %s\n", set.c_str(),
                source.Shown().c_str(),
                Source(nv));
  }
}

void Defaults(const ConnectionOptions& connection, bool manufacturer, const Output& out) {
  const std::string set = SetName(manufacturer);
  if (manufacturer) {
    ConfirmDestructive(out, "put the factory defaults over the manufacturer set in the drive's NV");
  }
  DriveSession session(connection);
  const std::string task = "loading the " + set + " defaults";
  Progress progress(Progress::DisplayFor(out), task);
  HeldWrite held(task + " into the drive's non-volatile memory", connection.trace);
  const int32_t loaded = manufacturer ? SetDefaultMfg_Tamrix() : SetDefaultUser_Tamrix();
  held.Finish(loaded);
  Check(loaded, task);
  progress.Done();
  if (out.json) {
    PrintJson(json{{"defaults", set}});
  } else {
    std::printf("the drive's %s set is back at its factory defaults (in non-volatile memory)\n",
                set.c_str());
  }
}

}  // namespace tamrix_cli
