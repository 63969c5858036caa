// Logic-update files made for tests: ISC files (hexadecimal data lines, a data CRC over the digits,
// the CRC-16 of X.25 over the covered lines) and I00 files (a header and Intel HEX records), right
// by default and broken in any way a test asks for, and written to a scratch directory.
//
// The check sums are computed here on their own, from their definitions, not with the library's
// code, so that a test catches the library computing them wrongly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace testing_support {

inline constexpr size_t kIscLines = 512;
inline constexpr size_t kIscLineBytes = 512;
inline constexpr size_t kIscImage = kIscLines * kIscLineBytes;
inline constexpr size_t kI00Image = 0x80000;

// Bytes that differ from line to line and block to block, reproducibly.
inline std::vector<uint8_t> PatternImage(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

inline std::string Hex(uint32_t value, int digits, bool upper = true) {
  static const char* const kUpper = "0123456789ABCDEF";
  static const char* const kLower = "0123456789abcdef";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<size_t>(i)] = (upper ? kUpper : kLower)[value & 0xF];
    value >>= 4;
  }
  return text;
}

// The data CRC as defined: every digit of every data line from the last to the first, four bits
// each starting with bit 0, through a register that takes each bit in at bit 0 and XORs
// 0x04C11DB7 in whenever a 1 falls out of bit 31.
inline uint32_t ReferenceDataCrc(const std::vector<std::string>& digitLines) {
  uint32_t crc = 0;
  for (const std::string& digits : digitLines) {
    for (size_t i = digits.size(); i-- > 0;) {
      const char c = digits[i];
      const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      for (int b = 0; b < 4; ++b) {
        const bool carry = (crc & 0x80000000u) != 0;
        crc = (crc << 1) | static_cast<uint32_t>((value >> b) & 1);
        if (carry) crc ^= 0x04C11DB7u;
      }
    }
  }
  return crc;
}

// CRC-16/X.25, bit by bit: reflected 0x8408, from 0xFFFF, complemented; CR and LF left out.
inline uint16_t ReferenceX25(const std::string& text) {
  uint32_t crc = 0xFFFF;
  for (const char c : text) {
    if (c == '\r' || c == '\n') continue;
    for (int b = 0; b < 8; ++b) {
      const uint32_t in = (static_cast<uint8_t>(c) >> b) & 1u;
      const uint32_t mix = (crc ^ in) & 1u;
      crc >>= 1;
      if (mix != 0) crc ^= 0x8408;
    }
  }
  return static_cast<uint16_t>(~crc & 0xFFFF);
}

// The 1024 digits of a data line for 512 bytes: byte k is the pair at 1022 - 2k and 1023 - 2k.
inline std::string IscDigits(const uint8_t* bytes, size_t count, bool upper = true) {
  std::string digits;
  for (size_t k = count; k-- > 0;) digits += Hex(bytes[k], 2, upper);
  return digits;
}

// An ISC file around an image of whole 512-byte lines. Every part can be changed before Lines().
struct IscFile {
  explicit IscFile(std::vector<uint8_t> image) : bytes(std::move(image)) {
    for (size_t at = 0; at + kIscLineBytes <= bytes.size(); at += kIscLineBytes) {
      digitLines.push_back(IscDigits(bytes.data() + at, kIscLineBytes));
    }
  }

  std::vector<uint8_t> bytes;
  std::vector<std::string> digitLines;  // what each data line carries
  std::vector<std::string> leading{"// M7Q base unit logic", "HEADER 3.2A;", "STATE RESET IDLE;"};
  std::string firstData = "Initialize ISC_PROGRAM\tTDI (";
  std::string data = "  SDR 4096 TDI (";
  std::string dataEnd = ")";
  std::string crcLine = "ISC_DISABLE data_CRC (";
  std::vector<std::string> covered{"ISC_DISABLE;", "STATE IDLE;"};
  std::vector<std::string> trailing{"! end of image"};
  std::string lineEnd = "\r\n";
  std::optional<uint32_t> dataCrc;  // instead of the right one
  std::optional<uint16_t> fileCrc;
  std::optional<std::string> fileCrcText;  // the whole file CRC line instead of its value

