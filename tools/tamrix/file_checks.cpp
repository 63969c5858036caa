#include "file_checks.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <tamrix.h>

#include "output.h"
#include "platform/files.h"
#include "suggestions.h"
#include "variables.h"

namespace tamrix_cli {
namespace {

namespace fs = std::filesystem;

// A parameter file from standard input or for standard output is a few kilobytes; a stream that
// goes on past this is not one.
constexpr size_t kLargestStreamedFile = 1 << 20;
// How much of a refused file is read again to find its fault: a file the library takes fits
// in it many times over, and a huge one is not read to its end.
constexpr size_t kRereadBudget = 1 << 20;

// The reader's rules for a parameter file's lines: the four header lines and at most 150
// variable lines, each at most 255 characters, with blank and comment lines passed over.
constexpr size_t kLongestLine = 255;
constexpr int kHeaderLines = 4;
constexpr int kMostVariableLines = 150;
constexpr size_t kNameToken = 16;
constexpr size_t kValueToken = 48;
// The variable field of a status holds two digits: 99 stands for the 99th line or a later one.
constexpr int kLastNamedLine = 99;
constexpr int32_t kReadingFile = 5;
constexpr int32_t kEndStepFailed = 99;

std::string SystemReason(int error) { return std::strerror(error); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

struct FileLine {
  int number = 0;  // from 1, counting every line of the file
  std::string text;
};

// The next line of `in` without its line end, of at most one character more than the longest
// line (the rest of a longer line is passed over); false at the end of the file. No more than
// `budget` characters are read in all, so that a huge file is not read to its end again.
bool NextLine(std::istream& in, std::string& text, size_t& budget) {
  text.clear();
  bool any = false;
  for (int c = in.get(); c != EOF && budget > 0; c = in.get(), --budget) {
    any = true;
    if (c == '\n') return true;
    if (text.size() <= kLongestLine) text.push_back(static_cast<char>(c));
  }
  return any;
}

// The lines of the file that hold something, as the library's reader sees them.
std::vector<FileLine> MeaningfulLines(const std::string& file) {
  std::vector<FileLine> lines;
  std::ifstream in(file, std::ios::binary);
  std::string text;
  size_t budget = kRereadBudget;
  for (int number = 1; NextLine(in, text, budget); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t first = text.find_first_not_of(" \t\r\v\f");
    if (first == std::string::npos || text[first] == '#') {
      if (text.size() <= kLongestLine) continue;
    }
    lines.push_back({number, text});
    // Enough for every line the library reads, with room for the one after the last it takes.
    if (lines.size() > static_cast<size_t>(kHeaderLines + kMostVariableLines)) break;
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::istringstream words(line);
  for (std::string word; words >> word;) tokens.push_back(word);
  return tokens;
}

struct VariableLine {
  std::string name, value;
};

// "name = value" as the reader takes it: the name ends at white space or after 16 characters,
// "=" follows, the value ends at white space or after 48 characters.
std::optional<VariableLine> ParseVariableLine(const std::string& line) {
  size_t pos = 0;
  const auto token = [&](size_t longest) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    const size_t start = pos;
    while (pos < line.size() && pos - start < longest && !IsBlank(line[pos])) ++pos;
    return line.substr(start, pos - start);
  };
  VariableLine parsed;
  parsed.name = token(kNameToken);
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (parsed.name.empty() || pos == line.size() || line[pos] != '=') return std::nullopt;
  ++pos;
  parsed.value = token(kValueToken);
  if (parsed.value.empty()) return std::nullopt;
  return parsed;
}

std::string At(const FileLine& line) { return "line " + std::to_string(line.number); }

// The first line that breaks the format's rules, and which rule.
std::string FormatProblem(const std::vector<FileLine>& lines, bool manufacturer) {
  const char* header = manufacturer ? "Drive--M7Q_Base_Unit--Mfg" : "Drive--M7Q_Base_Unit";
  const char* keywords[kHeaderLines] = {header, "FileVersion", "DriveModel", "ActiveCMDUnits"};
  for (size_t i = 0; i < lines.size(); ++i) {
    const FileLine& line = lines[i];
    if (line.text.size() > kLongestLine) {
      return At(line) + " is longer than " + std::to_string(kLongestLine) + " characters";
    }
    if (i < static_cast<size_t>(kHeaderLines)) {
      const std::vector<std::string> tokens = Tokens(line.text);
      const size_t wanted = i == 0 ? 1 : 2;
      if (tokens.size() < wanted || tokens[0] != keywords[i]) {
        std::string problem = At(line) + " should begin with \"" + keywords[i] + "\"";
        if (i == 0 && !tokens.empty() && tokens[0] == (manufacturer ? "Drive--M7Q_Base_Unit"
                                                                    : "Drive--M7Q_Base_Unit--Mfg")) {
          problem += manufacturer ? " (this is a user file)" : " (this is a manufacturer file: --mfg)";
        }
        return problem;
      }
      continue;
    }
    if (!ParseVariableLine(line.text)) {
      return At(line) + " is not NAME = VALUE (with blanks around \"=\")";
    }
  }
  if (lines.size() < static_cast<size_t>(kHeaderLines)) {
    return "the file ends after " + std::to_string(lines.size()) + " of its four header lines";
  }
  return "";
}

// What is wrong with "name = value", as far as the library's properties of the variable tell.
std::string ValueProblem(const VariableLine& parsed) {
  char canonical[TAMRIX_NAME_SIZE] = {};
  if (!GetStdVarName_Tamrix(parsed.name.c_str(), canonical)) {
    return "there is no variable \"" + parsed.name + "\"" +
           DidYouMean(parsed.name, CatalogueNames());
  }
  const std::string name = canonical;
  const Properties properties = PropertiesOf(name);
  if (!ChoicesOf(name, properties).empty()) {
    return "\"" + parsed.value + "\" is not one of the choices of " + name +
           " (tamrix describe " + name + " lists them)";
  }
  char* end = nullptr;
  const double value = std::strtod(parsed.value.c_str(), &end);
  if (end == parsed.value.c_str()) return "\"" + parsed.value + "\" is not a number";
  if (properties.known && properties.min <= properties.max &&
      (value < properties.min || value > properties.max)) {
    return "out of range (" + FormatNumber(properties.min) + " to " +
           FormatNumber(properties.max) + (properties.unit.empty() ? "" : " " + properties.unit) +
           ")";
  }
  if (name == "PWMPlus" || name == "PWMMinus") {
    return name + " is set from CmdGain and CmdOffset, not by a line of its own";
  }
  return "";
}

std::string VariableProblem(const std::vector<FileLine>& lines, int ordinal) {
  const size_t index = static_cast<size_t>(kHeaderLines + ordinal - 1);
  if (index >= lines.size()) return "";
  const FileLine& line = lines[index];
  const std::optional<VariableLine> parsed = ParseVariableLine(line.text);
  if (!parsed) return At(line);
  const std::string where =
      At(line) + (ordinal == kLastNamedLine ? " or a later one" : "") + ", " + parsed->name +
      " = " + parsed->value;
  if (ordinal == kLastNamedLine) return where;
  const std::string problem = ValueProblem(*parsed);
  return problem.empty() ? where : where + ": " + problem;
}

}  // namespace

std::string WriteProblem(const std::string& path) {
  if (path.empty()) return "no file name given";
  std::error_code ignored;
  if (fs::is_directory(path, ignored)) return "cannot write " + path + ": it is a directory";
  errno = 0;
  platform::FileReplacement replacement;
  if (replacement.Open(path)) return "";  // abandoned: nothing is left of it
  const int error = errno;
  if (error != 0 && error != ENOENT) return "cannot write " + path + ": " + SystemReason(error);
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ignored)) {
    return "cannot write " + path + ": no directory " + parent.string();
  }
  if (error == ENOENT) return "cannot write " + path + ": " + SystemReason(error);
  return "cannot write " + path +
         ": it is not a regular file that the tool may replace (a device, a FIFO, or a link it "
         "does not follow)";
}

