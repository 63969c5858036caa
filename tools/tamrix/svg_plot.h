// A time plot of recorded samples as an SVG document: one panel per variable, one above the
// other on a shared time axis, each scaled to its own range and labelled with its unit.
#pragma once

#include <string>
#include <vector>

#include "plot_recording.h"

namespace tamrix_cli {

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
