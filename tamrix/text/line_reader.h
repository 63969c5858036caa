// Reads text files (the logic-update files, parameter files) line by line with a limit on the
// length of a line. A line ends at a line feed or at the end of the file; carriage returns at its
// end belong to the line end, not to the line. A line longer than the limit is reported as such,
// never split into pieces that would pass for lines of their own. It is reported as soon as its
// first character beyond the limit is read, so that a line without an end (a file of zeros) is
// not read on and on; a caller that goes on reading gets the line after it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tamrix {

class LineReader {
 public:
  enum class Result { kLine, kTooLong, kEnd };

  // `file` stays the caller's, and is read ahead of the lines handed out; `limit` is the most
  // characters a line may hold, line end excluded.
  LineReader(std::FILE* file, size_t limit) : file_(file), limit_(limit) {}

  // The next line into `line` (without its line end). kTooLong: the line held more than the
  // limit (`line` then holds its first `limit` characters; the rest of it is passed over by the
  // next call). kEnd: no line is left.
  Result Next(std::string& line);

  // Lines handed out so far, over-long ones included.
  size_t LinesRead() const { return lines_; }

 private:
  // The next character of the file, or EOF.
  int Get() {
    if (next_ == filled_) {
      filled_ = std::fread(buffer_, 1, sizeof buffer_, file_);
      next_ = 0;
      if (filled_ == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer_[next_++]);
  }

  std::FILE* file_;
  size_t limit_;
  size_t lines_ = 0;
  bool inLongLine_ = false;  // the last line handed out was too long and its rest is unread
  char buffer_[8192];
  size_t next_ = 0;
  size_t filled_ = 0;
};

// The logic-update readers' name for it.
namespace logic_update {
using tamrix::LineReader;
}  // namespace logic_update

}  // namespace tamrix
