// The tamrix tool's pieces that need no drive: the names it offers for a slip of the keyboard,
// the monitor's plot and the bounded recording it is drawn from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "plot_recording.h"
#include "suggestions.h"
#include "svg_plot.h"

namespace {

using Names = std::vector<std::string>;

// A few of the drive's variable names, with near neighbours of each other.
const Names kVariables = {"KPP", "KVP", "KVI", "KVFF", "ILmtPlus", "ILmtMinus", "OpMode",
                          "VelFB", "IFB"};

TEST(NearestNames, SlipsOfOneEditFindTheNamesMeant) {
  struct {
    const char* typed;
    Names expected;
  } const cases[] = {
      {"KPV", {"KPP", "KVP"}},         // swapped letters count as one edit, as a wrong letter does
      {"KVQ", {"KVP", "KVI"}},         // one wrong letter
      {"kvp", {"KVP"}},                // letter case is no edit
      {"ILmtPuls", {"ILmtPlus"}},      // a swap inside a longer name
      {"IlmtMinsu", {"ILmtMinus"}},    // ... at its end
      {"OpModee", {"OpMode"}},         // a letter too many
      {"VelB", {"VelFB"}},             // a letter left out
      {"VFBel", {}},                   // letters moved further are more than a slip
      {"XYZ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(tamrix_cli::NearestNames(c.typed, kVariables), c.expected);
  }
}

TEST(NearestNames, ASwapIsOneEditNotTwo) {
  // Two swaps in a six-letter word are two edits, within the two allowed; counted as four
  // replacements they would put the name out of reach.
  EXPECT_EQ(tamrix_cli::NearestNames("pOMdoe", kVariables), Names{"OpMode"});
}

TEST(DidYouMean, NamesEveryNearestCandidate) {
  EXPECT_EQ(tamrix_cli::DidYouMean("KPV", kVariables), " (did you mean KPP or KVP?)");
  EXPECT_EQ(tamrix_cli::DidYouMean("KVX", {"KVP", "KVI", "KVF"}),
            " (did you mean KVP, KVI or KVF?)");
  EXPECT_EQ(tamrix_cli::DidYouMean("XYZ", kVariables), "");
}

// ---- the plot --------------------------------------------------------------------------------

struct SvgLabel {
  std::string kind;  // its class
  double x;
  std::string anchor;
  std::string text;
};

// The labels of each panel of a plot, in order.
std::vector<std::vector<SvgLabel>> PanelLabels(const std::string& svg) {
  std::vector<std::vector<SvgLabel>> panels;
  const std::regex label(
      R"re(<text class="([a-z-]+)" x="([-0-9.]+)" y="[-0-9.]+" text-anchor="([a-z]+)">([^<]*)</text>)re");
  size_t from = 0;
  while ((from = svg.find("<g>", from)) != std::string::npos) {
    const size_t to = svg.find("</g>", from);
    const std::string panel = svg.substr(from, to - from);
    panels.emplace_back();
    for (auto it = std::sregex_iterator(panel.begin(), panel.end(), label);
         it != std::sregex_iterator(); ++it) {
      panels.back().push_back({(*it)[1], std::stod((*it)[2]), (*it)[3], (*it)[4]});
    }
    from = to;
  }
  return panels;
}

std::vector<double> TickValues(const std::vector<SvgLabel>& labels, const std::string& kind) {
  std::vector<double> values;
  for (const SvgLabel& label : labels) {
    if (label.kind == kind) values.push_back(std::stod(label.text));
  }
  return values;
}

// Whether `step` is 1, 2 or 5 times a power of ten.
bool IsRoundStep(double step) {
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  for (double round : {1.0, 2.0, 5.0, 10.0}) {
    if (std::fabs(mantissa - round) < 1e-6) return true;
  }
  return false;
}

// Checks that ticks are evenly spaced multiples of a round step, labelled with no more decimals
// than the step needs; returns the step.
double ExpectRoundTicks(const std::vector<SvgLabel>& labels, const std::string& kind) {
  const std::vector<double> ticks = TickValues(labels, kind);
  EXPECT_GE(ticks.size(), 3u);
  EXPECT_LE(ticks.size(), 11u);
  if (ticks.size() < 2) return 0;
  const double step = ticks[1] - ticks[0];
  EXPECT_TRUE(IsRoundStep(step)) << "step " << step;
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i] / step, std::round(ticks[i] / step), 1e-6) << ticks[i];
    if (i > 0) {
      EXPECT_NEAR(ticks[i] - ticks[i - 1], step, step * 1e-6);
    }
  }
  for (const SvgLabel& label : labels) {
    if (label.kind != kind) continue;
    std::string number = label.text.substr(0, label.text.find(' '));
    const size_t point = number.find('.');
    const int shown = point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
    EXPECT_LE(shown, decimals) << "\"" << label.text << "\" for a step of " << step;
    EXPECT_NE(number, "-0");
  }
  return step;
}

