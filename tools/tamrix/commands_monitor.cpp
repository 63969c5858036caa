#include "commands_monitor.h"

#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <tamrix.h>

#include "errors.h"
#include "file_checks.h"
#include "interrupt_watch.h"
#include "output.h"
#include "platform/files.h"
#include "plot_recording.h"
#include "svg_plot.h"
#include "variables.h"

namespace tamrix_cli {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// ---- What is sampled and how it is shown ---------------------------------------------------------

struct Reading {
  double value;   // the sample, or the mean with --stats
  double spread;  // with --stats
};

enum class Format { kTable, kCsv, kNdjson };

std::string Unit(const std::string& name) {
  int32_t datatype = 0;
  double min = 0, max = 0, def = 0;
  char unit[TAMRIX_UNIT_SIZE] = {};
  if (GetProp_Tamrix(name.c_str(), &datatype, &min, &max, &def, unit) != TAMRIX_OK) return "";
  std::string text = unit;
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? "" : text.substr(first);
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", t);
  return text;
}

// The lines of one run: a heading, then one line per round, flushed as it is printed so that a
// pipe sees every round when it happens.
class RoundPrinter {
 public:
  RoundPrinter(Format format, bool stats, const std::vector<std::string>& names,
               const std::vector<std::string>& units)
      : format_(format), stats_(stats), names_(names) {
    // Every column names its unit, the CSV's too, so that a file read later still says what
    // its numbers are; a spread is in the variable's own unit.
    std::vector<std::string> headings{"t (s)"};
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string unit = units[i].empty() ? "" : " (" + units[i] + ")";
      headings.push_back(stats ? names[i] + " mean" + unit : names[i] + unit);
      if (stats) headings.push_back(names[i] + " spread" + unit);
    }
    for (const auto& h : headings) widths_.push_back(std::max<size_t>(h.size(), 10));
    if (format == Format::kTable) Line(headings);
    if (format == Format::kCsv) {
      std::string line;
      for (size_t i = 0; i < headings.size(); ++i) line += (i ? "," : "") + CsvField(headings[i]);
      std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
  }

  void Print(double t, const std::vector<Reading>& readings) {
    if (format_ == Format::kNdjson) {
      nlohmann::ordered_json line{{"t", std::round(t * 1000) / 1000}};
      for (size_t i = 0; i < readings.size(); ++i) {
        line[names_[i]] = stats_ ? nlohmann::ordered_json{{"mean", readings[i].value},
                                                          {"spread", readings[i].spread}}
                                 : nlohmann::ordered_json(readings[i].value);
      }
      PrintJsonLine(line);
    } else {
      std::vector<std::string> cells{Seconds(t)};
      for (const Reading& r : readings) {
        cells.push_back(FormatNumber(r.value));
        if (stats_) cells.push_back(FormatNumber(r.spread));
      }
      if (format_ == Format::kTable) {
        Line(cells);
      } else {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + cells[i];
        std::printf("%s\n", line.c_str());
      }
    }
    std::fflush(stdout);
  }

 private:
  // Columns right-aligned to their heading's width, so that the rounds line up below it.
  void Line(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      const size_t pad = widths_[i] > cells[i].size() ? widths_[i] - cells[i].size() : 0;
      line += (i ? "  " : "") + std::string(pad, ' ') + cells[i];
    }
    std::printf("%s\n", line.c_str());
  }

  Format format_;
  bool stats_;
  std::vector<std::string> names_;
  std::vector<size_t> widths_;
};

// The state the sample hook needs to end the run from inside a long --stats reading.
struct Run {
  const MonitorOptions* options = nullptr;
  const std::vector<std::string>* names = nullptr;
  const std::vector<std::string>* units = nullptr;
  std::optional<PlotRecording> recording;  // with --plot
  platform::FileReplacement* plot = nullptr;
  InterruptWatch* watch = nullptr;
};

// Writes the plot of what the run recorded. Empty when it is written (or none was asked for),
// else why not.
std::string WritePlot(const Run& run) {
  if (run.plot == nullptr || !run.recording) return "";
  std::vector<PlotSeries> series;
  for (size_t i = 0; i < run.names->size(); ++i) {
    series.push_back({(*run.names)[i], (*run.units)[i], run.recording->Points(i)});
  }
  errno = 0;
  // The time axis starts where the run did, at 0 s.
  if (run.plot->Commit(TimePlotSvg(0, run.recording->End(), series))) {
    return "";
  }
  const int error = errno;
  return "cannot write " + *run.options->plot + ": " +
         (error != 0 ? std::strerror(error) : "the file could not be replaced");
}

// Writes the plot on the way out of a run that ends otherwise (Ctrl-C, a link failure): a plot
// that cannot be written is said on standard error, and the run's own ending stands.
void WritePlotBeforeEnding(const Run& run) {
  const std::string problem = WritePlot(run);
  if (!problem.empty()) std::fprintf(stderr, "tamrix: writing the plot: %s\n", problem.c_str());
}

// After each sample of a --stats reading: a Ctrl-C meanwhile ends the run now rather than after
// the rest of the reading's samples.
void AfterSample(void* context) {
  if (!InterruptWatch::Interrupted()) return;
  auto* run = static_cast<Run*>(context);
  WritePlotBeforeEnding(*run);
  EndByInterrupt(run->watch);
}

Reading Sample(const std::string& name, const MonitorOptions& options) {
  Reading reading{0, 0};
  if (options.stats) {
    char unit[TAMRIX_UNIT_SIZE] = {};
    Check(GetParmMeanRMS_Tamrix(name.c_str(), options.samples, &reading.value, &reading.spread,
                                unit),
          "sampling " + name);
  } else {
    Check(GetVariableOnline_Tamrix(name.c_str(), &reading.value), "reading " + name);
  }
  return reading;
}

