// The I00 file, the other form a logic image comes in: three header lines, then Intel HEX
// records.
//
// Line 1 begins with "#IT:"; line 2 is any text; line 3, when it begins with "#LogicVer:", gives
// the logic version the image is for as a decimal number, otherwise the version comes from the
// file's name. From line 4 one record per line: ":" count(2) address(4) type(2) data checksum, in
// hexadecimal. Data records (00) are stored one after another from the base address: the address
// of the first data record, or with a leading extended linear address record (04) its upper 16
// bits and the lower 16 bits of the data record right after it. An end record (01) ends the data;
// other types are skipped; record check sums are not examined.
//
// What the reader refuses besides that (a broken or misread image must never reach a drive): a
// line of more than 99 characters; a "#LogicVer:" line without a decimal number; a record that is
// not ":" and hexadecimal digits of the length its count asks for; a data record whose own address
// (with the extended address records before it) is not where its bytes would be stored, so that
// a file with gaps or records out of order is not packed into the wrong places; a file with no
// data, and one that ends without its end record (a truncated file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamrix/text/line_reader.h"

namespace tamrix::logic_update {

inline constexpr size_t kI00LineLimit = 99;
inline constexpr size_t kI00ImageBytes = 0x80000;
inline constexpr uint8_t kI00Erased = 0xFF;

enum class I00Fault {
  kNone,
  kLineTooLong,        // a line of more than 99 characters
  kMissingHeader,      // the file ends before line 3
  kNotAnImageFile,     // line 1 does not begin with "#IT:"
  kUnreadableVersion,  // "#LogicVer:" without a decimal number
  kBadRecord,          // a record line that is not a well-formed record
  kMisplacedRecord,    // a data record's address is not where its data would go
  kBeyondImage,        // a byte at offset 0x80000 or beyond
  kNoData,             // no data record
  kNoEndRecord,        // the file ends without an end record
};

struct I00Header {
  I00Fault fault = I00Fault::kNone;
  std::optional<int32_t> version;  // from line 3
};

// Lines 1-3.
I00Header ReadI00Header(LineReader& lines);

struct I00Data {
  I00Fault fault = I00Fault::kNone;
  uint64_t base = 0;     // where the first data byte goes
  size_t stored = 0;     // data bytes stored
  size_t faultLine = 0;  // 1-based line number of the fault
};

// The records from line 4 on into `image` (kI00ImageBytes, filled with kI00Erased beforehand).
I00Data ReadI00Records(LineReader& lines, std::vector<uint8_t>& image);

// The version a file name stands for: extension "isc" (any letter case) 3; extension "i00" (any
// case) with a name of 13 characters, "-" as its 4th and 11th, decimal digits as its 8th to 10th,
// the number those digits form; anything else -1. The directory is not part of the name.
int32_t VersionFromFileName(std::string_view path);

}  // namespace tamrix::logic_update
