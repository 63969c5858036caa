// What a monitor run keeps for its plot. A run may last for days, so the recording is bounded: per
// variable at most kPlotBuckets spans of rounds, each kept as its lowest and its highest reading.
// While the run fits, a span is a single round and every round is kept; when the spans are used
// up, neighbouring spans are merged in pairs and each span covers twice as many rounds from then
// on. The plot draws at most two points per pixel column, its lowest and highest, so a recording
// of at least as many spans as the plot has columns draws the same picture as every round would:
// peaks and dips are never lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamrix_cli {

// The most spans of rounds a variable's recording holds (half as many after a merge): at least
// the plot's width in pixels, so that merging never shows in the plot.
inline constexpr size_t kPlotBuckets = 2048;

struct PlotPoint {
  double t;  // seconds since the run started
  double v;  // the reading
};

class PlotRecording {
 public:
  explicit PlotRecording(size_t variables);

  // One round: its time (not before the round before) and a reading of each variable. Readings
  // that are not finite are not plotted.
  void Add(double t, const std::vector<double>& readings);

  // The time of the last round; 0 before the first.
  double End() const { return end_; }
  uint64_t Rounds() const { return rounds_; }

  // A variable's points in time order: every round while the run fits, else each span's lowest
  // and highest reading.
  std::vector<PlotPoint> Points(size_t variable) const;

 private:
  struct Bucket {
    bool empty = true;  // no finite reading yet
    PlotPoint low{0, 0};
    PlotPoint high{0, 0};
    void Take(const PlotPoint& point);
    void Merge(const Bucket& other);
  };

  void MergePairs();

  std::vector<std::vector<Bucket>> buckets_;  // per variable
  uint64_t roundsPerBucket_ = 1;
  uint64_t roundsInLast_ = 0;
  uint64_t rounds_ = 0;
  double end_ = 0;
};

}  // namespace tamrix_cli
