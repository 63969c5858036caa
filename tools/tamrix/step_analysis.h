// The figures of a step response, from samples of a variable before and after a step at t = 0:
// the rise time (10 % to 90 % of the change), the overshoot beyond the final value in % of the
// change, the settling time (from the step until the response stays within kSettlingBand of the
// change around its final value) and the steady-state error (the target less the final value).
// The final value is the mean of the last kFinalFraction of the samples after the step; the
// start, the mean of those before it.
//
// Sampled figures can only be as fine as the samples: a rise with fewer than two samples inside
// its band, or a response already settled at the first sample after the step, is faster than the
// sampling resolves, and the figure is left out (with the reason) rather than made up. A change
// no larger than the noise before the step is no response at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot_recording.h"

namespace tamrix_cli {

inline constexpr double kSettlingBand = 0.02;
inline constexpr double kFinalFraction = 0.1;

struct StepFigures {
  double start = 0;  // the mean before the step
  double final = 0;  // the mean at the end
  std::optional<double> riseTime;       // s
  std::optional<double> overshoot;      // % of the change
  std::optional<double> settlingTime;   // s
  std::optional<double> steadyStateError;  // target − final, in the variable's unit
  // Why a figure is missing; empty when none is.
  std::string note;
};

// `samples` in time order, the step at t = 0; `target` the value the response should reach, when
// the variable is the one the step sets (the velocity for a velocity command, for instance).
StepFigures AnalyseStep(const std::vector<PlotPoint>& samples, std::optional<double> target);

}  // namespace tamrix_cli
