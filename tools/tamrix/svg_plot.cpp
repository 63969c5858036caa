#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "output.h"

namespace tamrix_cli {
namespace {

constexpr int kWidth = 900;
constexpr int kLeft = 90;   // room for the value labels
constexpr int kRight = 20;
constexpr int kPanelHeight = 150;
constexpr int kPanelGap = 45;  // the title above a panel, the time labels below it
constexpr int kTop = 30;
constexpr int kPlotWidth = kWidth - kLeft - kRight;
constexpr int kTimeTicks = 5;
constexpr const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e",
                                    "#8c564b", "#e377c2", "#17becf"};

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Coordinate(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

struct Range {
  double low;
  double high;
};

// The span a panel shows: the values' own, widened when they are all alike so that the line sits
// in the middle instead of on an edge.
Range ValueRange(const std::vector<PlotPoint>& points) {
  Range range{0, 0};
  bool first = true;
  for (const PlotPoint& point : points) {
    const double v = point.v;
    if (!std::isfinite(v)) continue;
    range.low = first ? v : std::min(range.low, v);
    range.high = first ? v : std::max(range.high, v);
    first = false;
  }
  if (range.high - range.low <= 0) {
    const double pad = range.low == 0 ? 1 : std::fabs(range.low) * 0.1;
    range.low -= pad;
    range.high += pad;
  }
  return range;
}

// The points to draw: all of them when they fit, else per pixel column its lowest and highest
// value in the order they came.
std::vector<PlotPoint> Drawn(const std::vector<PlotPoint>& all, double t0, double span) {
  std::vector<PlotPoint> points;
  if (all.size() <= static_cast<size_t>(kPlotWidth) * 2) {
    for (const PlotPoint& p : all) {
      if (std::isfinite(p.v)) points.push_back(p);
    }
    return points;
  }
  size_t i = 0;
  for (int column = 0; column < kPlotWidth && i < all.size(); ++column) {
    const double end = t0 + span * (column + 1) / kPlotWidth;
    std::optional<size_t> lowest, highest;
    for (; i < all.size() && (all[i].t <= end || column == kPlotWidth - 1); ++i) {
      if (!std::isfinite(all[i].v)) continue;
      if (!lowest || all[i].v < all[*lowest].v) lowest = i;
      if (!highest || all[i].v > all[*highest].v) highest = i;
    }
    if (!lowest) continue;
    const size_t a = std::min(*lowest, *highest), b = std::max(*lowest, *highest);
    points.push_back(all[a]);
    if (b != a) points.push_back(all[b]);
  }
  return points;
}

}  // namespace

std::string TimePlotSvg(double start, double end, const std::vector<PlotSeries>& series) {
  const int height = kTop + static_cast<int>(series.size()) * (kPanelHeight + kPanelGap);
  const double t0 = start;
  const double span = end > start ? end - start : 1;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
         " " + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (size_t k = 0; k < series.size(); ++k) {
    const PlotSeries& s = series[k];
    const int top = kTop + static_cast<int>(k) * (kPanelHeight + kPanelGap);
    const int bottom = top + kPanelHeight;
    const Range range = ValueRange(s.points);
    const auto x = [&](double t) { return kLeft + (t - t0) / span * kPlotWidth; };
    const auto y = [&](double v) {
      return bottom - (v - range.low) / (range.high - range.low) * kPanelHeight;
    };
    const std::string title = s.unit.empty() ? s.name : s.name + " (" + s.unit + ")";
    svg += "<g>\n<title>" + Escaped(title) + "</title>\n";
    svg += "<text x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top - 8) +
           "\" font-weight=\"bold\">" + Escaped(title) + "</text>\n";
    svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top) +
           "\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" +
           std::to_string(kPanelHeight) + "\" fill=\"none\" stroke=\"#888\"/>\n";
    for (double v : {range.low, (range.low + range.high) / 2, range.high}) {
      svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Coordinate(y(v) + 4) +
             "\" text-anchor=\"end\">" + Escaped(FormatNumber(v)) + "</text>\n";
    }
    for (int tick = 0; tick <= kTimeTicks; ++tick) {
      const double t = t0 + span * tick / kTimeTicks;
      svg += "<text x=\"" + Coordinate(x(t)) + "\" y=\"" + std::to_string(bottom + 16) +
             "\" text-anchor=\"middle\">" + Escaped(FormatNumber(std::round(t * 1000) / 1000)) +
             (tick == kTimeTicks ? " s" : "") + "</text>\n";
    }
    std::string points;
    for (const PlotPoint& p : Drawn(s.points, t0, span)) {
      if (!points.empty()) points += ' ';
      points += Coordinate(x(p.t)) + "," + Coordinate(y(p.v));
    }
    svg += "<polyline fill=\"none\" stroke-width=\"1.5\" stroke=\"" +
           std::string(kColours[k % std::size(kColours)]) + "\" points=\"" + points + "\"/>\n";
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tamrix_cli
