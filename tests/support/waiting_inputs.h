// Inputs that make a careless reader wait: a FIFO without a writer, and a call that is given a
// time to return in and is let go when it is still waiting, so that a test of a reader that hangs
// fails instead of hanging with it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>

namespace testing_support {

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
