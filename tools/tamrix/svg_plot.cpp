#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace tamrix_cli {
namespace {

constexpr int kWidth = 900;
constexpr int kMinimumLeft = 60;  // the value labels' margin when they are short
constexpr int kRight = 20;
constexpr int kPanelHeight = 150;
constexpr int kPanelGap = 45;  // the title above a panel, the time labels below it
constexpr int kTop = 30;
constexpr int kFontSize = 12;
// An upper bound of the width of a character of the plot's sans-serif 12-pixel font: digits,
// signs, points and the unit's letters. Labels are placed by it so that none crosses an edge.
constexpr double kCharacterWidth = 7.5;
constexpr int kLabelGap = 6;    // between a value label and its panel
constexpr int kValueTicks = 5;  // about as many ticks on a value scale
constexpr int kTimeTicks = 6;   // and on the time axis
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

double TextWidth(const std::string& text) { return kCharacterWidth * static_cast<double>(text.size()); }

// The round step nearest to `rough`: 1, 2 or 5 times a power of ten.
double RoundStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  return power * (fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10);
}

// The ticks of a scale: multiples of a round step, with the decimals the step needs.
struct Scale {
  double low = 0;
  double high = 1;
  double step = 1;
  int decimals = 0;

  std::vector<double> Ticks(double from, double to) const {
    std::vector<double> ticks;
    const double first = std::ceil(from / step - 1e-9);
    for (double k = first; k * step <= to + step * 1e-9; ++k) ticks.push_back(k * step);
    return ticks;
  }

  std::string Label(double v) const {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    const std::string label = text;
    // A tick at zero reached from below is printed "-0".
    return label.find_first_not_of("-0.") == std::string::npos && label[0] == '-' ? label.substr(1)
                                                                                 : label;
  }
};

Scale ScaleWithStep(double low, double high, double step) {
  Scale scale;
  scale.step = step;
  scale.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  scale.low = low;
  scale.high = high;
  return scale;
}

// A panel's value scale: its readings' span, widened to the least span around their middle and
// rounded outward to its ticks.
Scale ValueScale(const std::vector<PlotPoint>& points) {
  std::optional<double> low, high;
  for (const PlotPoint& p : points) {
    if (!std::isfinite(p.v)) continue;
    low = low ? std::min(*low, p.v) : p.v;
    high = high ? std::max(*high, p.v) : p.v;
  }
  if (!low) return ScaleWithStep(0, 1, 0.2);
  const double magnitude = std::max(std::fabs(*low), std::fabs(*high));
  // Readings of zero alone have no magnitude to go by: one unit either side.
  const double least = magnitude > 0 ? magnitude * kMinimumRelativeSpan : 2;
  double from = *low, to = *high;
  if (to - from < least) {
    const double middle = (from + to) / 2;
    from = middle - least / 2;
    to = middle + least / 2;
  }
  const double step = RoundStep((to - from) / (kValueTicks - 1));
  return ScaleWithStep(std::floor(from / step + 1e-9) * step, std::ceil(to / step - 1e-9) * step,
                       step);
}

struct Label {
  double x;
  double y;
  const char* anchor;
  std::string text;
  const char* kind;  // the class: what the label is
};

std::string LabelSvg(const Label& label) {
  return "<text class=\"" + std::string(label.kind) + "\" x=\"" + Coordinate(label.x) +
         "\" y=\"" + Coordinate(label.y) + "\" text-anchor=\"" + label.anchor + "\">" +
         Escaped(label.text) + "</text>\n";
}

// A label centred on x, or held at an edge of the picture when it would cross it.
Label TimeLabel(double x, double y, const std::string& text) {
  const double half = TextWidth(text) / 2;
  if (x - half < 0) return {0, y, "start", text, "time-tick"};
  if (x + half > kWidth) return {kWidth, y, "end", text, "time-tick"};
  return {x, y, "middle", text, "time-tick"};
}

// The points to draw: all of them when they fit, else per pixel column its lowest and highest
// value in the order they came.
std::vector<PlotPoint> Drawn(const std::vector<PlotPoint>& all, double t0, double span,
                             int columns) {
  std::vector<PlotPoint> points;
  if (all.size() <= static_cast<size_t>(columns) * 2) {
    for (const PlotPoint& p : all) {
      if (std::isfinite(p.v)) points.push_back(p);
    }
    return points;
  }
  size_t i = 0;
  for (int column = 0; column < columns && i < all.size(); ++column) {
    const double end = t0 + span * (column + 1) / columns;
    std::optional<size_t> lowest, highest;
    for (; i < all.size() && (all[i].t <= end || column == columns - 1); ++i) {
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
  std::vector<Scale> scales;
  double widestValue = 0;
  for (const PlotSeries& s : series) {
    scales.push_back(ValueScale(s.points));
    const Scale& scale = scales.back();
    for (double v : scale.Ticks(scale.low, scale.high)) {
      widestValue = std::max(widestValue, TextWidth(scale.Label(v)));
    }
  }
  const int left = std::max(kMinimumLeft, static_cast<int>(std::ceil(widestValue)) + kLabelGap + 4);
  const int plotWidth = kWidth - left - kRight;
  const Scale time = ScaleWithStep(t0, t0 + span, RoundStep(span / kTimeTicks));

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
         " " + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"" +
         std::to_string(kFontSize) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (size_t k = 0; k < series.size(); ++k) {
    const PlotSeries& s = series[k];
    const Scale& scale = scales[k];
    const int top = kTop + static_cast<int>(k) * (kPanelHeight + kPanelGap);
    const int bottom = top + kPanelHeight;
    const auto x = [&](double t) { return left + (t - t0) / span * plotWidth; };
    const auto y = [&](double v) {
      return bottom - (v - scale.low) / (scale.high - scale.low) * kPanelHeight;
    };
    const std::string title = s.unit.empty() ? s.name : s.name + " (" + s.unit + ")";
    svg += "<g>\n<title>" + Escaped(title) + "</title>\n";
    svg += LabelSvg({static_cast<double>(left), static_cast<double>(top - 8), "start", title,
                     "panel-title"});
    svg += "<rect x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(top) +
           "\" width=\"" + std::to_string(plotWidth) + "\" height=\"" +
           std::to_string(kPanelHeight) + "\" fill=\"none\" stroke=\"#888\"/>\n";
    for (double v : scale.Ticks(scale.low, scale.high)) {
      svg += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(left + plotWidth) +
             "\" y1=\"" + Coordinate(y(v)) + "\" y2=\"" + Coordinate(y(v)) +
             "\" stroke=\"#eee\"/>\n";
      svg += LabelSvg({static_cast<double>(left - kLabelGap), y(v) + 4, "end", scale.Label(v),
                       "value-tick"});
    }
    const std::vector<double> timeTicks = time.Ticks(t0, t0 + span);
    for (size_t i = 0; i < timeTicks.size(); ++i) {
      const std::string text = time.Label(timeTicks[i]) + (i + 1 == timeTicks.size() ? " s" : "");
      svg += LabelSvg(TimeLabel(x(timeTicks[i]), bottom + 16, text));
    }
    std::string points;
    for (const PlotPoint& p : Drawn(s.points, t0, span, plotWidth)) {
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
