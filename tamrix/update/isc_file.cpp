#include "tamrix/update/isc_file.h"

#include <optional>
#include <string>

#include "tamrix/update/logic_crc.h"

namespace tamrix::logic_update {
namespace {

constexpr std::string_view kDataStart = "Initialize";
constexpr std::string_view kDataEnd = "data_CRC";
// Lines after the "data_CRC" line that the file CRC still covers.
constexpr int kCoveredAfterDataCrc = 2;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 1 to 8 hexadecimal digits and nothing else.
std::optional<uint32_t> HexNumber(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!IsHexDigit(c)) return std::nullopt;
    value = (value << 4) | DigitValue(c);
  }
  return value;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes one data line into the image and the data CRC; false if it is too short for it.
bool TakeDataLine(std::string_view line, uint8_t* bytes, DataCrc& crc) {
  const std::string_view digits = ReducedText(line);
  if (digits.size() < kIscLineDigits) return false;
  for (size_t i = 0; i < kIscLineDigits; ++i) {
    if (!IsHexDigit(digits[i])) return false;
  }
  for (size_t k = 0; k < kIscLineBytes; ++k) {
    const char high = digits[kIscLineDigits - 2 - 2 * k];
    const char low = digits[kIscLineDigits - 1 - 2 * k];
    bytes[k] = static_cast<uint8_t>((DigitValue(high) << 4) | DigitValue(low));
    // The lower digit of the pair goes in first.
    crc.FeedDigit(DigitValue(low));
    crc.FeedDigit(DigitValue(high));
  }
  return true;
}

}  // namespace

std::string_view ReducedText(std::string_view line) {
  for (size_t i = line.size(); i > 0; --i) {
    if (IsWhitespace(line[i - 1]) || line[i - 1] == '(') return line.substr(i);
  }
  return line;
}

IscContents ReadIscFile(LineReader& lines, const std::function<void()>& lineStep) {
  enum class Part { kLeading, kData, kCovered, kFileCrc, kTrailing };
  IscContents contents;
  contents.image.assign(kIscImageBytes, 0);
  DataCrc dataCrc;
  FileCrc fileCrc;
  Part part = Part::kLeading;
  int coveredLeft = 0;
  std::string line;
  const auto fail = [&](IscFault fault) {
    contents.fault = fault;
    contents.faultLine = lines.LinesRead();
  };
  for (;;) {
    const LineReader::Result read = lines.Next(line);
    if (read == LineReader::Result::kEnd) break;
    if (read == LineReader::Result::kTooLong) {
      fail(IscFault::kLineTooLong);
      break;
    }
    if (part == Part::kLeading && line.find(kDataStart) != std::string::npos) part = Part::kData;
    if (part == Part::kLeading || part == Part::kData || part == Part::kCovered) fileCrc.Feed(line);

    if (part == Part::kData && contents.dataLines > 0 && line.find(kDataEnd) != std::string::npos) {
      // The "Initialize" line itself is always a data line.
      if (contents.dataLines < kIscDataLines) {
        fail(IscFault::kTooFewDataLines);
        break;
      }
      const std::string_view text = ReducedText(line);
      const auto value = text.size() >= 2 && text.back() == ')'
                             ? HexNumber(text.substr(0, text.size() - 1))
                             : std::nullopt;
      if (!value) {
        fail(IscFault::kUnreadableDataCrc);
        break;
      }
      contents.storedDataCrc = *value;
      part = Part::kCovered;
      coveredLeft = kCoveredAfterDataCrc;
    } else if (part == Part::kData) {
      if (contents.dataLines == kIscDataLines) {
        fail(IscFault::kTooManyDataLines);
        break;
      }
      if (!TakeDataLine(line, &contents.image[contents.dataLines * kIscLineBytes], dataCrc)) {
        fail(IscFault::kShortDataLine);
        break;
      }
      ++contents.dataLines;
      if (contents.dataLines % kIscLinesPerStep == 0 && lineStep) lineStep();
    } else if (part == Part::kCovered) {
      if (--coveredLeft == 0) part = Part::kFileCrc;
    } else if (part == Part::kFileCrc) {
      const auto value = HexNumber(TrimBlanks(line));
      if (!value) {
        fail(IscFault::kUnreadableFileCrc);
        break;
      }
      contents.storedFileCrc = static_cast<uint16_t>(*value & 0xFFFF);
      part = Part::kTrailing;
    } else if (part == Part::kTrailing && line.find(kDataStart) != std::string::npos) {
      fail(IscFault::kSecondDataSection);
      break;
    }
  }
  contents.dataCrc = dataCrc.Value();
  contents.fileCrc = fileCrc.Value();
  if (contents.fault == IscFault::kNone) {
    switch (part) {
      case Part::kLeading: fail(IscFault::kNoDataSection); break;
      case Part::kData: fail(IscFault::kNoDataCrcLine); break;
      case Part::kCovered:
      case Part::kFileCrc: fail(IscFault::kNoFileCrcLine); break;
      case Part::kTrailing: break;
    }
  }
  return contents;
}

}  // namespace tamrix::logic_update
