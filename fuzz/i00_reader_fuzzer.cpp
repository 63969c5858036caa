// The I00 logic-file reader, given the input as the file's text: the three header lines, then the
// Intel HEX records into the 512 KB image. A file it takes without a fault stored some data, all
// of it inside the image, and left every byte outside the stored run erased. The input's first
// line also goes to the version a file name stands for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "harness/memory_stream.h"
#include "tamrix/update/i00_file.h"
#include "tamrix/text/line_reader.h"

namespace lu = tamrix::logic_update;

namespace {

[[noreturn]] void Broken(const char* what, size_t a, size_t b) {
  std::fprintf(stderr, "%s (%zu, %zu)\n", what, a, b);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int32_t nameVersion = lu::VersionFromFileName(text.substr(0, text.find('\n')));
  if (nameVersion < -1 || nameVersion > 999) Broken("version from a name", 0, 0);

  std::vector<char> keep;
  fuzz::Stream stream = fuzz::OpenStream(data, size, keep);
  lu::LineReader lines(stream.get(), lu::kI00LineLimit);
  const lu::I00Header header = lu::ReadI00Header(lines);
  if (header.fault != lu::I00Fault::kNone) return 0;

  std::vector<uint8_t> image(lu::kI00ImageBytes, lu::kI00Erased);
  const lu::I00Data records = lu::ReadI00Records(lines, image);
  if (image.size() != lu::kI00ImageBytes) Broken("image resized", image.size(), 0);
  if (records.fault != lu::I00Fault::kNone) {
    if (records.faultLine > lines.LinesRead()) Broken("fault line", records.faultLine, 0);
    return 0;
  }
  if (records.stored == 0) Broken("a file without data taken", 0, 0);
  if (records.base + records.stored > lu::kI00ImageBytes) {
    Broken("data beyond the image", records.base, records.stored);
  }
  for (size_t at = 0; at < image.size(); ++at) {
    const bool inRun = at >= records.base && at < records.base + records.stored;
    if (!inRun && image[at] != lu::kI00Erased) Broken("byte outside the stored run", at, 0);
  }
  return 0;
}