// Waits until `due` (steady clock), in short steps so that Ctrl-C ends the wait at once.
void WaitUntil(Clock::time_point due) {
  constexpr auto kStep = std::chrono::milliseconds(20);
  for (Clock::time_point now = Clock::now(); now < due && !InterruptWatch::Interrupted();
       now = Clock::now()) {
    std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kStep));
  }
}

bool IsSvgFile(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

}  // namespace

void OpenPlotFile(const std::optional<std::string>& path,
                  std::optional<platform::FileReplacement>& file) {
  if (!path) return;
  if (!IsSvgFile(*path)) {
    throw UsageError("the plot is written as SVG: name it FILE.svg, not " + *path);
  }
  file.emplace();
  if (!file->Open(*path)) {
    const std::string problem = WriteProblem(*path);
    throw CommandError{ExitCode::kRefused, std::nullopt, "writing the plot",
                       problem.empty() ? "cannot write " + *path : problem};
  }
}

void AddMonitorVerb(CLI::App& app, Globals& globals) {
  static MonitorOptions options;
  auto* monitor = app.add_subcommand(
      "monitor", "Live values of variables, one time-stamped line per round, until Ctrl-C");
  monitor->add_option("VAR", options.names,
                      "Variable names, sampled in turn; each line starts with the seconds since "
                      "the start (a monotonic clock)")
      ->required();
  monitor->add_option("--count", options.rounds, "Stop after this many rounds")
      ->check(CLI::PositiveNumber);
  monitor->add_option("--duration", options.seconds, "Stop after this many seconds")
      ->check(CLI::PositiveNumber);
  monitor->add_flag("--csv", options.csv,
                    "Comma-separated lines instead of the table (with --json: one JSON object a "
                    "round)");
  monitor->add_option("--interval", options.interval,
                      "Seconds from the start of one round to the start of the next (default: "
                      "none, each round as soon as the one before ends)")
      ->check(CLI::PositiveNumber);
  monitor->add_flag("--stats", options.stats,
                    "Each reading the mean and spread of --samples samples; the spread is their "
                    "standard deviation (population form), in the variable's unit");
  monitor->add_option("--samples", options.samples, "Samples per reading of --stats (implies it)")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str()
      ->each([](const std::string&) { options.stats = true; });
  monitor->add_option("--plot", options.plot, "Write a time plot of the run to FILE.svg");
  monitor->callback([&globals] { Monitor(globals.connection, options, globals.out); });
}

void Monitor(const ConnectionOptions& connection, const MonitorOptions& options,
                 const Output& out) {
  if (options.csv && out.json) {
    throw UsageError("--csv and --json are two formats: choose one");
  }
  std::vector<std::string> names;
  for (const auto& name : options.names) names.push_back(CanonicalName(name));
  std::vector<std::string> units;
  std::optional<platform::FileReplacement> plot;
  OpenPlotFile(options.plot, plot);
  const Format format =
      out.json ? Format::kNdjson : options.csv ? Format::kCsv : Format::kTable;

  Run run;
  run.options = &options;
  run.names = &names;
  run.units = &units;
  if (plot) run.recording.emplace(names.size());
  run.plot = plot ? &*plot : nullptr;
  bool interrupted = false;
  {
    DriveSession session(connection);
    // The units follow the drive's model and command units, known once it is open.
    for (const auto& name : names) units.push_back(Unit(name));
    InterruptWatch watch;
    run.watch = &watch;
    SetSampleHook_Tamrix(AfterSample, &run);
    struct HookRemoval {
      ~HookRemoval() { SetSampleHook_Tamrix(nullptr, nullptr); }
    } hookRemoval;
    RoundPrinter printer(format, options.stats, names, units);
    const Clock::time_point start = Clock::now();
    Clock::time_point due = start;  // when the next round starts, with --interval
    // A drive that stops answering ends the run as a link failure, with what it recorded
    // plotted.
    try {
      for (int64_t round = 0; !options.rounds || round < *options.rounds; ++round) {
        if (options.seconds &&
            std::chrono::duration<double>(due - start).count() >= *options.seconds) {
          break;
        }
        WaitUntil(due);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (options.seconds && t >= *options.seconds) break;
        if (InterruptWatch::Interrupted()) break;
        if (options.interval) {
          // A round that takes longer than the interval is followed at once by the next, which
          // starts the count again: late rounds are not made up for with a burst.
          due = std::max(due + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(*options.interval)),
                         Clock::now());
        }
        std::vector<Reading> readings;
        for (const auto& name : names) {
          readings.push_back(Sample(name, options));
          if (InterruptWatch::Interrupted()) break;
        }
        if (readings.size() < names.size()) break;  // a round cut short is not shown
        printer.Print(t, readings);
        if (run.recording) {
          std::vector<double> values;
          for (const Reading& reading : readings) values.push_back(reading.value);
          run.recording->Add(t, values);
        }
      }
    } catch (const CommandError&) {
      WritePlotBeforeEnding(run);
      throw;
    }
    interrupted = InterruptWatch::Interrupted();
    run.watch = nullptr;
  }
  if (interrupted) {
    WritePlotBeforeEnding(run);
    EndByInterrupt(nullptr);
  }
  if (const std::string problem = WritePlot(run); !problem.empty()) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "writing the plot", problem};
  }
}

}  // namespace tamrix_cli
