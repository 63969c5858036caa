#include "step_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamrix_cli {
namespace {

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  return text;
}

// The time the samples after the step first reach `level` going the way of the change, between
// the two samples around it (the first of them may be the last one before the step, `last`);
// none if they never do, or if the first sample after the step is already beyond it and no
// sample before the step bounds the crossing.
std::optional<double> Crossing(const std::vector<PlotPoint>& after,
                               const std::optional<PlotPoint>& last, double start, double change,
                               double level) {
  const double sign = change > 0 ? 1.0 : -1.0;
  for (size_t k = 0; k < after.size(); ++k) {
    if (sign * (after[k].v - start) < sign * (level - start)) continue;
    if (k == 0 && !last) return std::nullopt;
    const PlotPoint& a = k == 0 ? *last : after[k - 1];
    const PlotPoint& b = after[k];
    if (sign * (a.v - start) >= sign * (level - start)) return std::nullopt;
    return a.t + (b.t - a.t) * (level - a.v) / (b.v - a.v);
  }
  return std::nullopt;
}

}  // namespace

StepFigures AnalyseStep(const std::vector<PlotPoint>& samples, std::optional<double> target) {
  StepFigures figures;
  std::vector<double> before;
  std::vector<PlotPoint> after;
  std::optional<PlotPoint> lastBefore;
  for (const PlotPoint& p : samples) {
    if (p.t < 0) {
      before.push_back(p.v);
      lastBefore = p;
    } else {
      after.push_back(p);
    }
  }
  if (after.size() < 2) {
    figures.note = "too few samples after the step";
    return figures;
  }
  // The noise from one sample to the next, which a drift of the start (a motor still slowing
  // down from an earlier run) hardly touches; and how far the start moved.
  double noise = 0;
  double drift = 0;
  if (before.empty()) {
    figures.start = after.front().v;
  } else {
    double sum = 0;
    for (double v : before) sum += v;
    figures.start = sum / before.size();
    double squares = 0;
    for (size_t k = 1; k < before.size(); ++k) {
      const double d = before[k] - before[k - 1];
      squares += d * d;
      noise = std::max(noise, std::fabs(d));
    }
    if (before.size() > 1) noise = std::min(noise, 3.0 * std::sqrt(squares / (before.size() - 1)));
    drift = *std::max_element(before.begin(), before.end()) -
            *std::min_element(before.begin(), before.end());
  }
  const size_t tail = std::max<size_t>(1, static_cast<size_t>(after.size() * kFinalFraction));
  double sum = 0;
  for (size_t k = after.size() - tail; k < after.size(); ++k) sum += after[k].v;
  figures.final = sum / tail;
  if (target) figures.steadyStateError = *target - figures.final;

  const double change = figures.final - figures.start;
  double excursion = 0;
  for (const PlotPoint& p : after) excursion = std::max(excursion, std::fabs(p.v - figures.start));
  // A change within the noise, or one that is small beside how far the variable went, is no step.
  if (!(std::fabs(change) > 2.0 * noise) || change == 0 ||
      std::fabs(change) < 0.1 * excursion) {
    char text[96];
    std::snprintf(text, sizeof text, "%.4g", excursion);
    figures.note = excursion > 4.0 * noise && excursion > 0
                       ? std::string("no lasting change: it comes back to its start (at most ") +
                             text + " away)"
                       : "no response: the change is within the noise before the step";
    return figures;
  }
  const double interval = (after.back().t - after.front().t) / (after.size() - 1);
  const std::string resolution =
      "faster than the sampling resolves (a sample every " + Milliseconds(interval) + ")";

  const auto t10 =
      Crossing(after, lastBefore, figures.start, change, figures.start + 0.1 * change);
  const auto t90 =
      Crossing(after, lastBefore, figures.start, change, figures.start + 0.9 * change);
  size_t inside = 0;
  if (t10 && t90) {
    for (const PlotPoint& p : after) inside += p.t > *t10 && p.t < *t90 ? 1 : 0;
  }
  const bool riseResolved = t10 && t90 && inside >= 2;
  if (riseResolved) figures.riseTime = *t90 - *t10;

  // The peak beyond the final value, the way of the change.
  const double sign = change > 0 ? 1.0 : -1.0;
  double peak = 0;
  for (const PlotPoint& p : after) peak = std::max(peak, sign * (p.v - figures.final));
  if (riseResolved) figures.overshoot = peak / std::fabs(change) * 100.0;

  // The last sample outside the band ends the settling; the response settles between it and the
  // sample after it.
  const double band = kSettlingBand * std::fabs(change);
  std::optional<size_t> lastOutside;
  for (size_t k = 0; k < after.size(); ++k) {
    if (std::fabs(after[k].v - figures.final) > band) lastOutside = k;
  }
  if (lastOutside && *lastOutside + 1 < after.size()) {
    figures.settlingTime = after[*lastOutside + 1].t;
  } else if (lastOutside) {
    figures.note = "not settled within the run";
  }
  if (!riseResolved || !lastOutside) {
    figures.note = "response " + resolution;
  }
  if (drift > kSettlingBand * std::fabs(change)) {
    figures.note += std::string(figures.note.empty() ? "" : "; ") +
                    "not at rest before the step: the figures count from where it was";
  }
  return figures;
}

}  // namespace tamrix_cli
