// The logic update: the check sums, the ISC and I00 readers with every way a file can be wrong,
// and the exports programming and verifying a simulated drive on the serial link and on the
// network link, with the progress messages, the rate switches, the closing byte on every path
// that entered ISP mode, and the drive misbehaving in each way it can.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/logic_programming.h"
#include "support/logic_files.h"
#ifdef _WIN32
#include "support/message_window.h"
#endif
#include "support/scratch_directory.h"
#include "support/simulated_drive.h"
#include "support/waiting_inputs.h"
#include "tamrix/update/i00_file.h"
#include "tamrix/update/isc_file.h"
#include "tamrix/text/line_reader.h"
#include "tamrix/update/logic_crc.h"

namespace {

namespace lu = tamrix::logic_update;
namespace isp = platform::logic_programming;
using sim::LogicProgrammer;
using testing_support::Frame;
using testing_support::I00File;
using testing_support::IscFile;
using testing_support::kI00Image;
using testing_support::kIscImage;
using testing_support::PatternImage;
using testing_support::ReadFrame;
using testing_support::ScratchDirectory;
using testing_support::WriteFrame;

using Memory = LogicProgrammer::Memory;
using sim::LogicProgrammerOptions;

// ---- Check sums -------------------------------------------------------------------------------

TEST(LogicCrcTest, FileCrcIsTheX25CrcOverTheCharactersWithoutLineEnds) {
  const auto crcOf = [](std::initializer_list<std::string_view> pieces) {
    lu::FileCrc crc;
    for (const auto piece : pieces) crc.Feed(piece);
    return crc.Value();
  };
  EXPECT_EQ(crcOf({"123456789"}), 0x906E) << "the check value of CRC-16/X.25";
  EXPECT_EQ(crcOf({"1234", "56789"}), 0x906E) << "fed line by line";
  EXPECT_EQ(crcOf({"12\r\n34", "5678\r9\n"}), 0x906E) << "carriage returns and line feeds skipped";
  EXPECT_EQ(crcOf({}), 0x0000) << "nothing fed: the complemented initial value";
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::vector<uint8_t> bytes = PatternImage(1 + seed * 37, seed);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(crcOf({text}), testing_support::ReferenceX25(text)) << "seed " << seed;
  }
}

TEST(LogicCrcTest, DataCrcShiftsEachBitInAtBitZero) {
  struct Case {
    const char* what;
    std::vector<uint32_t> bits;
    uint32_t value;
  };
  std::vector<uint32_t> topBitSet(32, 0);
  topBitSet[0] = 1;  // after 32 bits the first one sits in bit 31
  auto fallsOutWithZero = topBitSet;
  fallsOutWithZero.push_back(0);
  auto fallsOutWithOne = topBitSet;
  fallsOutWithOne.push_back(1);
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one bit", {1}, 0x1},
      {"bits enter at bit 0 and move up", {1, 0, 1, 1}, 0xB},
      {"a one in bit 31", topBitSet, 0x80000000u},
      {"a one falls out: the polynomial", fallsOutWithZero, 0x04C11DB7u},
      {"the polynomial after the new bit", fallsOutWithOne, 0x04C11DB6u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lu::DataCrc crc;
    for (const uint32_t bit : c.bits) crc.FeedBit(bit);
    EXPECT_EQ(crc.Value(), c.value);
  }
  lu::DataCrc digit;
  digit.FeedDigit(0x1);  // bit 0 first: 1, 0, 0, 0
  EXPECT_EQ(digit.Value(), 0x8u);
  digit.FeedDigit(0x8);  // 0, 0, 0, 1
  EXPECT_EQ(digit.Value(), 0x81u);
}

TEST(LogicCrcTest, DigitValuesFollowTheLetterRule) {
  const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'f', 15},
                                        {'B', 11}};
  for (const auto& [c, value] : cases) EXPECT_EQ(lu::DigitValue(c), value) << c;
}

// ---- Readers ----------------------------------------------------------------------------------

// A file of `text` for a reader.
class TextFile {
 public:
  explicit TextFile(const std::string& text) : file_(testing_support::OpenTemporaryFile()) {
    if (!file_) throw std::runtime_error("no temporary file");
    std::fwrite(text.data(), 1, text.size(), file_.get());
    std::rewind(file_.get());
  }
  std::FILE* get() const { return file_.get(); }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

struct IscRead {
  lu::IscContents contents;
  int steps = 0;
};

IscRead ReadIsc(const std::string& text) {
  TextFile file(text);
  lu::LineReader lines(file.get(), lu::kIscLineLimit);
  IscRead read;
  read.contents = lu::ReadIscFile(lines, [&] { ++read.steps; });
  return read;
}

TEST(LineReaderTest, LinesEndAtLineFeedsAndLongLinesAreReportedWhole) {
  TextFile file("one\r\ntwo\nthr\ree\r\r\n\n" + std::string(7, 'x') + "\n" + std::string(6, 'y') +
                "\r\nlast");
  lu::LineReader lines(file.get(), 6);
  std::string line;
  const std::pair<lu::LineReader::Result, std::string> expected[] = {
      {lu::LineReader::Result::kLine, "one"},
      {lu::LineReader::Result::kLine, "two"},
      {lu::LineReader::Result::kLine, "thr\ree"},  // a carriage return inside stays
      {lu::LineReader::Result::kLine, ""},
      {lu::LineReader::Result::kTooLong, "xxxxxx"},
      {lu::LineReader::Result::kLine, "yyyyyy"},  // the limit itself, line end not counted
      {lu::LineReader::Result::kLine, "last"},   // no line feed at the end of the file
  };
  for (const auto& [result, text] : expected) {
    EXPECT_EQ(lines.Next(line), result) << text;
    EXPECT_EQ(line, text);
  }
  EXPECT_EQ(lines.Next(line), lu::LineReader::Result::kEnd);
  EXPECT_EQ(lines.LinesRead(), 7u);
}

// What this process has read so far through read() and its kin, in bytes; none when the system
// does not say.
std::optional<uint64_t> BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

constexpr uintmax_t kGiB = uintmax_t{1} << 30;

TEST(LineReaderTest, AnOverLongLineIsReportedAtItsFirstCharacterPastTheLimit) {
  const ScratchDirectory files;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(files.Zeros("zeros", kGiB).c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(file);
  lu::LineReader lines(file.get(), 99);
  std::string line;
  EXPECT_EQ(lines.Next(line), lu::LineReader::Result::kTooLong);
  EXPECT_EQ(line, std::string(99, '\0'));
  EXPECT_LE(std::ftell(file.get()), 65536) << "read no further than a buffer past the limit";
  EXPECT_EQ(lines.LinesRead(), 1u);
}

TEST(IscReaderTest, TakesEachDataLineBackwardsAndComputesBothCrcs) {
  const std::vector<uint8_t> image = PatternImage(kIscImage, 11);
  const IscFile file(image);
  const IscRead read = ReadIsc(file.Text());
  ASSERT_EQ(read.contents.fault, lu::IscFault::kNone);
  EXPECT_EQ(read.contents.image, image);
  EXPECT_EQ(read.contents.dataLines, 512u);
  EXPECT_EQ(read.contents.dataCrc, file.RightDataCrc());
  EXPECT_EQ(read.contents.storedDataCrc, file.RightDataCrc());
  EXPECT_EQ(read.contents.fileCrc, file.RightFileCrc());
  EXPECT_EQ(read.contents.storedFileCrc, file.RightFileCrc());
  EXPECT_EQ(read.steps, 20) << "one step after every 25th of the 512 data lines";
}

TEST(IscReaderTest, ThePairAtTheEndOfTheDigitsIsTheLinesFirstByte) {
  IscFile file(std::vector<uint8_t>(kIscImage, 0));
  file.digitLines[3] = std::string(1020, '0') + "7c" + "A5";
  const IscRead read = ReadIsc(file.Text());
  ASSERT_EQ(read.contents.fault, lu::IscFault::kNone);
  EXPECT_EQ(read.contents.image[3 * 512], 0xA5);
  EXPECT_EQ(read.contents.image[3 * 512 + 1], 0x7C) << "lower-case digits";
  EXPECT_EQ(read.contents.image[3 * 512 + 2], 0x00);
  EXPECT_EQ(read.contents.dataCrc, read.contents.storedDataCrc);
}

TEST(IscReaderTest, ReducedTextFollowsTheLastWhitespaceOrParenthesis) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"SDR 4096 TDI (0A1B)", "0A1B)"}, {"a (b c", "c"},       {"a b(c", "c"},
      {"x\ty", "y"},                    {"none", "none"},      {"ends with (", ""},
      {"a(b)c d", "d"},                 {"tail blank ", ""},  {"(x(y", "y"},
  };
  for (const auto& [line, reduced] : cases) EXPECT_EQ(lu::ReducedText(line), reduced) << line;
}

