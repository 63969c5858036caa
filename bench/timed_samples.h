// Per-exchange times of a benchmark, and the exchanges that did not bring the expected byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

namespace bench {

struct Samples {
  std::vector<double> us;
  size_t failures = 0;

  double Mean() const { return std::accumulate(us.begin(), us.end(), 0.0) / double(us.size()); }
  double Median() const {
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    const size_t mid = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }
  // Nearest rank: the smallest sample that at least `percent` % of the samples do not exceed.
  double Percentile(double percent) const {
    std::vector<double> sorted = us;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<size_t>(std::ceil(percent / 100 * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
  }
};

}  // namespace bench
