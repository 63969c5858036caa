#include "plot_recording.h"

#include <cmath>

namespace tamrix_cli {

PlotRecording::PlotRecording(size_t variables) : buckets_(variables) {
  for (auto& buckets : buckets_) buckets.reserve(kPlotBuckets);
}

void PlotRecording::Bucket::Take(const PlotPoint& point) {
  if (empty || point.v < low.v) low = point;
  if (empty || point.v > high.v) high = point;
  empty = false;
}

void PlotRecording::Bucket::Merge(const Bucket& other) {
  if (other.empty) return;
  Take(other.low);
  Take(other.high);
}

void PlotRecording::MergePairs() {
  for (auto& buckets : buckets_) {
    for (size_t i = 0; i < buckets.size() / 2; ++i) {
      Bucket merged = buckets[2 * i];
      merged.Merge(buckets[2 * i + 1]);
      buckets[i] = merged;
    }
    buckets.resize(buckets.size() / 2);
  }
  roundsPerBucket_ *= 2;
}

void PlotRecording::Add(double t, const std::vector<double>& readings) {
  end_ = t;
  ++rounds_;
  const bool newBucket = buckets_.empty() || buckets_.front().empty() ||
                         roundsInLast_ == roundsPerBucket_;
  if (newBucket && !buckets_.empty() && buckets_.front().size() == kPlotBuckets) {
    // Full spans of full size: after the merge the last span is full too.
    MergePairs();
  }
  if (newBucket) roundsInLast_ = 0;
  ++roundsInLast_;
  for (size_t i = 0; i < buckets_.size(); ++i) {
    if (newBucket) buckets_[i].emplace_back();
    if (i < readings.size() && std::isfinite(readings[i])) buckets_[i].back().Take({t, readings[i]});
  }
}

std::vector<PlotPoint> PlotRecording::Points(size_t variable) const {
  std::vector<PlotPoint> points;
  if (variable >= buckets_.size()) return points;
  for (const Bucket& bucket : buckets_[variable]) {
    if (bucket.empty) continue;
    const bool lowFirst = bucket.low.t <= bucket.high.t;
    points.push_back(lowFirst ? bucket.low : bucket.high);
    const PlotPoint& second = lowFirst ? bucket.high : bucket.low;
    if (second.t != points.back().t || second.v != points.back().v) points.push_back(second);
  }
  return points;
}

}  // namespace tamrix_cli