std::vector<tamrix_cli::PlotPoint> Readings(const std::vector<double>& values, double dt) {
  std::vector<tamrix_cli::PlotPoint> points;
  for (size_t i = 0; i < values.size(); ++i) points.push_back({dt * static_cast<double>(i), values[i]});
  return points;
}

// Values alternating around `middle` by `noise`.
std::vector<double> Noisy(double middle, double noise, size_t count) {
  std::vector<double> values;
  for (size_t i = 0; i < count; ++i) values.push_back(middle + (i % 2 == 0 ? noise : -noise));
  return values;
}

TEST(TimePlot, ValueScalesHaveRoundTicksAroundTheReadings) {
  struct {
    const char* what;
    std::vector<double> values;
    double mostOfThePanel;  // the largest share of the scale the readings may take
  } const cases[] = {
      // 0.2 % of noise on a steady speed is a thin band, not the whole panel.
      {"a steady speed with noise", Noisy(1000, 2, 50), 0.25},
      {"a current that varies", {1.743, 1.802, 1.758, 1.771, 1.749}, 1.0},
      {"readings around zero", {-0.5, 0.25, 0.5, -0.125}, 1.0},
      {"readings of zero alone", {0, 0, 0}, 0.0},
      {"a constant", {0.032, 0.032}, 0.0},
      {"small readings", {0.0012, 0.0019, 0.0015}, 1.0},
      {"a large negative reading", Noisy(-123456, 3, 10), 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg = tamrix_cli::TimePlotSvg(
        0, 4.9, {{"VelFB", "RPM", Readings(c.values, 0.1)}});
    const auto panels = PanelLabels(svg);
    ASSERT_EQ(panels.size(), 1u) << svg;
    const double step = ExpectRoundTicks(panels[0], "value-tick");
    const std::vector<double> ticks = TickValues(panels[0], "value-tick");
    ASSERT_FALSE(ticks.empty());
    const auto [low, high] = std::minmax_element(c.values.begin(), c.values.end());
    EXPECT_LE(ticks.front(), *low + step * 1e-6) << "the scale holds every reading";
    EXPECT_GE(ticks.back(), *high - step * 1e-6);
    EXPECT_LE((*high - *low) / (ticks.back() - ticks.front()), c.mostOfThePanel + 1e-9);
  }
}

TEST(TimePlot, TimeTicksAreRoundSecondsFromTheStart) {
  for (const double end : {0.037, 1.0, 12.345, 7200.5}) {
    SCOPED_TRACE(end);
    const std::string svg =
        tamrix_cli::TimePlotSvg(0, end, {{"IFB", "Arms", Readings({1.7, 1.8, 1.75}, end / 2)}});
    const auto panels = PanelLabels(svg);
    ASSERT_EQ(panels.size(), 1u);
    ExpectRoundTicks(panels[0], "time-tick");
    const std::vector<double> ticks = TickValues(panels[0], "time-tick");
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), 0);
    EXPECT_LE(ticks.back(), end);
    EXPECT_GT(ticks.back(), end / 2);
    const auto last = std::find_if(panels[0].rbegin(), panels[0].rend(),
                                   [](const SvgLabel& l) { return l.kind == "time-tick"; });
    EXPECT_EQ(last->text.substr(last->text.size() - 2), " s") << "the last tick names the unit";
  }
}

