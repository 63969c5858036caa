#include "commands_step.h"

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <tamrix.h>

#include "commands_monitor.h"
#include "errors.h"
#include "interrupt_watch.h"
#include "output.h"
#include "platform/files.h"
#include "step_analysis.h"
#include "svg_plot.h"
#include "variables.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// How long the recorded variables are sampled before the step, for where the response starts
// from and the noise it stands out of: a tenth of the run, at most 0.1 s.
double LeadSeconds(double seconds) { return std::min(0.1, 0.1 * seconds); }

std::string Figure(const std::optional<double>& value, double scale, const std::string& unit) {
  return value ? FormatNumber(std::round(*value * scale * 1000) / 1000) + unit : "-";
}

json Nullable(const std::optional<double>& value) { return value ? json(*value) : json(nullptr); }

// One recorded variable: its name, unit and samples (t from the step, in seconds).
struct Recorded {
  std::string name;
  std::string unit;
  std::vector<PlotPoint> samples;
};

// The stepped variable's old value goes back however the run ends; a restore that fails is
// said, with what to do about it.
class StepUndo {
 public:
  StepUndo(std::string name, double old, std::string oldText)
      : name_(std::move(name)), old_(old), oldText_(std::move(oldText)) {}
  ~StepUndo() { Undo(); }
  StepUndo(const StepUndo&) = delete;
  StepUndo& operator=(const StepUndo&) = delete;

  void Arm() { armed_ = true; }
  // True when the old value is back (or nothing was written).
  bool Undo() {
    if (!armed_) return true;
    armed_ = false;
    try {
      WriteValue(name_, old_, Place{});
      return true;
    } catch (const CommandError& error) {
      std::fprintf(stderr,
                   "tamrix: warning: %s could not be put back to %s (%s); set %s=%s to do so\n",
                   name_.c_str(), oldText_.c_str(), error.Message().c_str(), name_.c_str(),
                   oldText_.c_str());
      return false;
    }
  }

 private:
  std::string name_;
  double old_;
  std::string oldText_;
  bool armed_ = false;
};

// Samples every recorded variable once, each stamped with the middle of its read.
void SampleRound(std::vector<Recorded>& recorded, Clock::time_point origin) {
  for (Recorded& r : recorded) {
    const Clock::time_point before = Clock::now();
    double value = 0;
    Check(GetVariableOnline_Tamrix(r.name.c_str(), &value), "reading " + r.name);
    const Clock::time_point after = Clock::now();
    const double t = std::chrono::duration<double>(before - origin + (after - before) / 2).count();
    r.samples.push_back({t, value});
  }
}

void CheckFaultFree() {
  const ShownValue fault = ReadEnumeration("FaultCode");
  if (fault.value != 0) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "checking the drive",
                       "the drive has a fault (" + FormatNumber(fault.value) + " " + Show(fault) +
                           "): clear it (set SWClrFlt=Clear) before a step; nothing was written"};
  }
}

std::string WritePlot(platform::FileReplacement& file, const std::string& path,
                      const Assignment& step, const ShownValue& before, const std::string& unit,
                      double lead, double end, const std::vector<Recorded>& recorded) {
  std::vector<PlotSeries> series;
  series.push_back({step.name, unit,
                    {{-lead, before.value}, {0, before.value}, {0, step.value}, {end, step.value}}});
  for (const Recorded& r : recorded) series.push_back({r.name, r.unit, r.samples});
  errno = 0;
  if (file.Commit(TimePlotSvg(-lead, end, series))) return "";
  const int error = errno;
  return "cannot write " + path + ": " +
         (error != 0 ? std::strerror(error) : "the file could not be replaced");
}

}  // namespace

void AddStepVerb(CLI::App& app, Globals& globals) {
  static StepOptions options;
  auto* step = app.add_subcommand(
      "step", "A step test: set VAR=VALUE, record the response, put the old value back and "
              "report rise time, overshoot, settling time and steady-state error");
  step->add_option("VAR=VALUE", options.assignment,
                   "The step, checked as set checks it (a number or a choice's text)")
      ->required();
  step->add_option("--record", options.record,
                   "Variables to record, sampled in turn as fast as the link allows (default "
                   "VelFB)");
  step->add_option("--duration", options.seconds, "Seconds to record after the step")
      ->check(CLI::Range(0.01, 3600.0))
      ->capture_default_str();
  step->add_flag("--csv", options.csv, "The figures as comma-separated lines");
  step->add_option("--plot", options.plot,
                   "Write a time plot of the step and the recorded variables to FILE.svg");
  step->callback([&globals] { Step(globals.connection, options, globals.out); });
}

