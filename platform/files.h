// The files the libraries and the tool read and the files they replace: an input is taken only
// when it is a regular file, so that a FIFO, a device or a terminal can neither block the caller
// nor feed it without end; a file that is written is replaced as a whole, in one step, so that a
// reader, a crash or a killed writer finds either the old file or the new one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The existing regular file `path` (links followed), open for reading in binary mode; null when
// there is none or it cannot be read. A directory, a FIFO, a device or a socket is refused without
// waiting for a writer or touching the device's lines.
InputFile OpenInputFile(const std::string& path);

}  // namespace platform