TEST(IscReaderTest, DataLinesMayComeInEveryFormTheReductionAllows) {
  const std::vector<uint8_t> image = PatternImage(kIscImage, 12);
  struct Case {
    const char* what;
    std::function<void(IscFile&)> change;
  };
  const Case cases[] = {
      {"digits after a blank", [](IscFile& f) { f.data = "SDR 4096 TDI "; }},
      {"digits after a tab", [](IscFile& f) { f.data = "\t"; }},
      {"a parenthesis after the last blank", [](IscFile& f) { f.data = "TDI x(y ("; }},
      {"no prefix at all", [](IscFile& f) { f.data = ""; }},
      {"text after the 1024 digits", [](IscFile& f) { f.dataEnd = ");!ignored"; }},
      {"lower-case digits",
       [&](IscFile& f) {
         for (size_t i = 0; i < f.digitLines.size(); ++i) {
           f.digitLines[i] = testing_support::IscDigits(&image[i * 512], 512, false);
         }
       }},
      {"line feeds only", [](IscFile& f) { f.lineEnd = "\n"; }},
      {"no leading lines", [](IscFile& f) { f.leading.clear(); }},
      {"data_CRC mentioned before the data",
       [](IscFile& f) { f.leading.push_back("! data_CRC follows the data"); }},
      {"a file CRC of more than 16 bits",
       [](IscFile& f) { f.fileCrcText = "ABC" + testing_support::Hex(f.RightFileCrc(), 4); }},
      {"blanks around the file CRC",
       [](IscFile& f) { f.fileCrcText = "  " + testing_support::Hex(f.RightFileCrc(), 4) + "\t"; }},
      {"no trailing lines", [](IscFile& f) { f.trailing.clear(); }},
      {"a longest line of 2047 characters",
       [](IscFile& f) { f.leading.push_back(std::string(2047, '!')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IscFile file(image);
    c.change(file);
    const IscRead read = ReadIsc(file.Text());
    ASSERT_EQ(read.contents.fault, lu::IscFault::kNone);
    EXPECT_EQ(read.contents.image, image);
    EXPECT_EQ(read.contents.dataCrc, read.contents.storedDataCrc);
    EXPECT_EQ(read.contents.fileCrc, read.contents.storedFileCrc);
  }
}

// The ways an ISC file can fail to be one whole, readable image.
struct BrokenIsc {
  const char* what;
  std::function<std::string(IscFile&)> text;
  lu::IscFault fault;
};

std::string Joined(const std::vector<std::string>& lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + "\r\n";
  return text;
}

std::vector<BrokenIsc> BrokenIscFiles() {
  const auto text = [](IscFile& f) { return f.Text(); };
  // Lines of a right file: 3 leading, 512 data, data_CRC, 2 covered, file CRC, trailing.
  constexpr size_t kDataCrcLine = 3 + 512;
  return {
      {"511 data lines", [=](IscFile& f) { f.digitLines.pop_back(); return text(f); },
       lu::IscFault::kTooFewDataLines},
      {"513 data lines",
       [=](IscFile& f) { f.digitLines.push_back(f.digitLines.back()); return text(f); },
       lu::IscFault::kTooManyDataLines},
      {"a data line of 1023 digits",
       [=](IscFile& f) { f.digitLines[100].pop_back(); return text(f); },
       lu::IscFault::kShortDataLine},
      {"a data line with a digit that is none",
       [=](IscFile& f) { f.digitLines[7][500] = 'g'; return text(f); },
       lu::IscFault::kShortDataLine},
      {"a blank after the digits", [=](IscFile& f) { f.dataEnd = ") "; return text(f); },
       lu::IscFault::kShortDataLine},
      {"a line of 2048 characters",
       [=](IscFile& f) { f.leading.push_back(std::string(2048, '!')); return text(f); },
       lu::IscFault::kLineTooLong},
      {"an over-long line after the file CRC",
       [=](IscFile& f) { f.trailing.push_back(std::string(3000, '!')); return text(f); },
       lu::IscFault::kLineTooLong},
      {"no Initialize line", [=](IscFile& f) { f.firstData = "ISC_PROGRAM ("; return text(f); },
       lu::IscFault::kNoDataSection},
      {"an empty file", [](IscFile&) { return std::string(); }, lu::IscFault::kNoDataSection},
      {"cut off in the data", [](IscFile& f) { return Joined(f.Lines(), 300); },
       lu::IscFault::kNoDataCrcLine},
      {"data CRC without its parenthesis",
       [=](IscFile& f) {
         std::vector<std::string> lines = f.Lines();
         lines[kDataCrcLine].pop_back();
         return Joined(lines, lines.size());
       },
       lu::IscFault::kUnreadableDataCrc},
      {"data CRC of nine digits",
       [=](IscFile& f) { f.crcLine += "1"; return text(f); }, lu::IscFault::kUnreadableDataCrc},
      {"data CRC that is not hexadecimal",
       [=](IscFile& f) { f.crcLine = "data_CRC (x"; return text(f); },
       lu::IscFault::kUnreadableDataCrc},
      {"ends right after the data CRC",
       [](IscFile& f) { return Joined(f.Lines(), kDataCrcLine + 1); },
       lu::IscFault::kNoFileCrcLine},
      {"ends before the file CRC", [](IscFile& f) { return Joined(f.Lines(), kDataCrcLine + 3); },
       lu::IscFault::kNoFileCrcLine},
      {"file CRC that is not hexadecimal",
       [=](IscFile& f) { f.fileCrcText = "12G4"; return text(f); },
       lu::IscFault::kUnreadableFileCrc},
      {"empty file CRC line", [=](IscFile& f) { f.fileCrcText = ""; return text(f); },
       lu::IscFault::kUnreadableFileCrc},
      {"a second data section",
       [=](IscFile& f) { f.trailing.push_back("Initialize (00)"); return text(f); },
       lu::IscFault::kSecondDataSection},
  };
}

TEST(IscReaderTest, RefusesEveryFileThatIsNotOneWholeImage) {
  const std::vector<uint8_t> image = PatternImage(kIscImage, 13);
  for (const BrokenIsc& broken : BrokenIscFiles()) {
    SCOPED_TRACE(broken.what);
    IscFile file(image);
    EXPECT_EQ(ReadIsc(broken.text(file)).contents.fault, broken.fault);
  }
}

struct I00Read {
  lu::I00Header header;
  lu::I00Data data;
  std::vector<uint8_t> image;
};

I00Read ReadI00(const std::string& text) {
  TextFile file(text);
  lu::LineReader lines(file.get(), lu::kI00LineLimit);
  I00Read read;
  read.image.assign(kI00Image, 0xFF);
  read.header = lu::ReadI00Header(lines);
  if (read.header.fault == lu::I00Fault::kNone) read.data = lu::ReadI00Records(lines, read.image);
  return read;
}

lu::I00Fault FaultOf(const I00Read& read) {
  return read.header.fault != lu::I00Fault::kNone ? read.header.fault : read.data.fault;
}

TEST(I00ReaderTest, VersionComesFromLineThreeOrTheFileName) {
  const std::pair<std::string, int32_t> names[] = {
      {"123-456004-AB.i00", 4},
      {"/logic/v2.5/123-456004-AB.I00", 4},
      {"abc-defg012-xy.i00", -1},     // 14 characters
      {"abc-def012-x.i00", -1},       // 12 characters
      {"abc-def012-xy.i00", 12},
      {"abc_def012-xy.i00", -1},      // no "-" as the 4th character
      {"abc-def012_xy.i00", -1},      // nor as the 11th
      {"abc-def0A2-xy.i00", -1},      // not three digits
      {"123-456004-AB.i01", -1},
      {"123-456004-AB", -1},          // no extension
      {"logic.isc", 3},
      {"LOGIC.ISC", 3},
      {"logic.i00.txt", -1},
      {"/dir.i00/123-456004-AB", -1}, // the point is the directory's
#ifdef _WIN32
      // Windows ends a directory at either slash, and a drive at its colon.
      {"C:\\logic\\v2.5\\123-456004-AB.I00", 4},
      {"D:123-456004-AB.i00", 4},
      {"\\\\server\\dir.i00\\123-456004-AB", -1},
#else
      {"logic\\123-456004-AB.i00", -1},  // a backslash is part of a Linux name
#endif
  };
  for (const auto& [name, version] : names) {
    EXPECT_EQ(lu::VersionFromFileName(name), version) << name;
  }
  const std::pair<std::string, std::optional<int32_t>> lines[] = {
      {"#LogicVer:4", 4}, {"#LogicVer: 12 ", 12}, {"#LogicVer:0", 0}, {"#logicver:4", {}},
      {"LogicVer:4", {}}, {"# comment", {}},
  };
  for (const auto& [line3, version] : lines) {
    I00File file;
    file.line3 = line3;
    const I00Read read = ReadI00(file.Text());
    EXPECT_EQ(read.header.fault, lu::I00Fault::kNone) << line3;
    EXPECT_EQ(read.header.version, version) << line3;
  }
}

TEST(I00ReaderTest, PlacesDataFromTheBaseAddressOverErasedBytes) {
  struct Case {
    const char* what;
    std::vector<I00File::Segment> segments;
    bool leadingAddressRecord;
    size_t base;
  };
  const std::vector<uint8_t> bytes = PatternImage(3000, 21);
  const Case cases[] = {
      {"upper address 0x0001, data at 0x0000", {{0x10000, bytes}}, true, 0x10000},
      {"data first, at 0x0100", {{0x0100, bytes}}, false, 0x0100},
      {"across a 64 KB boundary", {{0x1FF00, bytes}}, true, 0x1FF00},
      {"up to the last byte", {{0x80000 - 3000, bytes}}, true, 0x80000 - 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    I00File file;
    file.segments = c.segments;
    file.leadingAddressRecord = c.leadingAddressRecord;
    const I00Read read = ReadI00(file.Text());
    ASSERT_EQ(FaultOf(read), lu::I00Fault::kNone);
    EXPECT_EQ(read.data.base, c.base);
    EXPECT_EQ(read.data.stored, bytes.size());
    std::vector<uint8_t> expected(kI00Image, 0xFF);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<ptrdiff_t>(c.base));
    EXPECT_EQ(read.image, expected);
  }
}

TEST(I00ReaderTest, TakesWhatTheRecordsAllowAndIgnoresWhatFollowsTheEnd) {
  const std::vector<uint8_t> bytes = PatternImage(64, 22);
  struct Case {
    const char* what;
    std::function<void(I00File&)> change;
  };
  const Case cases[] = {
      {"wrong record check sums",
       [](I00File& f) {
         f.afterEnd.clear();
         f.endRecord = false;
         auto records = f.Records();
         f.segments.clear();
         f.line3 = std::string("#LogicVer:4");
         for (auto& r : records) {
           r[r.size() - 1] = r[r.size() - 1] == '0' ? '1' : '0';
           f.afterEnd.push_back(r);  // placed after the header by Lines()
         }
         f.afterEnd.push_back(":00000001FF");
       }},
      {"other record types between the data",
       [&](I00File& f) {
         f.segments.clear();
         f.afterEnd = {I00File::UpperAddressRecord(0),
                       I00File::Record(0x00, 0, {bytes.begin(), bytes.begin() + 32}),
                       I00File::Record(0x05, 0, {0, 0, 0, 0}),
                       I00File::Record(0x03, 0, {0, 0, 0, 0}),
                       I00File::Record(0x00, 32, {bytes.begin() + 32, bytes.end()}),
                       ":00000001FF"};
         f.endRecord = false;
       }},
      {"anything after the end record",
       [&](I00File& f) { f.afterEnd = {"garbage", std::string(500, 'x'), ":zz"}; }},
      {"lower-case digits and blanks after a record",
       [&](I00File& f) {
         f.segments.clear();
         f.endRecord = false;
         std::string a = I00File::Record(0x00, 0, {bytes.begin(), bytes.begin() + 32});
         std::string b = I00File::Record(0x00, 32, {bytes.begin() + 32, bytes.end()});
         for (auto* r : {&a, &b}) {
           for (auto& ch : *r) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
         }
         f.afterEnd = {a + "  ", b + "\t", ":00000001FF"};
       }},
      {"a line of 99 characters in the header", [](I00File& f) { f.line2 = std::string(99, 'x'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    I00File file;
    file.segments = {{0, bytes}};
    c.change(file);
    const I00Read read = ReadI00(file.Text());
    ASSERT_EQ(FaultOf(read), lu::I00Fault::kNone);
    EXPECT_EQ(read.data.stored, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.image.begin()));
    EXPECT_EQ(read.image[bytes.size()], 0xFF);
  }
}

struct BrokenI00 {
  const char* what;
  std::function<void(I00File&)> change;
  lu::I00Fault fault;
};

std::vector<BrokenI00> BrokenI00Files() {
  const std::vector<uint8_t> bytes = PatternImage(16, 23);
  const auto only = [](std::vector<std::string> records) {
    return [records](I00File& f) {
      f.segments.clear();
      f.endRecord = false;
      f.afterEnd = records;
    };
  };
  return {
      {"line 1 not #IT:", [](I00File& f) { f.line1 = "#XT: logic"; }, lu::I00Fault::kNotAnImageFile},
      {"line 1 indented", [](I00File& f) { f.line1 = " #IT:"; }, lu::I00Fault::kNotAnImageFile},
      {"the header alone", only({}), lu::I00Fault::kNoEndRecord},
      {"a header of two lines",
       [](I00File& f) {
         f.line3.reset();
         f.segments.clear();
         f.endRecord = false;
       },
       lu::I00Fault::kMissingHeader},
      {"#LogicVer: without a number", [](I00File& f) { f.line3 = "#LogicVer:"; },
       lu::I00Fault::kUnreadableVersion},
      {"#LogicVer: with letters", [](I00File& f) { f.line3 = "#LogicVer:4a"; },
       lu::I00Fault::kUnreadableVersion},
      {"a header line of 100 characters", [](I00File& f) { f.line2 = std::string(100, 'x'); },
       lu::I00Fault::kLineTooLong},
      {"a record line of 100 characters",
       only({":" + std::string(99, '0')}), lu::I00Fault::kLineTooLong},
      {"first record without the colon", only({"00000001FF"}), lu::I00Fault::kBadRecord},
      {"record after a leading 04 without the colon",
       only({I00File::UpperAddressRecord(1), "10000000" + std::string(34, '0')}),
       lu::I00Fault::kBadRecord},
      {"an empty line between records",
       only({I00File::Record(0, 0, bytes), "", ":00000001FF"}), lu::I00Fault::kBadRecord},
      {"a count that does not fit the line",
       only({":0500000001020304" + std::string(2, '0'), ":00000001FF"}), lu::I00Fault::kBadRecord},
      {"a digit that is none", only({":02000000GG0000", ":00000001FF"}), lu::I00Fault::kBadRecord},
      {"an extended address of three bytes",
       only({I00File::Record(0x04, 0, {0, 1, 2}), ":00000001FF"}), lu::I00Fault::kBadRecord},
      {"a gap between data records",
       [bytes](I00File& f) { f.segments = {{0, bytes}, {0x200, bytes}}; },
       lu::I00Fault::kMisplacedRecord},
      {"records out of order",
       only({I00File::Record(0, 0x10, bytes), I00File::Record(0, 0x00, bytes), ":00000001FF"}),
       lu::I00Fault::kMisplacedRecord},
      {"an upper address for a later record that does not follow on",
       only({I00File::Record(0, 0, bytes), I00File::UpperAddressRecord(2),
             I00File::Record(0, 100, bytes), ":00000001FF"}),
       lu::I00Fault::kMisplacedRecord},
      {"upper address 0x0008", [bytes](I00File& f) { f.segments = {{0x80000, bytes}}; },
       lu::I00Fault::kBeyondImage},
      {"a record across 512 KB", [bytes](I00File& f) { f.segments = {{0x80000 - 8, bytes}}; },
       lu::I00Fault::kBeyondImage},
      {"one byte at 0x80000",
       [](I00File& f) { f.segments = {{0x80000 - 16, std::vector<uint8_t>(17, 0x5A)}}; },
       lu::I00Fault::kBeyondImage},
      {"no data record", only({I00File::UpperAddressRecord(0), ":00000001FF"}),
       lu::I00Fault::kNoData},
      {"no end record", [](I00File& f) { f.endRecord = false; }, lu::I00Fault::kNoEndRecord},
  };
}

TEST(I00ReaderTest, RefusesEveryFileThatIsNotOneWellPlacedImage) {
  for (const BrokenI00& broken : BrokenI00Files()) {
    SCOPED_TRACE(broken.what);
    I00File file;
    file.segments = {{0, PatternImage(5000, 24)}};
    broken.change(file);
    EXPECT_EQ(FaultOf(ReadI00(file.Text())), broken.fault);
  }
}

// ---- The exports on a simulated drive ---------------------------------------------------------

struct Post {
  uint32_t window;
  uint32_t message;
  int32_t step;
  int32_t total;
  uint32_t baud;  // of the serial line when it was posted
};

class LogicUpdateTest : public testing_support::SimulatedDriveTest {
 protected:
  void SetUp() override {
    SimulatedDriveTest::SetUp();
    SetProgressSink_Tamrix(&LogicUpdateTest::Record, this);
    OpenLink();
  }
  void TearDown() override {
    SetProgressSink_Tamrix(nullptr, nullptr);
    SimulatedDriveTest::TearDown();
  }

  static void Record(uint32_t window, uint32_t message, int32_t step, int32_t total,
                     void* context) {
    auto* self = static_cast<LogicUpdateTest*>(context);
    self->posts.push_back({window, message, step, total, self->Baud()});
  }

  uint32_t Baud() const { return line.AppliedLine() ? line.AppliedLine()->baud : 0; }

  // Lets whatever the drive still sends arrive, and drops it, so that one case's stray status
  // bytes cannot answer the next case's commands.
  void DrainLine() {
    clock.AdvanceUs(uint64_t{1000} * 1000 * 1000);
    (void)FlushPort();
  }
  LogicProgrammer& programmer() { return standard.programmer(); }
  LogicProgrammerOptions& answers() { return programmer().options(); }

  std::string IscPath(const std::vector<uint8_t>& image, const std::string& name = "logic.isc") {
    return files.Write(name, IscFile(image).Text());
  }
  std::string I00Path(const std::vector<uint8_t>& image, const std::string& name = "logic.i00") {
    I00File file;
    file.segments = {{0, image}};
    return files.Write(name, file.Text());
  }

  // The steps posted, in order.
  std::vector<int32_t> Steps() const {
    std::vector<int32_t> steps;
    for (const Post& p : posts) steps.push_back(p.step);
    return steps;
  }
  static std::vector<int32_t> Count(int32_t from, int32_t to) {
    std::vector<int32_t> steps;
    for (int32_t s = from; s <= to; ++s) steps.push_back(s);
    return steps;
  }

  // The register writes among the frames since the log was cleared.
  std::vector<Frame> Writes() {
    std::vector<Frame> writes;
    for (const Frame& f : Frames()) {
      if ((f.first & 1) != 0) writes.push_back(f);
    }
    return writes;
  }
  // What the client wrote besides frames: the bytes of the programming channel.
  std::vector<uint8_t> RawBytes() {
    const std::vector<uint8_t>& written = line.Written();
    const size_t frameBytes = 2 * drive().FrameLog().size();
    return std::vector<uint8_t>(written.begin() + static_cast<ptrdiff_t>(frameBytes),
                                written.end());
  }

  // The frames an online read of "LogicVer" takes.
  size_t LogicVerReads() {
    drive().ClearFrameLog();
    double version = 0;
    EXPECT_EQ(GetVariableOnline_Tamrix("LogicVer", &version), 1);
    const size_t reads = Frames().size();
    drive().ClearFrameLog();
    return reads;
  }

  static Frame Unlock1() { return WriteFrame(77, isp::kFirstUnlockByte); }
  static Frame Unlock2() { return WriteFrame(77, isp::kSecondUnlockByte); }

  std::vector<Post> posts;
  ScratchDirectory files;
};

std::vector<uint8_t> WithClosingByte(std::vector<uint8_t> bytes) {
  bytes.push_back(0);
  return bytes;
}

TEST_F(LogicUpdateTest, IscFileProgramsThenVerifiesTheDrivesLogic) {
  const std::vector<uint8_t> image = PatternImage(kIscImage, 31);
  const std::string path = IscPath(image);
  const int64_t window = 0x123456789ABCDEF0;
  ASSERT_EQ(HandleISCFile_Tamrix(path.c_str(), 0, window), 1);

  EXPECT_EQ(programmer().Contents(Memory::kProm), image);
  EXPECT_EQ(programmer().LastOperation(), LogicProgrammer::Operation::kProgram);
  EXPECT_FALSE(programmer().InIspMode()) << "left by the closing byte";
  EXPECT_EQ(Writes(), (std::vector<Frame>{Unlock1(), Unlock2(), WriteFrame(77, 3)}));
  EXPECT_EQ(Frames().size(), 3u) << "an ISC file is not checked against the drive's version";
  EXPECT_EQ(RawBytes(), WithClosingByte(image));

  ASSERT_EQ(posts.size(), 542u);
  EXPECT_EQ(Steps(), Count(0, 541));
  for (const Post& p : posts) {
    ASSERT_EQ(p.window, 0x9ABCDEF0u);
    ASSERT_EQ(p.message, 0x040Eu);
    ASSERT_EQ(p.total, 542);
    // 115200 baud from after the ISP command (step 24) until the closing byte (after step 540).
    ASSERT_EQ(p.baud, p.step >= 25 && p.step <= 540 ? 115200u : 19200u) << "step " << p.step;
  }
  EXPECT_EQ(Baud(), 19200u);

  // Verify, with any operation other than 0.
  drive().ClearFrameLog();
  const size_t before = line.Written().size();
  posts.clear();
  ASSERT_EQ(HandleISCFile_Tamrix(path.c_str(), 7, window), 1);
  EXPECT_EQ(Writes(), (std::vector<Frame>{Unlock1(), Unlock2(), WriteFrame(77, 5)}));
  EXPECT_EQ(programmer().LastOperation(), LogicProgrammer::Operation::kVerify);
  EXPECT_EQ(programmer().LastVerifyMatched(), true);
  EXPECT_EQ(programmer().Contents(Memory::kProm), image) << "a verify changes nothing";
  EXPECT_EQ(line.Written().size() - before, 6 + image.size() + 1);
  EXPECT_EQ(Steps(), Count(0, 541));

  // A file of other logic does not verify: its first block is refused.
  posts.clear();
  const std::string other = IscPath(PatternImage(kIscImage, 32), "other.isc");
  EXPECT_EQ(HandleISCFile_Tamrix(other.c_str(), 1, window), 4);
  EXPECT_EQ(programmer().LastVerifyMatched(), false);
  EXPECT_EQ(Steps(), Count(0, 26)) << "no block was accepted";
  EXPECT_EQ(line.Written().back(), 0) << "the closing byte";
  EXPECT_EQ(Baud(), 19200u);
  EXPECT_FALSE(programmer().InIspMode());
  uint32_t model = 0, reserved = 0;
  EXPECT_EQ(GetVarFromFPGA(4, &model, &reserved), 1) << "frames again at 19200 baud";
  EXPECT_EQ(model, 0xFAu);
}

TEST_F(LogicUpdateTest, I00FileProgramsThenVerifiesTheSpiFlashOfLogicFour) {
  const std::vector<uint8_t> data = PatternImage(300000, 41);
  I00File file;
  file.segments = {{0x10000, data}};
  const std::string path = files.Write("logic.i00", file.Text());
  ASSERT_EQ(HandleI00File_Tamrix(path.c_str(), 0, 77), 1);

  std::vector<uint8_t> expected(kI00Image, 0xFF);
  std::copy(data.begin(), data.end(), expected.begin() + 0x10000);
  EXPECT_EQ(programmer().Contents(Memory::kSpiFlash), expected);
  EXPECT_EQ(programmer().LastMemory(), Memory::kSpiFlash);
  EXPECT_EQ(Writes(), (std::vector<Frame>{WriteFrame(111, 0x80), Unlock1(), Unlock2(),
                                          WriteFrame(77, 3), WriteFrame(111, 0)}));
  for (const Frame& f : Frames()) {
    if ((f.first & 1) == 0) {
      EXPECT_EQ(f, ReadFrame(30)) << "only LogicVer is read";
    }
  }
  // Frames, then the image and the closing byte, then the frame switching SPI_EN off.
  const std::vector<uint8_t>& written = line.Written();
  ASSERT_EQ(written.size(), 2 * Frames().size() + kI00Image + 1);
  const auto rawStart = written.begin() + 2 * static_cast<ptrdiff_t>(Frames().size() - 1);
  EXPECT_EQ(std::vector<uint8_t>(rawStart, written.end() - 2), WithClosingByte(expected));
  EXPECT_EQ(std::vector<uint8_t>(written.end() - 2, written.end()),
            (std::vector<uint8_t>{111 * 2 + 1, 0}));
  EXPECT_EQ(drive().Register(111), 0) << "SPI_EN off again";

  ASSERT_EQ(posts.size(), 2058u);
  EXPECT_EQ(Steps(), Count(0, 2057));
  for (const Post& p : posts) {
    ASSERT_EQ(p.window, 77u);
    ASSERT_EQ(p.total, 2058);
    ASSERT_EQ(p.baud, p.step >= 5 && p.step <= 2056 ? 115200u : 19200u) << "step " << p.step;
  }

  posts.clear();
  drive().ClearFrameLog();
  ASSERT_EQ(HandleI00File_Tamrix(path.c_str(), -1, 77), 1);
  EXPECT_EQ(programmer().LastVerifyMatched(), true);
  EXPECT_EQ(Writes()[3], WriteFrame(77, 5));
  EXPECT_EQ(Steps(), Count(0, 2057));
}

TEST_F(LogicUpdateTest, I00VersionFromTheNameOrLineThreeMustBeTheDrives) {
  // Once the version is accepted the drive is entered; it then never gets ready, which ends the
  // update quickly with 16 instead of 33.
  answers().readyAnswer = std::vector<uint8_t>(10, 7);
  struct Case {
    const char* name;
    std::optional<std::string> line3;
    uint8_t driveVersion;
    int32_t status;
  };
  const Case cases[] = {
      {"123-456004-AB.i00", "# no version here", 4, 16},
      {"123-456004-AB.I00", "#Checked", 4, 16},
      {"12-456004-AB.i00", "# no version", 4, 33},  // 12 characters: -1
      {"123-456003-AB.i00", "#", 4, 33},
      {"123-456003-AB.i00", "#", 3, 16},
      {"logic.isc", "#", 3, 16},
      {"logic.i00", "#LogicVer:4", 4, 16},
      {"logic.i00", "#LogicVer: 4", 4, 16},
      {"123-456004-AB.i00", "#LogicVer:3", 4, 33},  // line 3 counts, not the name
      {"logic.i00", "#LogicVer:3", 3, 16},
      {"logic.i00", "#LogicVer:14", 4, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.line3.value_or("(none)"));
    standard.logic().SetVersion(c.driveVersion);
    drive().ClearFrameLog();
    const size_t before = line.Written().size();
    I00File file;
    file.line3 = c.line3;
    file.segments = {{0, PatternImage(1000, 42)}};
    const std::string path = files.Write(c.name, file.Text());
    EXPECT_EQ(HandleI00File_Tamrix(path.c_str(), 0, 0), c.status);
    if (c.status == 33) {
      EXPECT_TRUE(Writes().empty()) << "nothing is written for a file of other logic";
      EXPECT_EQ(line.Written().size() - before, 2 * Frames().size());
    } else {
      EXPECT_EQ(Writes().at(1), Unlock1());
    }
  }
}

TEST_F(LogicUpdateTest, TheNamedI00FileIsProgrammedIntoALogicFourDrive) {
  const std::vector<uint8_t> data = PatternImage(kI00Image, 43);
  I00File file;
  file.line3 = "#Built by the factory";
  file.segments = {{0, data}};
  const std::string path = files.Write("123-456004-AB.i00", file.Text());
  ASSERT_EQ(HandleI00File_Tamrix(path.c_str(), 0, 0), 1);
  EXPECT_EQ(programmer().Contents(Memory::kSpiFlash), data);
}

TEST_F(LogicUpdateTest, BrokenFilesSendNothingToTheDrive) {
  struct Case {
    std::string what;
    std::string path;
    bool isc;
    int32_t status;
    std::vector<int32_t> steps;
  };
  std::vector<Case> cases;
  const std::vector<uint8_t> image = PatternImage(kIscImage, 51);
  int n = 0;
  for (const BrokenIsc& broken : BrokenIscFiles()) {
    IscFile file(image);
    cases.push_back({std::string("ISC: ") + broken.what,
                     files.Write("broken" + std::to_string(++n) + ".isc", broken.text(file)), true,
                     32, {}});
  }
  {
    IscFile file(image);
    file.dataCrc = file.RightDataCrc() ^ 0x100;
    cases.push_back({"ISC: data CRC differs", files.Write("d.isc", file.Text()), true, 42,
                     Count(0, 21)});
    file.fileCrc = static_cast<uint16_t>(file.RightFileCrc() + 1);
    cases.push_back({"ISC: both CRCs differ: the data CRC first", files.Write("b.isc", file.Text()),
                     true, 42, Count(0, 21)});
  }
  {
    IscFile file(image);
    file.fileCrc = static_cast<uint16_t>(file.RightFileCrc() ^ 0x8000);
    cases.push_back({"ISC: file CRC differs", files.Write("f.isc", file.Text()), true, 41,
                     Count(0, 21)});
  }
  {
    // One digit changed after the file was made: both CRCs tell.
    std::string text = IscFile(image).Text();
    const size_t at = text.find("SDR 4096 TDI (") + 20;
    text[at] = text[at] == '0' ? '1' : '0';
    cases.push_back({"ISC: a digit changed", files.Write("c.isc", text), true, 42, Count(0, 21)});
    // A letter of a leading line changed: only the file CRC tells.
    std::string lead = IscFile(image).Text();
    lead[5] = 'X';
    cases.push_back({"ISC: a leading line changed", files.Write("l.isc", lead), true, 41,
                     Count(0, 21)});
  }
  for (const BrokenI00& broken : BrokenI00Files()) {
    I00File file;
    file.segments = {{0, PatternImage(5000, 24)}};
    broken.change(file);
    cases.push_back({std::string("I00: ") + broken.what,
                     files.Write("broken" + std::to_string(++n) + ".i00", file.Text()), false,
                     broken.fault == lu::I00Fault::kBeyondImage ? 43 : 32, {0}});
  }
  cases.push_back({"ISC: no such file", (files.Path() / "none.isc").string(), true, 31, {}});
  cases.push_back({"ISC: a directory", files.Path().string(), true, 31, {}});
  cases.push_back({"I00: no such file", (files.Path() / "none.i00").string(), false, 31, {}});
  cases.push_back({"I00: a directory", files.Path().string(), false, 31, {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    posts.clear();
    drive().ClearFrameLog();
    const size_t before = line.Written().size();
    const int32_t result = c.isc ? HandleISCFile_Tamrix(c.path.c_str(), 0, 0)
                                 : HandleI00File_Tamrix(c.path.c_str(), 0, 0);
    EXPECT_EQ(result, c.status);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(line.Written().size() - before, 2 * Frames().size()) << "no byte outside a frame";
    if (!c.steps.empty()) {
      EXPECT_EQ(Steps(), c.steps);
    }
    if (c.status == 31) {
      EXPECT_TRUE(posts.empty());
    }
  }
  EXPECT_EQ(HandleISCFile_Tamrix(nullptr, 0, 0), 31);
  EXPECT_EQ(HandleI00File_Tamrix(nullptr, 0, 0), 31);
  EXPECT_EQ(programmer().Commands().size(), 0u);
}

// A file of zeros is one line without an end: each reader stops at its line limit instead of
// reading the gigabyte through.
TEST_F(LogicUpdateTest, ALineWithoutAnEndIsRefusedAtTheLineLimit) {
  if (!BytesReadByThisProcess()) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
  for (const bool isc : {true, false}) {
    SCOPED_TRACE(isc ? "ISC" : "I00");
    const std::string path = files.Zeros(isc ? "zeros.isc" : "zeros.i00", kGiB);
    drive().ClearFrameLog();
    const uint64_t before = *BytesReadByThisProcess();
    const int32_t result =
        isc ? HandleISCFile_Tamrix(path.c_str(), 0, 0) : HandleI00File_Tamrix(path.c_str(), 0, 0);
    EXPECT_EQ(result, 32);
    EXPECT_LT(*BytesReadByThisProcess() - before, uint64_t{1} << 20);
    EXPECT_TRUE(Writes().empty());
  }
}

// A FIFO without a writer (a pipe without data on Windows) would keep the update waiting, a device
// is no logic file: both are refused at once as files that cannot be opened, and nothing goes to
// the drive.
TEST_F(LogicUpdateTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
  const testing_support::Fifo fifo((files.Path() / "fifo.isc").string());
  std::vector<std::string> paths = testing_support::kDevices;
  paths.push_back(fifo.Path());
  for (const std::string& path : paths) {
    for (const bool isc : {true, false}) {
      SCOPED_TRACE(std::string(isc ? "ISC from " : "I00 from ") + path);
      drive().ClearFrameLog();
      const std::optional<int32_t> result = testing_support::WithinTime<int32_t>(
          [&] {
            return isc ? HandleISCFile_Tamrix(path.c_str(), 0, 0)
                       : HandleI00File_Tamrix(path.c_str(), 0, 0);
          },
          std::chrono::seconds(5), [&] { fifo.Release(); });
      ASSERT_TRUE(result.has_value()) << "still waiting after 5 s";
      EXPECT_EQ(*result, 31);
      EXPECT_TRUE(Writes().empty());
    }
  }
}

TEST_F(LogicUpdateTest, BrokenIscFilesPostTheStepsOfWhatWasRead) {
  IscFile file(PatternImage(kIscImage, 52));
  file.digitLines[60].pop_back();  // line 61 is short: 50 lines were read, two steps posted
  const std::string path = files.Write("short.isc", file.Text());
  EXPECT_EQ(HandleISCFile_Tamrix(path.c_str(), 0, 0), 32);
  EXPECT_EQ(Steps(), Count(0, 3)) << "opened, two reading steps, closed";
}

TEST_F(LogicUpdateTest, WithoutASinkNothingIsPosted) {
  SetProgressSink_Tamrix(nullptr, this);
  IscFile file(PatternImage(kIscImage, 53));
  file.fileCrc = static_cast<uint16_t>(file.RightFileCrc() + 1);
  const std::string path = files.Write("f.isc", file.Text());
  EXPECT_EQ(HandleISCFile_Tamrix(path.c_str(), 0, 0), 41);
  EXPECT_TRUE(posts.empty());
}

#ifdef _WIN32
// The front end's window receives every step as the sink does, posted to the low 32 bits of the
// hWnd the caller gave.
TEST_F(LogicUpdateTest, OnWindowsEachStepIsPostedToTheCallersWindow) {
  testing_support::MessageWindow window;
  const int64_t hWnd = (int64_t{0x5EED} << 32) | window.Handle64();
  const std::vector<uint8_t> image = PatternImage(kIscImage, 55);
  ASSERT_EQ(HandleISCFile_Tamrix(IscPath(image).c_str(), 0, hWnd), 1);
  window.Pump();
  std::vector<testing_support::WindowMessage> expected;
  for (int32_t step = 0; step < 542; ++step) expected.push_back({0x040E, WPARAM(step), 542});
  EXPECT_EQ(window.received, expected);
  EXPECT_EQ(Steps(), Count(0, 541)) << "and the sink has them too";
}
#endif

TEST_F(LogicUpdateTest, ASinkThatThrowsDoesNotStopTheUpdateHalfWay) {
  int calls = 0;
  SetProgressSink_Tamrix(
      [](uint32_t, uint32_t, int32_t step, int32_t, void* context) {
        ++*static_cast<int*>(context);
        if (step == 100) throw std::runtime_error("the client's window is gone");
      },
      &calls);
  const std::vector<uint8_t> image = PatternImage(kIscImage, 54);
  EXPECT_EQ(HandleISCFile_Tamrix(IscPath(image).c_str(), 0, 0), 1);
  EXPECT_EQ(calls, 542);
  EXPECT_EQ(programmer().Contents(Memory::kProm), image);
  EXPECT_FALSE(programmer().InIspMode());
}

TEST_F(LogicUpdateTest, BusyStatusesAreNotCountedInEitherWait) {
  answers().readyAnswer = std::vector<uint8_t>(11, 4);
  answers().readyAnswer.push_back(1);
  answers().finishAnswer = std::vector<uint8_t>(11, 4);
  answers().finishAnswer.push_back(2);
  const std::vector<uint8_t> image = PatternImage(kIscImage, 61);
  EXPECT_EQ(HandleISCFile_Tamrix(IscPath(image).c_str(), 0, 0), 1);
  EXPECT_EQ(programmer().Contents(Memory::kProm), image);
  EXPECT_EQ(Steps(), Count(0, 541));
}

// How the drive misbehaves, and how each update ends.
struct DriveCase {
  const char* what;
  std::function<void(LogicProgrammerOptions&)> answers;
  bool isc;
  int32_t status;
  int32_t lastStep;          // the last step posted
  uint32_t atLeastMs;        // how long it takes, at least
  bool drivesLeftIspMode;    // whether the closing byte reached a drive waiting for it
};

TEST_F(LogicUpdateTest, EveryDriveFailureEndsWithItsStatusAndTheClosingByte) {
  const std::vector<uint8_t> iscImage = PatternImage(kIscImage, 62);
  const std::string isc = IscPath(iscImage);
  const std::string i00 = I00Path(PatternImage(kI00Image, 63));
  const DriveCase cases[] = {
      {"ten unexpected statuses instead of ready",
       [](auto& o) { o.readyAnswer = std::vector<uint8_t>(10, 7); }, true, 16, 25, 0, true},
      {"a silent drive", [](auto& o) { o.silent = true; }, true, 16, 24, 16000, true},
      {"busy for ever", [](auto& o) { o.readyAnswer = std::vector<uint8_t>(20000, 4); }, true,
       16, 25, 160000, true},
      {"block 5 not accepted", [](auto& o) { o.rejectedBlocks = {5}; }, true, 4, 26 + 5, 0, true},
      {"I00 block 2000 not accepted", [](auto& o) { o.rejectedBlocks = {2000}; }, false, 4,
       6 + 2000, 0, true},
      {"the last block not accepted: no finished status then",
       [](auto& o) { o.rejectedBlocks = {511}; }, true, 16, 539, 16000, true},
      {"no finished status (ISC)", [](auto& o) { o.finishAnswer.clear(); }, true, 16, 539,
       16000, true},
      {"no finished status (I00)", [](auto& o) { o.finishAnswer.clear(); }, false, 42, 2055,
       16000, true},
      {"ten statuses but no finished", [](auto& o) { o.finishAnswer = std::vector<uint8_t>(10, 3); },
       true, 4, 539, 0, true},
      {"busy for ever after the last block",
       [](auto& o) { o.finishAnswer = std::vector<uint8_t>(20000, 4); }, false, 4, 2055, 160000,
       true},
      // The drive takes each block but acknowledges it too late: the update does not go on
      // without the acknowledgement. (The drive then takes the closing byte for image data.)
      {"an acknowledgement that does not come in time", [](auto& o) { o.blockMs = 7000; }, true,
       4, 26, 6000, false},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrainLine();
    standard.drive().PowerUp();
    programmer().options() = LogicProgrammerOptions{};
    c.answers(programmer().options());
    posts.clear();
    const uint32_t start = NowMs();
    const int32_t result = c.isc ? HandleISCFile_Tamrix(isc.c_str(), 0, 0)
                                 : HandleI00File_Tamrix(i00.c_str(), 0, 0);
    EXPECT_EQ(result, c.status);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().step, c.lastStep);
    EXPECT_EQ(Steps(), Count(0, c.lastStep));
    EXPECT_GE(NowMs() - start, c.atLeastMs);
    EXPECT_EQ(line.Written().back(), 0) << "the closing byte";
    EXPECT_EQ(Baud(), 19200u) << "back at the frame rate";
    EXPECT_EQ(programmer().InIspMode(), !c.drivesLeftIspMode);
    if (!c.isc) {
      EXPECT_EQ(drive().Register(111), 0x80) << "SPI_EN stays on after an abort";
    }
  }
  // The busy-for-ever drive is given up on after 160 s, not after all its busy statuses.
  DrainLine();
  programmer().options() = LogicProgrammerOptions{};
  standard.drive().PowerUp();
  answers().readyAnswer = std::vector<uint8_t>(20000, 4);  // 400 s of busy statuses
  const uint32_t start = NowMs();
  EXPECT_EQ(HandleISCFile_Tamrix(isc.c_str(), 0, 0), 16);
  EXPECT_LT(NowMs() - start, 170000u);
}

TEST_F(LogicUpdateTest, WritesEnteringIspModeAreChecked) {
  const std::string isc = IscPath(PatternImage(kIscImage, 71));
  const std::string i00 = I00Path(PatternImage(kI00Image, 72));
  struct Case {
    const char* what;
    bool isc;
    Frame silenced;              // the frame the drive does not hear
    sim::FaultKind kind;
    int32_t status;
    std::vector<uint8_t> raw;    // bytes sent outside frames
    bool closingAtIspRate;
  };
  const Case cases[] = {
      {"first unlock byte", true, Unlock1(), sim::FaultKind::kSilence, 0, {}, false},
      {"second unlock byte", true, Unlock2(), sim::FaultKind::kSilence, 0, {}, false},
      {"command byte unheard", true, WriteFrame(77, 3), sim::FaultKind::kSilence, 0, {0}, true},
      {"SPI_EN on", false, WriteFrame(111, 0x80), sim::FaultKind::kSilence, 0, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standard.drive().PowerUp();
    drive().ClearFaults();
    drive().ClearFrameLog();
    posts.clear();
    const size_t reads = LogicVerReads();
    const size_t before = line.Written().size();
    const size_t ignoredBefore = drive().IgnoredBytes();
    // The frames of the run in order, counted from the next exchange; the one carrying the
    // frame in question is silenced.
    const uint32_t firstExchange = drive().ExchangeCount() + 1;
    std::vector<Frame> order;
    if (c.isc) {
      order = {Unlock1(), Unlock2(), WriteFrame(77, 3)};
    } else {
      order = std::vector<Frame>(reads, ReadFrame(30));
      order.push_back(WriteFrame(111, 0x80));
    }
    uint32_t offset = 0;
    while (offset < order.size() && order[offset] != c.silenced) ++offset;
    ASSERT_LT(offset, order.size());
    drive().Inject({c.kind, firstExchange + offset, 1});
    const int32_t result = c.isc ? HandleISCFile_Tamrix(isc.c_str(), 0, 0)
                                 : HandleI00File_Tamrix(i00.c_str(), 0, 0);
    EXPECT_EQ(result, c.status);
    ASSERT_EQ(Frames().size(), offset + 1) << "nothing after the failed write";
    const std::vector<uint8_t> written(line.Written().begin() + static_cast<ptrdiff_t>(before),
                                       line.Written().end());
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2 * static_cast<ptrdiff_t>(offset + 1),
                                   written.end()),
              c.raw);
    EXPECT_EQ(Baud(), 19200u);
    EXPECT_FALSE(programmer().InIspMode());
    if (c.closingAtIspRate) {
      EXPECT_EQ(drive().IgnoredBytes() - ignoredBefore, 1u)
          << "at 115200 baud: noise to a drive at 19200";
    }
  }
}

TEST_F(LogicUpdateTest, ACommandWhoseAcknowledgementWasLostIsClosedAllTheSame) {
  // The drive takes the program command, but its acknowledgement comes after the 300 ms the
  // link waits: the drive is in ISP mode at 115200 baud although the write failed.
  const std::string isc = IscPath(PatternImage(kIscImage, 73));
  // It erases its memory before it reports ready: still busy when the closing byte comes.
  answers().statusIntervalMs = 400;
  drive().Inject({sim::FaultKind::kLateReply, drive().ExchangeCount() + 3, 1, 400});
  EXPECT_EQ(HandleISCFile_Tamrix(isc.c_str(), 0, 0), 0);
  EXPECT_EQ(programmer().Commands(), std::vector<uint8_t>{3});
  EXPECT_FALSE(programmer().InIspMode()) << "the closing byte reached it at the ISP rate";
  EXPECT_EQ(programmer().Closings(), 1u);
  EXPECT_EQ(drive().ListeningBaud(), 19200u);
  EXPECT_EQ(Steps(), Count(0, 23));
}

TEST_F(LogicUpdateTest, ARateTheLineRefusesEndsTheUpdate) {
  const std::string isc = IscPath(PatternImage(kIscImage, 74));
  line.RefuseLineSettings(true);
  EXPECT_EQ(HandleISCFile_Tamrix(isc.c_str(), 0, 0), 2);
  EXPECT_EQ(Writes(), (std::vector<Frame>{Unlock1(), Unlock2(), WriteFrame(77, 3)}));
  EXPECT_EQ(RawBytes(), std::vector<uint8_t>{}) << "the port is closed: nothing can follow";
  EXPECT_EQ(Steps(), Count(0, 24));
}

TEST_F(LogicUpdateTest, EraseFlashErasesTheMemoryOfTheDrivesLogic) {
  struct Case {
    const char* what;
    uint8_t logic;
    std::function<void(LogicProgrammerOptions&)> answers;
    int32_t status;
    std::vector<Frame> writes;
    uint32_t atLeastMs;
    bool erased;
  };
  const std::vector<Frame> spiWrites = {WriteFrame(111, 0x80), Unlock1(), Unlock2(),
                                        WriteFrame(77, 9), WriteFrame(111, 0)};
  const Case cases[] = {
      {"logic 4: the SPI flash", 4, [](auto&) {}, 1, spiWrites, 1500, true},
      {"logic 3: the PROM, status of the closing byte", 3, [](auto&) {}, 1,
       {Unlock1(), Unlock2(), WriteFrame(77, 9)}, 1500, true},
      {"an answer other than finished", 4, [](auto& o) { o.eraseAnswer = {4}; }, 25,
       {WriteFrame(111, 0x80), Unlock1(), Unlock2(), WriteFrame(77, 9)}, 0, true},
      {"no answer within 20 s", 4, [](auto& o) { o.silent = true; }, 16,
       {WriteFrame(111, 0x80), Unlock1(), Unlock2(), WriteFrame(77, 9)}, 20000, true},
      {"the answer after 21 s", 3, [](auto& o) { o.eraseMs = 21000; }, 16,
       {Unlock1(), Unlock2(), WriteFrame(77, 9)}, 20000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrainLine();
    standard.logic().SetVersion(c.logic);
    standard.drive().PowerUp();
    programmer().options() = LogicProgrammerOptions{};
    c.answers(programmer().options());
    const Memory memory = c.logic == 4 ? Memory::kSpiFlash : Memory::kProm;
    programmer().Load(memory, PatternImage(1000, 81));
    drive().ClearFrameLog();
    const size_t before = line.Written().size();
    const uint32_t start = NowMs();
    EXPECT_EQ(EraseFlash_Tamrix(), c.status);
    EXPECT_GE(NowMs() - start, c.atLeastMs);
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_EQ(line.Written().size() - before, 2 * Frames().size() + 1) << "one closing byte";
    EXPECT_EQ(Baud(), 19200u);
    EXPECT_EQ(programmer().LastOperation(), LogicProgrammer::Operation::kErase);
    EXPECT_EQ(programmer().LastMemory(), memory);
    EXPECT_EQ(programmer().Contents(memory)[10], 0xFF);
    if (c.status == 1) {
      EXPECT_FALSE(programmer().InIspMode());
    }
  }
  EXPECT_TRUE(posts.empty()) << "erasing posts no progress";
}

TEST_F(LogicUpdateTest, ConfigFlashLeavesTheSerialLinkAtTheIspRate) {
  for (const uint8_t logic : {uint8_t{4}, uint8_t{3}}) {
    SCOPED_TRACE(static_cast<int>(logic));
    standard.logic().SetVersion(logic);
    standard.drive().PowerUp();
    drive().SetListeningBaud(19200);
    ASSERT_EQ(ChangeBaudRate(19200), 1);
    drive().ClearFrameLog();
    const uint32_t configurations = programmer().Configurations();
    const size_t before = line.Written().size();
    const uint32_t start = NowMs();
    EXPECT_EQ(ConfigFlash_Tamrix(), 1);
    EXPECT_GE(NowMs() - start, 500u);
    EXPECT_EQ(programmer().Configurations(), configurations + 1);
    std::vector<Frame> writes = {Unlock1(), Unlock2(), WriteFrame(77, 0x11)};
    if (logic == 4) {
      writes.insert(writes.begin(), WriteFrame(111, 0x80));
      writes.push_back(WriteFrame(111, 0));
      EXPECT_EQ(drive().FrameLog().back().reply, 0) << "SPI_EN off was answered at 115200";
    }
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(line.Written().size() - before, 2 * Frames().size()) << "no closing byte";
    EXPECT_EQ(Baud(), 115200u);
    uint32_t model = 0, reserved = 0;
    EXPECT_EQ(GetVarFromFPGA(4, &model, &reserved), 1) << "the reloaded drive answers there";
  }
  // A rate the line refuses.
  standard.drive().PowerUp();
  drive().SetListeningBaud(19200);
  ASSERT_EQ(ChangeBaudRate(19200), 1);
  line.RefuseLineSettings(true);
  EXPECT_EQ(ConfigFlash_Tamrix(), 2);
}

TEST_F(LogicUpdateTest, AnUnreadableLogicVersionStopsBeforeAnythingIsWritten) {
  drive().Inject({sim::FaultKind::kSilence});
  const std::string i00 = I00Path(PatternImage(1000, 91));
  EXPECT_EQ(HandleI00File_Tamrix(i00.c_str(), 0, 0), 0);
  EXPECT_EQ(Steps(), std::vector<int32_t>{0});
  EXPECT_EQ(EraseFlash_Tamrix(), 0);
  EXPECT_EQ(ConfigFlash_Tamrix(), 0);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(line.Written().size(), 2 * Frames().size());
}

// ---- The network link -------------------------------------------------------------------------

// A drive as a network node hands it over: register commands as whole frames, the programming
// channel's bytes into its byte path, and what it sends back queued for status reads.
class DriveOnTheNetwork final : public commtamrix::NetworkTransport {
 public:
  explicit DriveOnTheNetwork(sim::Drive& drive) : drive_(drive) {
    drive.SetClientLine(drive.ListeningBaud(), true);
  }
  bool ReadFPGAByte(uint32_t address, uint8_t& value) override {
    return Exchange(static_cast<uint8_t>(address * 2), 0x55, value);
  }
  bool WriteFPGAByte(uint32_t address, uint8_t value) override {
    uint8_t reply = 0;
    return Exchange(static_cast<uint8_t>(address * 2 + 1), value, reply);
  }
  bool ReadISPStatus(uint8_t& value) override {
    ++statusReads;
    if (queued_.empty()) return false;
    value = queued_.front();
    queued_.erase(queued_.begin());
    return true;
  }
  bool WriteISPByte(uint8_t value) override {
    ++bytes;
    for (const sim::Output& out : drive_.Receive(std::span<const uint8_t>(&value, 1))) {
      queued_.push_back(out.byte);
    }
    return true;
  }
  size_t statusReads = 0;
  size_t bytes = 0;

 private:
  bool Exchange(uint8_t command, uint8_t data, uint8_t& reply) {
    const auto out = drive_.ReceiveFrame(command, data);
    for (const sim::Output& sent : drive_.TakeSent()) queued_.push_back(sent.byte);
    if (out.empty()) return false;
    reply = out.front().byte;
    return true;
  }
  sim::Drive& drive_;
  std::vector<uint8_t> queued_;
};

class NetworkLogicUpdateTest : public LogicUpdateTest {
 protected:
  void SetUp() override {
    LogicUpdateTest::SetUp();
    link().UseNetworkTransport(&node, commtamrix::RinglinkGeneration::kV4);
  }
  DriveOnTheNetwork node{drive()};
};

TEST_F(NetworkLogicUpdateTest, ProgramsWithoutRateSwitchesOrBlockAcknowledgements) {
  const std::vector<uint8_t> image = PatternImage(kIscImage, 101);
  const std::string path = IscPath(image);
  ASSERT_EQ(HandleISCFile_Tamrix(path.c_str(), 0, 5), 1);
  EXPECT_EQ(programmer().Contents(Memory::kProm), image);
  EXPECT_FALSE(programmer().InIspMode());
  EXPECT_EQ(node.bytes, image.size() + 1) << "the image and the closing byte";
  EXPECT_EQ(node.statusReads, 3u + 3u) << "the ready answer and the finish answer, nothing else";
  EXPECT_EQ(Steps(), Count(0, 541));
  EXPECT_TRUE(line.Written().empty()) << "nothing on the serial line";
  EXPECT_EQ(Baud(), 19200u);
  EXPECT_EQ(drive().ListeningBaud(), 19200u);

  ASSERT_EQ(HandleISCFile_Tamrix(path.c_str(), 1, 5), 1);
  EXPECT_EQ(programmer().LastVerifyMatched(), true);
}

TEST_F(NetworkLogicUpdateTest, DriveFailuresShowInTheFinalWait) {
  const std::string isc = IscPath(PatternImage(kIscImage, 102));
  const std::string i00 = I00Path(PatternImage(kI00Image, 103));
  const DriveCase cases[] = {
      // Not acknowledged block by block: the drive tells at the end, with 3 in place of 2, after
      // which nothing more is queued.
      {"block 5 not accepted", [](auto& o) { o.rejectedBlocks = {5}; }, true, 16, 539, 0, true},
      {"I00 block 5 not accepted", [](auto& o) { o.rejectedBlocks = {5}; }, false, 42, 2055, 0,
       true},
      {"ten statuses but no finished", [](auto& o) { o.finishAnswer = std::vector<uint8_t>(10, 3); },
       true, 4, 539, 0, true},
      {"a silent drive", [](auto& o) { o.silent = true; }, true, 16, 24, 0, true},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.what);
    standard.drive().PowerUp();
    programmer().options() = LogicProgrammerOptions{};
    c.answers(programmer().options());
    posts.clear();
    const size_t sent = node.bytes;
    const int32_t result = c.isc ? HandleISCFile_Tamrix(isc.c_str(), 0, 0)
                                 : HandleI00File_Tamrix(i00.c_str(), 0, 0);
    EXPECT_EQ(result, c.status);
    EXPECT_EQ(Steps(), Count(0, c.lastStep));
    EXPECT_GT(node.bytes, sent) << "the closing byte at least";
    EXPECT_FALSE(programmer().InIspMode());
  }
}

TEST_F(NetworkLogicUpdateTest, EraseAndConfigureChangeNoRate) {
  EXPECT_EQ(EraseFlash_Tamrix(), 1);
  EXPECT_EQ(ConfigFlash_Tamrix(), 1);
  EXPECT_EQ(programmer().Configurations(), 1u);
  EXPECT_EQ(drive().ListeningBaud(), 19200u);
  EXPECT_TRUE(line.Written().empty());
}

}  // namespace
