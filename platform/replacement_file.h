// A file written anew as a whole. The text goes to a new file next to the target, which is put in
// the target's place only once all of it is on the disk, so that a failed write leaves the file
// the user had as it was and no half-written file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // A file that was opened but not committed is removed again.
  ~ReplacementFile() { Discard(); }

  // Creates the new file; false when the target cannot be replaced (not a plain file, or one its
  // owner may not write) or nothing can be created beside it.
  bool Open(const std::string& path);
  // Writes the whole text, puts it on the disk and then in the target's place.
  bool Commit(std::string_view text);

 private:
  static constexpr int kNameAttempts = 100;

  void Discard();
  // The new file's name: the target's, a dot and a suffix unlikely to be taken.
  std::string CandidateName() const;
  // What tells this process's names from those of others at this moment.
  static uint64_t NameEntropy();

  std::string target_;
  std::string temporary_;
  // The new file while it is written: a file descriptor on Linux, a HANDLE on Windows; -1 when
  // there is none.
  intptr_t file_ = -1;
};

}  // namespace platform
