// Inputs that make a careless reader wait: a FIFO without a writer (on Windows a named pipe whose
// server waits for a client), devices that are no files, and a call that is given a time to return
// in and is let go when it is still waiting, so that a test of a reader that hangs fails instead
// of hanging with it.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include "support/scratch_directory.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

#ifdef _WIN32
// A named pipe whose server waits for a client, named after the file name of `path` (pipes live
// in a namespace of their own, \\.\pipe\), and closed with the object. A client that opens
// it and reads waits for data that never comes.
class Fifo {
 public:
  explicit Fifo(const std::string& path)
      : path_("\\\\.\\pipe\\" +
              ScratchName(std::filesystem::path(path).filename().string())),
        server_(CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                 512, 512, 0, nullptr)) {
    if (server_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make pipe " + path_);
  }
  ~Fifo() { Release(); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& Path() const { return path_; }

  // Lets a reader that waits on the pipe go: the server leaves, and the read ends.
  void Release() const {
    if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
    server_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string path_;
  mutable HANDLE server_;
};

// Devices a file name can reach that are no files: one empty, one that waits for a console.
inline const std::vector<std::string> kDevices = {"NUL", "CONIN$"};
#else
// A FIFO made at `path` and removed with the object. Opening it for reading waits for a writer
// unless the reader asks not to wait.
class Fifo {
 public:
  explicit Fifo(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make FIFO " + path_);
  }
  ~Fifo() { unlink(path_.c_str()); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& Path() const { return path_; }

  // Lets a reader that waits on the FIFO go: a writer comes and leaves at once, so that its open
  // returns and it reads the end of the file.
  void Release() const {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }

 private:
  std::string path_;
};

// Devices a file name can reach that are no files: one empty, one endless.
inline const std::vector<std::string> kDevices = {"/dev/null", "/dev/zero"};
#endif

// The result of `call`, run on a thread of its own, or none when it had not returned after
// `limit`; `release` is then called until it returns, so that the test can go on.
template <class Result>
std::optional<Result> WithinTime(const std::function<Result()>& call,
                                 std::chrono::milliseconds limit,
                                 const std::function<void()>& release) {
  std::future<Result> result = std::async(std::launch::async, call);
  if (result.wait_for(limit) == std::future_status::ready) return result.get();
  do {
    release();
  } while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready);
  (void)result.get();
  return std::nullopt;
}

}  // namespace testing_support
