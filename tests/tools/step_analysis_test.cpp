// The step figures of the tool's step verb on responses whose figures are known in closed form:
// a first-order lag (rise τ·ln 9, settling τ·ln 50, no overshoot), a second-order system with
// damping ζ (overshoot e^(−πζ/√(1−ζ²))), and responses too fast or too small to measure.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "step_analysis.h"

namespace {

using tamrix_cli::AnalyseStep;
using tamrix_cli::PlotPoint;
using tamrix_cli::StepFigures;

constexpr double kStep = 1000.0;

// `response` sampled every `dt` from −0.1·end to `end`, 0 before the step.
template <typename Response>
std::vector<PlotPoint> Sampled(Response response, double dt, double end) {
  std::vector<PlotPoint> points;
  for (double t = -0.1 * end; t <= end; t += dt) points.push_back({t, t < 0 ? 0.0 : response(t)});
  return points;
}

TEST(StepAnalysis, FirstOrderLagRisesInTauLn9AndSettlesInTauLn50) {
  const double tau = 0.02;
  const double dt = tau / 200;
  const StepFigures f = AnalyseStep(
      Sampled([&](double t) { return kStep * (1 - std::exp(-t / tau)); }, dt, 20 * tau), kStep);
  ASSERT_TRUE(f.riseTime && f.overshoot && f.settlingTime && f.steadyStateError) << f.note;
  EXPECT_NEAR(*f.riseTime, tau * std::log(9.0), dt);
  EXPECT_NEAR(*f.overshoot, 0.0, 0.01);
  EXPECT_NEAR(*f.settlingTime, tau * std::log(50.0), dt);
  EXPECT_NEAR(*f.steadyStateError, 0.0, 1e-3 * kStep);
  EXPECT_TRUE(f.note.empty()) << f.note;
}

// y = 1 − e^(−ζω t)·(cos ω_d t + ζ/√(1−ζ²)·sin ω_d t), ω_d = ω√(1−ζ²).
struct Damping {
  double zeta;
};
class SecondOrder : public ::testing::TestWithParam<Damping> {};

TEST_P(SecondOrder, OvershootIsThatOfItsDamping) {
  const double zeta = GetParam().zeta;
  const double omega = 2 * std::numbers::pi * 10;
  const double root = std::sqrt(1 - zeta * zeta);
  const auto response = [&](double t) {
    return kStep * (1 - std::exp(-zeta * omega * t) *
                            (std::cos(omega * root * t) + zeta / root * std::sin(omega * root * t)));
  };
  const StepFigures f = AnalyseStep(Sampled(response, 1e-4, 2.0), std::nullopt);
  ASSERT_TRUE(f.overshoot && f.riseTime && f.settlingTime) << f.note;
  const double expected = 100 * std::exp(-std::numbers::pi * zeta / root);
  EXPECT_NEAR(*f.overshoot, expected, 0.05);
  EXPECT_FALSE(f.steadyStateError) << "no target, no error";
  // Settling within 2 % takes about 4/(ζω); the envelope bounds it.
  EXPECT_LT(*f.settlingTime, -std::log(0.02 * root) / (zeta * omega) + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Dampings, SecondOrder,
                         ::testing::Values(Damping{0.2}, Damping{0.5}, Damping{0.7}));

TEST(StepAnalysis, AnOffsetIsTheSteadyStateError) {
  const StepFigures f = AnalyseStep(
      Sampled([](double t) { return 0.95 * kStep * (1 - std::exp(-t / 0.01)); }, 1e-4, 0.2),
      kStep);
  ASSERT_TRUE(f.steadyStateError);
  EXPECT_NEAR(*f.steadyStateError, 0.05 * kStep, 1e-3 * kStep);
}

// The first sample after the step comes only once the step's own write is done, a few samples
// time on a slow line, when a slow response has already passed a tenth of its change: its
// 10 % crossing lies between the last sample before the step and that first one, and the rise
// is still measured, within a sampling interval.
TEST(StepAnalysis, ASlowResponseIsMeasuredAlsoWhenTheFirstSampleComesLate) {
  const double tau = 0.045, dt = 3.84e-3, gap = 8e-3;
  std::vector<PlotPoint> points;
  for (double t = -0.1; t < 0; t += dt) points.push_back({t, 0.0});
  for (double t = gap; t <= 0.5; t += dt) points.push_back({t, kStep * (1 - std::exp(-t / tau))});
  const StepFigures f = AnalyseStep(points, kStep);
  ASSERT_TRUE(f.riseTime && f.overshoot) << f.note;
  EXPECT_NEAR(*f.riseTime, tau * std::log(9.0), dt);
  EXPECT_TRUE(f.note.empty()) << f.note;
}

// A response done within one sampling interval has no measurable rise or settling: said, not
// given a number.
TEST(StepAnalysis, AResponseFasterThanTheSamplingIsSaidToBe) {
  const StepFigures f =
      AnalyseStep(Sampled([](double t) { return kStep * (1 - std::exp(-t / 1e-4)); }, 3.5e-3, 0.5),
                  kStep);
  EXPECT_FALSE(f.riseTime);
  EXPECT_FALSE(f.overshoot);
  EXPECT_FALSE(f.settlingTime);
  EXPECT_NE(f.note.find("faster than the sampling"), std::string::npos) << f.note;
  EXPECT_NE(f.note.find("3.5 ms"), std::string::npos) << f.note;
  ASSERT_TRUE(f.steadyStateError) << "the final value is still known";
  EXPECT_NEAR(*f.steadyStateError, 0.0, 1e-6);
}

TEST(StepAnalysis, ChangeWithinTheNoiseIsNoResponse) {
  std::vector<PlotPoint> points;
  for (int k = -20; k < 200; ++k) points.push_back({k * 1e-3, (k % 2 == 0) ? 1.0 : -1.0});
  const StepFigures f = AnalyseStep(points, kStep);
  EXPECT_FALSE(f.riseTime);
  EXPECT_FALSE(f.settlingTime);
  EXPECT_NE(f.note.find("no response"), std::string::npos) << f.note;
  ASSERT_TRUE(f.steadyStateError);
  EXPECT_NEAR(*f.steadyStateError, kStep, 1.0);
}

}  // namespace

namespace {

// A current that accelerates a load and falls back: a pulse, not a step.
TEST(StepAnalysis, APulseIsNoLastingChange) {
  const StepFigures f = tamrix_cli::AnalyseStep(
      Sampled([](double t) { return 5.0 * std::exp(-t / 0.02); }, 1e-4, 0.5), std::nullopt);
  EXPECT_FALSE(f.riseTime);
  EXPECT_NE(f.note.find("no lasting change"), std::string::npos) << f.note;
}

// A start that still drifts (a motor slowing down from the run before) is said; the figures are
// still given.
TEST(StepAnalysis, AStartThatDriftsIsSaid) {
  std::vector<PlotPoint> points;
  for (int k = -100; k < 0; ++k) points.push_back({k * 1e-4, 50.0 + 5000.0 * k * 1e-4});
  for (int k = 0; k < 5000; ++k) {
    points.push_back({k * 1e-4, kStep * (1 - std::exp(-k * 1e-4 / 0.02))});
  }
  const StepFigures f = tamrix_cli::AnalyseStep(points, kStep);
  EXPECT_TRUE(f.riseTime);
  EXPECT_NE(f.note.find("not at rest before the step"), std::string::npos) << f.note;
}

}  // namespace
