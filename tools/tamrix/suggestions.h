// "Did you mean ...": the nearest of the names a word may have been meant as.
#pragma once

#include <string>
#include <vector>

namespace tamrix_cli {

// The candidates nearest to `word` by edit distance (letter case ignored; a letter added, left
// out or replaced, or two neighbouring letters swapped, is one edit), in their order, if they are
// near enough to be a slip: at most a third of the word's letters, and at least one, changed.
std::vector<std::string> NearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates);

// " (did you mean A or B?)", or empty when no candidate is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace tamrix_cli
