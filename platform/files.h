// The files the libraries and the tool read and the files they replace: an input is taken only
// when it is a regular file, so that a FIFO, a device or a terminal can neither block the caller
// nor feed it without end; a file that is written is replaced as a whole, in one step, so that a
// reader, a crash or a killed writer finds either the old file or the new one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The existing regular file `path` (links followed), open for reading in binary mode; null when
// there is none or it cannot be read. A directory, a FIFO, a device or a socket is refused without
// waiting for a writer or touching the device's lines.
InputFile OpenInputFile(const std::string& path);

// Replaces the file a path names with new contents. The contents go to a temporary file in the
// target's directory, reach the disk, and then take the target's place in one step; until then the
// target is as it was, and a replacement that fails or is abandoned leaves nothing behind. Where
// the file system has nameless files, the temporary has no name until it is complete and the
// caller being killed at any moment leaves the old file or the new one and nothing else; on other
// file systems the temporary is a hidden file beside the target (".name.XXXXXXXXXXXX", readable
// by the caller alone), which a kill while it is written leaves behind.
//
// The target: a symbolic link is followed, one link after another, and the file at its end is
// replaced while the link stays; a dangling link gets its target created. A link in a directory
// that everyone may write and that has the sticky bit (such as /tmp) is followed only when it is
// the caller's own or the directory owner's, so that another user cannot point the caller's write
// at a file of that user's choosing. Only a regular file is replaced, and only one the caller may
// write. The new file takes the replaced one's permission bits, and its owner and group where the
// caller may give them (else it is the caller's, without the set-user and set-group bits); a new
// file gets what a plainly created one would. It is a new file: a hard link to the old
// one elsewhere keeps the old contents.
//
// On Windows, which has no nameless files, the temporary is "name.XXXXXXXXXXXX" beside the target
// and a kill while it is written leaves it behind; the replaced file's attributes and security are
// kept, and a read-only file is not replaced.
class FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Finds the file `path` names and prepares its replacement; false when it cannot be replaced.
  bool Open(const std::string& path);

  // Writes `contents`, puts them on the disk and in the target's place; false when any of that
  // failed, with the target then as it was.
  bool Commit(std::string_view contents);

  // For tests: the contents are held in a temporary file of their own name beside the target, as
  // on file systems that have no nameless files. Called before Open.
  void UseNamedTemporary();

  // For a file that only later runs of a program read back (the simulated drive's EEPROM between
  // its runs), which must not keep its writer waiting: the contents and the new name are left to
  // the system to write out. A stop of the process at any moment still leaves the old file or the
  // new one, whole; a crash of the system may leave the old one. Called before Commit.
  void SkipDiskSync();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
