// The ISC file, one of the two forms a logic image comes in: text lines of hexadecimal data with
// a data CRC over the digits and a file CRC over the characters.
//
// Any leading lines; the first line that contains "Initialize" starts the data section and is its
// first data line. Each data line is reduced to the text after its last whitespace character or
// its last "(", whichever comes later; that text begins with 1024 hexadecimal digits, 512 bytes
// taken from the end backwards (byte k is the digit pair at 1022 - 2k and 1023 - 2k). The first
// line that contains "data_CRC" ends the section; reduced the same way it holds the data CRC in
// hexadecimal and a closing parenthesis. Two more lines follow, then the file CRC line: the whole
// line in hexadecimal, of which 16 bits count. The file CRC covers every character of every line
// from the first to the second line after the "data_CRC" line, line ends left out.
//
// What the reader refuses, so that no broken image is ever sent to a drive: a line of more than
// 2047 characters; a data line whose reduced text does not begin with 1024 hexadecimal digits;
// any number of data lines other than 512 (the image is exactly 512 blocks); a data CRC or file
// CRC line that is missing or not a hexadecimal number as described; and a line that contains
// "Initialize" after the file CRC line, which would start a second data section: one file
// carries one image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "tamrix/text/line_reader.h"

namespace tamrix::logic_update {

inline constexpr size_t kIscLineLimit = 2047;
inline constexpr size_t kIscDataLines = 512;
inline constexpr size_t kIscLineBytes = 512;
inline constexpr size_t kIscLineDigits = 2 * kIscLineBytes;
inline constexpr size_t kIscImageBytes = kIscDataLines * kIscLineBytes;
// A progress step is posted after every 25th data line.
inline constexpr size_t kIscLinesPerStep = 25;

enum class IscFault {
  kNone,
  kLineTooLong,        // a line of more than 2047 characters
  kNoDataSection,      // no line contains "Initialize"
  kShortDataLine,      // a reduced data line does not begin with 1024 hexadecimal digits
  kTooManyDataLines,   // a 513th data line
  kTooFewDataLines,    // "data_CRC" after fewer than 512 data lines
  kNoDataCrcLine,      // the file ends in the data section
  kUnreadableDataCrc,  // the reduced "data_CRC" line is not hexadecimal digits and ")"
  kNoFileCrcLine,      // the file ends before its file CRC line
  kUnreadableFileCrc,  // the file CRC line is not a hexadecimal number
  kSecondDataSection,  // "Initialize" after the file CRC line
};

struct IscContents {
  std::vector<uint8_t> image;  // kIscImageBytes, the data lines in file order
  size_t dataLines = 0;
  uint32_t dataCrc = 0;  // as computed from the data lines
  uint32_t storedDataCrc = 0;
  uint16_t fileCrc = 0;  // as computed from the lines it covers
  uint16_t storedFileCrc = 0;
  IscFault fault = IscFault::kNone;
  size_t faultLine = 0;  // 1-based number of the line the fault was found at
};

// Reads an ISC file from `lines` (made with kIscLineLimit) up to its end or its first fault.
// `lineStep` is called after every kIscLinesPerStep-th data line.
IscContents ReadIscFile(LineReader& lines, const std::function<void()>& lineStep);

// The text after the line's last whitespace character or its last "(", whichever comes later.
std::string_view ReducedText(std::string_view line);

// A hexadecimal digit's value: for a letter its lower-case code minus 87, else its code minus 48.
constexpr uint8_t DigitValue(char c) {
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return static_cast<uint8_t>(lower >= 'a' && lower <= 'z' ? lower - 87 : lower - 48);
}

}  // namespace tamrix::logic_update