void CheckWritable(const std::string& path) {
  const std::string problem = WriteProblem(path);
  if (!problem.empty()) {
    throw CommandError{ExitCode::kRefused, TAMRIX_ERR_CANNOT_OPEN_FILE, "", problem +
                                                                            "; nothing was done"};
  }
}

std::string ReadProblem(const std::string& path) {
  if (path.empty()) return "no file name given";
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return "cannot open " + path + ": " + error.message();
  if (fs::is_directory(status)) return "cannot open " + path + ": it is a directory";
  if (!fs::is_regular_file(status)) {
    return "cannot open " + path + ": only a regular file is read (not a device or a FIFO)";
  }
  if (platform::OpenInputFile(path)) return "";
  const int reason = errno;
  return "cannot open " + path + ": " + (reason != 0 ? SystemReason(reason) : "cannot be read");
}

std::string ParameterFileProblem(int32_t status, const std::string& file, bool manufacturer) {
  if (TAMRIX_STATUS_CONTEXT(status) != kReadingFile) return "";
  const int32_t error = TAMRIX_STATUS_ERROR(status);
  const int ordinal = TAMRIX_STATUS_VARIABLE(status);
  if (error == TAMRIX_ERR_CANNOT_OPEN_FILE) return ReadProblem(file);
  const std::vector<FileLine> lines = MeaningfulLines(file);
  const int variableLines = static_cast<int>(lines.size()) - kHeaderLines;
  if (ordinal == kEndStepFailed && variableLines < kLastNamedLine) {
    // The step after the last line: the command scaling of several lines together.
    return "CmdGain, CmdOffset and CmdSrc together give no command scaling this drive model "
           "can hold";
  }
  if (ordinal > 0) return VariableProblem(lines, ordinal);
  switch (error) {
    case TAMRIX_ERR_WRONG_FILE_FORMAT:
      return FormatProblem(lines, manufacturer);
    case TAMRIX_ERR_WRONG_MODEL:
      if (lines.size() >= 3) {
        const std::vector<std::string> tokens = Tokens(lines[2].text);
        if (tokens.size() >= 2) {
          return At(lines[2]) + ": \"" + tokens[1] + "\" is not a drive model this library knows";
        }
      }
      return "the file ends before its DriveModel line";
    case TAMRIX_ERR_WRONG_OPMODE:
      if (lines.size() >= 4) {
        return At(lines[3]) + ": the command units are Torque/Current or Velocity";
      }
      return "";
    case TAMRIX_ERR_TOO_MANY_LINES:
      if (lines.size() > static_cast<size_t>(kHeaderLines + kMostVariableLines)) {
        return At(lines[kHeaderLines + kMostVariableLines]) + " is variable line " +
               std::to_string(kMostVariableLines + 1) + "; a file holds at most " +
               std::to_string(kMostVariableLines);
      }
      return "";
    default:
      return "";
  }
}

