#include "platform/replacement_file.h"

namespace platform {

std::string ReplacementFile::CandidateName() const {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr size_t kSuffixLength = 6;
  static uint64_t counter = 0;
  // splitmix64 of time, process and a counter: distinct names without a random device.
  uint64_t x = NameEntropy() ^ (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  std::string name = target_ + ".";
  for (size_t i = 0; i < kSuffixLength; ++i) {
    name += kLetters[x % kLetters.size()];
    x /= kLetters.size();
  }
  return name;
}

}  // namespace platform