  uint32_t RightDataCrc() const { return ReferenceDataCrc(digitLines); }

  std::vector<std::string> CoveredLines() const {
    std::vector<std::string> lines = leading;
    for (size_t i = 0; i < digitLines.size(); ++i) {
      lines.push_back((i == 0 ? firstData : data) + digitLines[i] + dataEnd);
    }
    lines.push_back(crcLine + Hex(dataCrc.value_or(RightDataCrc()), 8) + ")");
    for (const auto& line : covered) lines.push_back(line);
    return lines;
  }
  static uint16_t FileCrcOf(const std::vector<std::string>& covered) {
    std::string all;
    for (const auto& line : covered) all += line;
    return ReferenceX25(all);
  }
  uint16_t RightFileCrc() const { return FileCrcOf(CoveredLines()); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = CoveredLines();
    const uint16_t crc = fileCrc ? *fileCrc : FileCrcOf(lines);
    lines.push_back(fileCrcText.value_or(Hex(crc, 4)));
    for (const auto& line : trailing) lines.push_back(line);
    return lines;
  }
  std::string Text() const {
    std::string text;
    for (const auto& line : Lines()) text += line + lineEnd;
    return text;
  }
};

// An I00 file: three header lines, then the data as records of up to 16 bytes with an extended
// linear address record before the first and at every 64 KB boundary, and an end record.
struct I00File {
  struct Segment {
    uint32_t address;
    std::vector<uint8_t> bytes;
  };

  std::string line1 = "#IT: M7Q base unit logic";
  std::string line2 = "#Date: 2020-03-05";
  std::optional<std::string> line3 = std::string("#LogicVer:4");
  std::vector<Segment> segments;
  size_t recordBytes = 16;
  bool leadingAddressRecord = true;
  bool endRecord = true;
  std::vector<std::string> afterEnd;
  std::string lineEnd = "\r\n";

  static std::string Record(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    uint32_t sum = static_cast<uint32_t>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string text = ":" + Hex(static_cast<uint32_t>(data.size()), 2) + Hex(address, 4) +
                       Hex(type, 2);
    for (const uint8_t b : data) {
      text += Hex(b, 2);
      sum += b;
    }
    return text + Hex((0x100 - (sum & 0xFF)) & 0xFF, 2);
  }
  static std::string UpperAddressRecord(uint16_t upper) {
    return Record(0x04, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
  }

  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    std::optional<uint32_t> upper;
    for (const Segment& segment : segments) {
      for (size_t at = 0; at < segment.bytes.size(); at += recordBytes) {
        const uint32_t address = segment.address + static_cast<uint32_t>(at);
        if (!upper || *upper != address >> 16) {
          upper = address >> 16;
          if (leadingAddressRecord || !records.empty()) {
            records.push_back(UpperAddressRecord(static_cast<uint16_t>(*upper)));
          }
        }
        const size_t n = std::min(recordBytes, segment.bytes.size() - at);
        records.push_back(Record(0x00, static_cast<uint16_t>(address & 0xFFFF),
                                 std::vector<uint8_t>(segment.bytes.begin() + at,
                                                      segment.bytes.begin() + at + n)));
      }
    }
    if (endRecord) records.push_back(":00000001FF");
    return records;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines{line1, line2};
    if (line3) lines.push_back(*line3);
    for (const auto& record : Records()) lines.push_back(record);
    for (const auto& line : afterEnd) lines.push_back(line);
    return lines;
  }
  std::string Text() const {
    std::string text;
    for (const auto& line : Lines()) text += line + lineEnd;
    return text;
  }
};

// A scratch directory for the files of one test, removed with it.
class ScratchDirectory {
 public:
  ScratchDirectory() : path_(MakeScratchDirectory("logic-files")) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Writes `text` as file `name` and returns its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
  }
  // Makes file `name` `size` zero bytes long without writing them (a sparse file: it takes no
  // room on the disk), a line that does not end for as long as any reader cares; returns its path.
  std::string Zeros(const std::string& name, uintmax_t size) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary).close();
    std::filesystem::resize_file(file, size);
    return file.string();
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