// Every label lies inside the picture, estimated at 7.5 pixels a character of the 12-pixel
// font, however long the numbers and the run.
TEST(TimePlot, LabelsFitInsideThePicture) {
  const double end = 10000;  // the last time tick at the right-hand edge
  const std::string svg = tamrix_cli::TimePlotSvg(
      0, end,
      {{"PosError", "counts", Readings(Noisy(-12345678.5, 4000, 20), end / 19)},
       {"IFB", "Arms", Readings({1.743, 1.802}, end)}});
  const std::smatch width = [&] {
    std::smatch m;
    std::regex_search(svg, m, std::regex(R"re(<svg [^>]*width="([0-9]+)")re"));
    return m;
  }();
  ASSERT_FALSE(width.empty());
  const double picture = std::stod(width[1]);
  constexpr double kCharacter = 7.5;
  for (const auto& panel : PanelLabels(svg)) {
    for (const SvgLabel& label : panel) {
      SCOPED_TRACE(label.text);
      const double w = kCharacter * static_cast<double>(label.text.size());
      const double left = label.anchor == "end" ? label.x - w
                          : label.anchor == "middle" ? label.x - w / 2
                                                     : label.x;
      EXPECT_GE(left, 0);
      EXPECT_LE(left + w, picture);
    }
  }
}

// ---- the recording the plot is drawn from ----------------------------------------------------

TEST(PlotRecording, KeepsEveryRoundWhileTheRunFits) {
  tamrix_cli::PlotRecording recording(2);
  std::vector<tamrix_cli::PlotPoint> expected;
  for (int i = 0; i < 1000; ++i) {
    const double t = i * 0.01;
    recording.Add(t, {1000.0 + i % 7, -static_cast<double>(i)});
    expected.push_back({t, 1000.0 + i % 7});
  }
  const std::vector<tamrix_cli::PlotPoint> points = recording.Points(0);
  ASSERT_EQ(points.size(), expected.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].t, expected[i].t);
    EXPECT_EQ(points[i].v, expected[i].v);
  }
  EXPECT_EQ(recording.Points(1).back().v, -999);
}

// A run of days keeps a bounded recording, with its peaks and dips where they were.
TEST(PlotRecording, StaysBoundedAndKeepsPeaks) {
  tamrix_cli::PlotRecording recording(2);
  constexpr int kRounds = 1'000'003;
  constexpr int kSpike = 654'321, kDip = 12'345;
  for (int i = 0; i < kRounds; ++i) {
    const double velocity = i == kSpike ? 5000 : i == kDip ? -5000 : 1000.0 + (i % 5) * 0.5;
    recording.Add(i * 0.001, {velocity, 1.8});
  }
  EXPECT_EQ(recording.Rounds(), static_cast<uint64_t>(kRounds));
  EXPECT_DOUBLE_EQ(recording.End(), (kRounds - 1) * 0.001);
  for (size_t variable : {0u, 1u}) {
    const std::vector<tamrix_cli::PlotPoint> points = recording.Points(variable);
    EXPECT_LE(points.size(), 2 * tamrix_cli::kPlotBuckets);
    EXPECT_GE(points.size(), tamrix_cli::kPlotBuckets / 2) << "enough for every pixel column";
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const auto& a, const auto& b) { return a.t < b.t; }));
  }
  const std::vector<tamrix_cli::PlotPoint> velocity = recording.Points(0);
  const auto [dip, spike] = std::minmax_element(
      velocity.begin(), velocity.end(), [](const auto& a, const auto& b) { return a.v < b.v; });
  EXPECT_EQ(spike->v, 5000);
  EXPECT_DOUBLE_EQ(spike->t, kSpike * 0.001);
  EXPECT_EQ(dip->v, -5000);
  EXPECT_DOUBLE_EQ(dip->t, kDip * 0.001);
}

}  // namespace
