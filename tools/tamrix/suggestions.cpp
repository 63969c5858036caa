#include "suggestions.h"

#include <algorithm>
#include <cctype>

namespace tamrix_cli {
namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The optimal string alignment distance, letter case ignored: insertions, deletions,
// substitutions and transpositions of two neighbouring letters each count as one edit, so that
// "KPV" is as near to KVP (two letters swapped) as to KPP.
size_t EditDistance(const std::string& a, const std::string& b) {
  // Three rows of the table: two rows back is what a transposition steps over.
  std::vector<size_t> beforePrevious(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = SameLetter(a[i - 1], b[j - 1]);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && SameLetter(a[i - 1], b[j - 2]) && SameLetter(a[i - 2], b[j - 1])) {
        current[j] = std::min(current[j], beforePrevious[j - 2] + 1);
      }
    }
    std::swap(beforePrevious, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::vector<std::string> NearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates) {
  const size_t allowed = std::max<size_t>(1, word.size() / 3);
  std::vector<std::string> nearest;
  size_t best = allowed + 1;
  for (const auto& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    if (distance < best) nearest.clear();
    if (distance <= best && distance <= allowed) {
      best = distance;
      nearest.push_back(candidate);
    }
  }
  return nearest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::vector<std::string> nearest = NearestNames(word, candidates);
  if (nearest.empty()) return "";
  std::string text = " (did you mean " + nearest.front();
  for (size_t i = 1; i < nearest.size(); ++i) {
    text += (i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
  }
  return text + "?)";
}

}  // namespace tamrix_cli
