// The files the tool's verbs read and write: whether a path can be written before a long read
// from the drive starts, where and why the library refused a parameter file, and standard input
// or output ("-") in place of a file for the library, which takes only file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"

namespace tamrix_cli {

// Why `path` cannot be written ("cannot write PATH: Permission denied"), or empty when it can.
// Nothing is created or changed.
std::string WriteProblem(const std::string& path);
// Throws the refusal for a path that WriteProblem finds a problem with.
void CheckWritable(const std::string& path);
// Why `path` cannot be read ("cannot open PATH: No such file or directory"), or empty.
std::string ReadProblem(const std::string& path);

// Where and why reading the parameter file `file` failed with the library's `status` (context
// "when reading file"): the file's line, the variable and value there, and what is wrong with
// them, found by reading the file again and asking the library about the variable. Empty when
// nothing more can be told. `manufacturer`: the file was read as a manufacturer file.
std::string ParameterFileProblem(int32_t status, const std::string& file, bool manufacturer);

// What a failed logic update's status says about its file (`isc`: an ISC file, else an I00 file):
// the system's reason it cannot be opened, a checksum that does not match, a logic version that
// is not the drive's. Empty for a status that is not about the file.
std::string LogicFileProblem(int32_t status, const std::string& file, bool isc);

// Check() for the library's reading or writing of a parameter file: the library's message, then
// the detail above (or the system's reason a file to be written cannot be). `shown` names the
// file as the user gave it.
void CheckParameterFileRead(int32_t status, const std::string& file, bool manufacturer,
                            const std::string& shown);
void CheckParameterFileWrite(int32_t status, const std::string& file, const std::string& shown);

// `bytes` on standard output as they are (in binary mode on Windows).
void WriteToStandardOutput(std::string_view bytes);

// A file of the tool's own in the system's temporary directory, created empty and private to the
// user (never one that existed before), removed when this goes.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& purpose);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// "-": standard input where a file is read, standard output where one is written.
inline bool IsStandardStream(const std::string& file) { return file == "-"; }

// The name of a file the library can read for `file`: the file itself, or for "-" a temporary
// holding all of standard input (a parameter file or a motor database is small: more than 1 MiB is
// refused).
class InputFileName {
 public:
  explicit InputFileName(const std::string& file);
  const std::string& Path() const { return path_; }
  // The file as the user gave it, for messages.
  std::string Shown() const;
  // Once the file has been read: standard input's temporary is removed now (Shown stays).
  void Discard() { temporary_.reset(); }

 private:
  bool standardInput_ = false;
  std::optional<TemporaryFile> temporary_;
  std::string path_;
};

// The name of a file the library can write for `file`: the file itself, or for "-" a temporary
// whose contents Finish() copies to standard output.
class OutputFileName {
 public:
  explicit OutputFileName(const std::string& file);
  const std::string& Path() const { return path_; }
  std::string Shown() const;
  bool ToStandardOutput() const { return temporary_.has_value(); }
  // The temporary's contents to standard output; nothing for a plain file.
  void Finish();

 private:
  std::optional<TemporaryFile> temporary_;
  std::string path_;
};

}  // namespace tamrix_cli