std::string LogicFileProblem(int32_t status, const std::string& file, bool isc) {
  switch (status) {
    case TAMRIX_ERR_CANNOT_OPEN_FILE:
      return ReadProblem(file);
    case TAMRIX_ERR_WRONG_FILE_FORMAT:
      return isc ? file + " is not an ISC logic file as the drive takes it (data lines between "
                          "\"Initialize\" and \"data_CRC\", then the file CRC)"
                 : file + " is not an I00 logic file (\"#IT:\" header lines, then Intel HEX "
                          "records)";
    case TAMRIX_ERR_WRONG_FILE_VERSION:
      return isc ? "" : file + " is for another logic version than the drive's (its \"#LogicVer:\" "
                               "line, or its name)";
    case TAMRIX_ERR_FILE_CRC:
      return isc ? file + ": its file CRC does not match its lines (the file is damaged)" : "";
    case TAMRIX_ERR_DATA_CRC:
      return isc ? file + ": its data CRC does not match its data lines (the file is damaged)" : "";
    case TAMRIX_ERR_BEYOND_IMAGE:
      return isc ? "" : file + " holds data beyond the 512 KB of the drive's flash";
    default:
      return "";
  }
}

void CheckParameterFileRead(int32_t status, const std::string& file, bool manufacturer,
                            const std::string& shown) {
  if (status == TAMRIX_OK) return;
  std::string problem = ParameterFileProblem(status, file, manufacturer);
  if (status == TAMRIX_ERR_WRONG_FILE_VERSION) {
    problem = "a user file is made for logic version 2, 3 or 4 (its FileVersion line); its values "
              "were read";
  }
  if (shown != file) {
    // A temporary stood for standard input: the user knows it by the name given.
    for (size_t at = problem.find(file); at != std::string::npos; at = problem.find(file)) {
      problem.replace(at, file.size(), shown);
    }
  }
  throw StatusError(status, "reading " + shown, problem.empty() ? "" : ": " + problem);
}