void Step(const ConnectionOptions& connection, const StepOptions& options, const Output& out) {
  if (options.csv && out.json) throw UsageError("--csv and --json are two formats: choose one");
  Assignment step = ReadAssignment(options.assignment);
  std::vector<Recorded> recorded;
  for (const std::string& name : options.record.empty() ? std::vector<std::string>{"VelFB"}
                                                        : options.record) {
    recorded.push_back({CanonicalName(name), "", {}});
  }
  std::optional<platform::FileReplacement> plot;
  OpenPlotFile(options.plot, plot);

  DriveSession session(connection);
  CheckFaultFree();
  CheckRange(step);
  const ShownValue before = ReadValue(step.name, Place{});
  const std::string unit = PropertiesOf(step.name).unit;
  for (Recorded& r : recorded) r.unit = PropertiesOf(r.name).unit;
  ConfirmDestructive(out, "step " + step.name + " from " + Show(before) + " to " + step.given + (before.text || unit.empty() ? "" : " " + unit) +
                              " for " + FormatNumber(options.seconds) +
                              " s and then back (the motor moves)");

  const double lead = LeadSeconds(options.seconds);
  StepUndo undo(step.name, before.value, before.text ? *before.text : FormatNumber(before.value));
  double end = 0;
  bool interrupted = false;
  bool restored = true;
  {
    InterruptWatch watch;
    const Clock::time_point start = Clock::now();
    const auto since = [](Clock::time_point t) {
      return std::chrono::duration<double>(Clock::now() - t).count();
    };
    while (!InterruptWatch::Interrupted() && since(start) < lead) SampleRound(recorded, start);
    // The step's instant is the write's start: the figures count from when it was asked for.
    const Clock::time_point stepAt = Clock::now();
    try {
      if (!InterruptWatch::Interrupted()) {
        undo.Arm();
        WriteValue(step.name, step.value, Place{});
        WarnOfUnusedVariables({step}, Place{});
        while (!InterruptWatch::Interrupted() && since(stepAt) < options.seconds) {
          SampleRound(recorded, start);
        }
      }
    } catch (const CommandError&) {
      undo.Undo();
      throw;
    }
    interrupted = InterruptWatch::Interrupted();
    restored = undo.Undo();
    const double shift = std::chrono::duration<double>(stepAt - start).count();
    for (Recorded& r : recorded) {
      for (PlotPoint& p : r.samples) p.t -= shift;
    }
    end = since(stepAt);
    if (interrupted) {
      if (plot) {
        const std::string problem =
            WritePlot(*plot, *options.plot, step, before, unit, lead, end, recorded);
        if (!problem.empty()) std::fprintf(stderr, "tamrix: writing the plot: %s\n", problem.c_str());
      }
      EndByInterrupt(&watch);
    }
  }

  // The figures: the error against the step's value where the variable is in its unit (a velocity
  // for a velocity command), else none.
  json responses = json::object();
  Table table({"variable", "rise time", "overshoot", "settling time", "steady-state error", "note"});
  std::vector<std::string> csv{
      "variable,unit,rise_time_s,overshoot_percent,settling_time_s,steady_state_error,note"};
  for (const Recorded& r : recorded) {
    const bool sameUnit = !r.unit.empty() && r.unit == unit && !before.text;
    const StepFigures f = AnalyseStep(r.samples, sameUnit ? std::optional(step.value) : std::nullopt);
    responses[r.name] = {{"unit", r.unit},
                         {"start", f.start},
                         {"final", f.final},
                         {"rise_time_s", Nullable(f.riseTime)},
                         {"overshoot_percent", Nullable(f.overshoot)},
                         {"settling_time_s", Nullable(f.settlingTime)},
                         {"steady_state_error", Nullable(f.steadyStateError)},
                         {"samples", r.samples.size()},
                         {"note", f.note}};
    const std::string u = r.unit.empty() ? "" : " " + r.unit;
    table.Add({r.name, Figure(f.riseTime, 1e3, " ms"), Figure(f.overshoot, 1, " %"),
               Figure(f.settlingTime, 1e3, " ms"), Figure(f.steadyStateError, 1, u), f.note});
    const auto field = [](const std::optional<double>& v) { return v ? FormatNumber(*v) : ""; };
    std::string note = f.note;
    if (note.find_first_of(",\"") != std::string::npos) note = "\"" + note + "\"";
    csv.push_back(r.name + "," + r.unit + "," + field(f.riseTime) + "," + field(f.overshoot) + "," +
                  field(f.settlingTime) + "," + field(f.steadyStateError) + "," + note);
  }
  std::string plotProblem;
  if (plot) plotProblem = WritePlot(*plot, *options.plot, step, before, unit, lead, end, recorded);
  if (out.json) {
    PrintJson(json{{"step",
                    {{"variable", step.name},
                     {"from", before.value},
                     {"to", step.value},
                     {"unit", unit},
                     {"duration_s", options.seconds},
                     {"restored", restored}}},
                   {"responses", responses}});
  } else if (options.csv) {
    for (const std::string& line : csv) std::printf("%s\n", line.c_str());
  } else {
    table.Print();
  }
  if (!plotProblem.empty()) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "writing the plot", plotProblem};
  }
  if (!restored) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "putting " + step.name + " back",
                       "it could not be written"};
  }
}

}  // namespace tamrix_cli
