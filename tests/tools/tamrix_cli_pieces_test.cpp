// The tamrix tool's pieces that need no drive: the names it offers for a slip of the keyboard
// and the bounded recording the monitor's plot is drawn from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plot_recording.h"
#include "suggestions.h"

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
