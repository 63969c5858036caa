#include "tamrix/update/i00_file.h"

#include <algorithm>
#include <cctype>

#include "platform/file_names.h"

namespace tamrix::logic_update {
namespace {

constexpr std::string_view kFileMark = "#IT:";
constexpr std::string_view kVersionMark = "#LogicVer:";

constexpr uint8_t kDataRecord = 0x00;
constexpr uint8_t kEndRecord = 0x01;
constexpr uint8_t kSegmentAddressRecord = 0x02;
constexpr uint8_t kLinearAddressRecord = 0x04;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

uint32_t HexValue(std::string_view digits) {
  uint32_t value = 0;
  for (const char c : digits) {
    const auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    value = (value << 4) | static_cast<uint32_t>(lower >= 'a' ? lower - 'a' + 10 : lower - '0');
  }
  return value;
}

std::string_view TrimEndBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The decimal number after "#LogicVer:", blanks around it allowed.
std::optional<int32_t> VersionNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  text = TrimEndBlanks(text);
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

struct Record {
  uint8_t type;
  uint16_t address;
  std::string_view data;  // the data field's digits
};

// ":" count(2) address(4) type(2) data(2 x count) checksum(2), all hexadecimal; blanks after the
// record are allowed. The check sum is not examined.
std::optional<Record> ParseRecord(std::string_view line) {
  line = TrimEndBlanks(line);
  if (line.size() < 11 || line.front() != ':') return std::nullopt;
  if (!std::all_of(line.begin() + 1, line.end(), IsHexDigit)) return std::nullopt;
  const uint32_t count = HexValue(line.substr(1, 2));
  if (line.size() != 11 + 2 * size_t{count}) return std::nullopt;
  return Record{static_cast<uint8_t>(HexValue(line.substr(7, 2))),
                static_cast<uint16_t>(HexValue(line.substr(3, 4))), line.substr(9, 2 * count)};
}

}  // namespace

I00Header ReadI00Header(LineReader& lines) {
  I00Header header;
  std::string line;
  for (int number = 1; number <= 3; ++number) {
    const LineReader::Result read = lines.Next(line);
    if (read == LineReader::Result::kEnd) {
      header.fault = I00Fault::kMissingHeader;
      return header;
    }
    if (read == LineReader::Result::kTooLong) {
      header.fault = I00Fault::kLineTooLong;
      return header;
    }
    if (number == 1 && line.substr(0, kFileMark.size()) != kFileMark) {
      header.fault = I00Fault::kNotAnImageFile;
      return header;
    }
    if (number == 3 && line.substr(0, kVersionMark.size()) == kVersionMark) {
      header.version = VersionNumber(std::string_view(line).substr(kVersionMark.size()));
      if (!header.version) header.fault = I00Fault::kUnreadableVersion;
    }
  }
  return header;
}

I00Data ReadI00Records(LineReader& lines, std::vector<uint8_t>& image) {
  I00Data data;
  std::string line;
  // The first record's type and, for an extended linear address record, its upper address.
  uint8_t firstType = 0;
  uint32_t firstUpper = 0;
  size_t records = 0;
  bool baseKnown = false;
  uint64_t extended = 0;  // the address the latest extended address record gives
  const auto fail = [&](I00Fault fault) {
    data.fault = fault;
    data.faultLine = lines.LinesRead();
    return data;
  };
  for (;;) {
    const LineReader::Result read = lines.Next(line);
    if (read == LineReader::Result::kEnd) return fail(I00Fault::kNoEndRecord);
    if (read == LineReader::Result::kTooLong) return fail(I00Fault::kLineTooLong);
    const auto record = ParseRecord(line);
    if (!record) return fail(I00Fault::kBadRecord);
    ++records;
    if (records == 1) firstType = record->type;
    if (record->type == kEndRecord) break;
    if (record->type == kLinearAddressRecord || record->type == kSegmentAddressRecord) {
      if (record->data.size() != 4) return fail(I00Fault::kBadRecord);
      const uint32_t value = HexValue(record->data);
      extended = record->type == kLinearAddressRecord ? uint64_t{value} << 16 : uint64_t{value} << 4;
      if (records == 1) firstUpper = value;
      continue;
    }
    if (record->type != kDataRecord) continue;
    if (!baseKnown) {
      // The first data record, or a data record right after a leading extended linear address
      // record, sets the base address; any other start has base 0.
      if (records == 1) {
        data.base = record->address;
      } else if (firstType == kLinearAddressRecord) {
        data.base = (uint64_t{firstUpper} << 16) | (records == 2 ? record->address : 0);
      }
      baseKnown = true;
    }
    const uint64_t at = data.base + data.stored;
    if (extended + record->address != at) return fail(I00Fault::kMisplacedRecord);
    const size_t count = record->data.size() / 2;
    if (at + count > kI00ImageBytes) return fail(I00Fault::kBeyondImage);
    for (size_t i = 0; i < count; ++i) {
      image[at + i] = static_cast<uint8_t>(HexValue(record->data.substr(2 * i, 2)));
    }
    data.stored += count;
  }
  if (data.stored == 0) return fail(I00Fault::kNoData);
  return data;
}

int32_t VersionFromFileName(std::string_view path) {
  const std::string_view name = platform::FileNameOf(path);
  const size_t point = name.rfind('.');
  if (point == std::string_view::npos) return -1;
  const std::string_view stem = name.substr(0, point);
  const std::string_view extension = name.substr(point + 1);
  if (EqualsIgnoringCase(extension, "isc")) return 3;
  if (!EqualsIgnoringCase(extension, "i00") || stem.size() != 13) return -1;
  if (stem[3] != '-' || stem[10] != '-') return -1;
  int32_t version = 0;
  for (size_t i = 7; i < 10; ++i) {
    if (stem[i] < '0' || stem[i] > '9') return -1;
    version = version * 10 + (stem[i] - '0');
  }
  return version;
}

}  // namespace tamrix::logic_update
