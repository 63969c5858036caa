// A time plot of recorded samples as an SVG document: one panel per variable, one above the
// other on a shared time axis, each on a scale of its own labelled with its unit.
//
// A value scale spans the readings rounded outward to its ticks, and at least a small fraction of
// their magnitude (kMinimumRelativeSpan), so that the noise on a steady reading is a thin band
// rather than a line filling the panel. Ticks on both axes fall on round numbers, steps of 1, 2
// or 5 times a power of ten, labelled with the decimals the step needs. Every label is placed so
// that it fits inside the picture, the left margin as wide as the widest value label needs.
#pragma once

#include <string>
#include <vector>

#include "plot_recording.h"

namespace tamrix_cli {

// The least span of a value scale, as a fraction of the largest magnitude it shows: 1000 rpm is
// shown over 20 rpm at least, so that ±2 rpm of noise takes a fifth of the panel, not all of it.
inline constexpr double kMinimumRelativeSpan = 0.02;

struct PlotSeries {
  std::string name;
  std::string unit;
  std::vector<PlotPoint> points;  // in time order
};

// The SVG text of a run from `start` to `end` seconds. A series with more points than the panel
// is wide in pixels is drawn from the lowest and highest value of each pixel column, so that a
// long run keeps its peaks and the file stays small.
std::string TimePlotSvg(double start, double end, const std::vector<PlotSeries>& series);

}  // namespace tamrix_cli