void CheckParameterFileWrite(int32_t status, const std::string& file, const std::string& shown) {
  if (status == TAMRIX_OK) return;
  const std::string problem =
      TAMRIX_STATUS_ERROR(status) == TAMRIX_ERR_CANNOT_OPEN_FILE ? WriteProblem(file) : "";
  throw StatusError(status, "writing " + shown, problem.empty() ? "" : ": " + problem);
}

// ---- Temporary files ----------------------------------------------------------------------------

TemporaryFile::TemporaryFile(const std::string& purpose) {
  std::error_code error;
  const fs::path directory = fs::temp_directory_path(error);
  if (error) throw CommandError{ExitCode::kRefused, std::nullopt, "", "no temporary directory: " + error.message()};
#ifdef _WIN32
  std::random_device entropy;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string candidate =
        (directory / ("tamrix-" + purpose + "-" + std::to_string(entropy()) + ".tmp")).string();
    int fd = -1;
    if (_sopen_s(&fd, candidate.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) == 0) {
      _close(fd);
      path_ = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
#else
  std::string pattern = (directory / ("tamrix-" + purpose + "-XXXXXX")).string();
  const int fd = mkstemp(pattern.data());  // mode 0600, a name no file had
  if (fd >= 0) {
    close(fd);
    path_ = pattern;
  }
#endif
  if (path_.empty()) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "",
                       "cannot make a temporary file in " + directory.string() + ": " +
                           SystemReason(errno)};
  }
}

TemporaryFile::~TemporaryFile() {
  std::error_code ignored;
  fs::remove(path_, ignored);
}

InputFileName::InputFileName(const std::string& file) : path_(file) {
  if (!IsStandardStream(file)) return;
  standardInput_ = true;
  temporary_.emplace("input");
  path_ = temporary_->Path();
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::string contents;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    contents.append(buffer, n);
    if (contents.size() > kLargestStreamedFile) {
      throw UsageError("standard input holds more than 1 MiB: that is not a file this verb reads");
    }
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out.flush()) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "",
                       "cannot keep standard input in " + path_ + ": " + SystemReason(errno)};
  }
}

std::string InputFileName::Shown() const { return standardInput_ ? "standard input" : path_; }

OutputFileName::OutputFileName(const std::string& file) : path_(file) {
  if (!IsStandardStream(file)) return;
  temporary_.emplace("output");
  path_ = temporary_->Path();
}

std::string OutputFileName::Shown() const { return temporary_ ? "standard output" : path_; }

void OutputFileName::Finish() {
  if (!temporary_) return;
  std::ifstream in(path_, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WriteToStandardOutput(contents);
}

void WriteToStandardOutput(std::string_view bytes) {
  std::fflush(stdout);
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, line ends included
#endif
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    throw CommandError{ExitCode::kRefused, std::nullopt, "",
                       "cannot write to standard output: " + SystemReason(errno)};
  }
}

}  // namespace tamrix_cli
