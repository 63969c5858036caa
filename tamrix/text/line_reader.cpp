#include "tamrix/text/line_reader.h"

namespace tamrix {

LineReader::Result LineReader::Next(std::string& line) {
  line.clear();
  if (inLongLine_) {
    // The rest of the over-long line handed out last.
    inLongLine_ = false;
    int c = Get();
    while (c != EOF && c != '\n') c = Get();
  }
  size_t length = 0;  // characters of the line so far; carriage returns at its end not counted
  size_t pendingReturns = 0;
  bool any = false;
  for (int c = Get(); c != EOF; c = Get()) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      ++pendingReturns;  // part of the line end unless more of the line follows
      continue;
    }
    length += pendingReturns + 1;
    // Carriage returns inside the line are part of it. Nothing is kept beyond the limit, and
    // nothing is read beyond the first character past it.
    for (; pendingReturns > 0; --pendingReturns) {
      if (line.size() < limit_) line.push_back('\r');
    }
    if (length > limit_) {
      inLongLine_ = true;
      ++lines_;
      return Result::kTooLong;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!any) return Result::kEnd;
  ++lines_;
  return Result::kLine;
}

}  // namespace tamrix
