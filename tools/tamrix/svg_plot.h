// A time plot of recorded samples as an SVG document: one panel per variable, one above the
// other on a shared time axis, each scaled to its own range and labelled with its unit.
#pragma once

#include <string>
#include <vector>

namespace tamrix_cli {

struct PlotSeries {
  std::string name;
  std::string unit;
  std::vector<double> values;  // one per time stamp
};

// The SVG text. `times` are seconds, non-decreasing, as many as each series has values. A series
// longer than the panel is wide in pixels is drawn from the lowest and highest value of each
// pixel column, so that a long run keeps its peaks and the file stays small.
std::string TimePlotSvg(const std::vector<double>& times, const std::vector<PlotSeries>& series);

}  // namespace tamrix_cli
