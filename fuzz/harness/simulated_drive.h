// What the fuzz targets share: the parameter library freshly loaded for every input, its link on
// COM1 of the in-process simulated M7Q-B on virtual time (no device, no real waiting), and an
// in-memory file with a path for the readers that are given a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/sim_world.h"
#include "tamrix/library.h"

namespace fuzz {

// The simulated drive every input runs on: made on first use with the link library loaded onto
// it and its port open at 19200 baud, and kept for the life of the process.
testing_support::SimWorld& SimulatedDrive();

// The library as just loaded on that drive, and the drive's logic of the given version (its low
// four bits, as register 30 reports it).
tamrix::TamrixLibrary& FreshLibrary(uint8_t logicVersion);

// A file that lives in memory (a memfd), named by a path that fopen takes.
class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the file's contents.
  void Set(const uint8_t* data, size_t size);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Reads an input from its front: small numbers that set up the state, then the rest as text.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // The text up to the next line feed (not included), or up to the end.
  std::string Line() {
    std::string line;
    while (pos_ < size_ && data_[pos_] != '\n') line.push_back(static_cast<char>(data_[pos_++]));
    if (pos_ < size_) ++pos_;
    return line;
  }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
