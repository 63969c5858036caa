// The ISC logic-file reader, given the input as the file's text: its line limit, the data
// section's digits and the two CRC lines. A file it takes without a fault must have given the
// whole image, 512 data lines of 512 bytes, and a progress step after every 25th line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness/memory_stream.h"
#include "tamrix/update/isc_file.h"
#include "tamrix/text/line_reader.h"

namespace lu = tamrix::logic_update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> keep;
  fuzz::Stream stream = fuzz::OpenStream(data, size, keep);
  lu::LineReader lines(stream.get(), lu::kIscLineLimit);
  size_t steps = 0;
  const lu::IscContents contents = lu::ReadIscFile(lines, [&] { ++steps; });

  if (contents.image.size() != lu::kIscImageBytes) {
    std::fprintf(stderr, "image of %zu bytes\n", contents.image.size());
    std::abort();
  }
  if (contents.dataLines > lu::kIscDataLines || steps != contents.dataLines / lu::kIscLinesPerStep) {
    std::fprintf(stderr, "%zu data lines, %zu steps\n", contents.dataLines, steps);
    std::abort();
  }
  if (contents.fault == lu::IscFault::kNone && contents.dataLines != lu::kIscDataLines) {
    std::fprintf(stderr, "a file without a fault gave %zu data lines\n", contents.dataLines);
    std::abort();
  }
  if (contents.fault != lu::IscFault::kNone && contents.faultLine > lines.LinesRead()) {
    std::fprintf(stderr, "fault at line %zu of %zu\n", contents.faultLine, lines.LinesRead());
    std::abort();
  }
  return 0;
}
