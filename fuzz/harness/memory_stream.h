// An input as a read-only stdio stream, for the readers that take a FILE*.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fuzz {

struct StreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// The bytes are copied, so that the stream outlives the fuzzer's buffer only as long as `keep`.
inline Stream OpenStream(const uint8_t* data, size_t size, std::vector<char>& keep) {
  keep.assign(data, data + size);
  // An empty buffer is not a stream fmemopen makes; one NUL byte more, unread, makes it one.
  keep.push_back('\0');
  Stream stream(fmemopen(keep.data(), size == 0 ? 1 : size, "r"));
  if (!stream) std::abort();
  if (size == 0) std::fgetc(stream.get());
  return stream;
}

}  // namespace fuzz
