// Progress of a long operation on standard error: a bar redrawn in place on a terminal, a line
// now and then otherwise (a log or a pipe), nothing with --quiet. Standard output keeps only the
// verb's result, so that --json output stays one document.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tamrix_cli {

struct Output;

class Progress {
 public:
  enum class Display { kNone, kLines, kBar };

  // Nothing with --quiet; a bar when standard error is a terminal; lines otherwise.
  static Display DisplayFor(const Output& out);

  // Starts showing `task` ("writing the motor database"). The display is kept up to date by a
  // thread of its own, so that an operation that reports nothing (most library calls) still shows
  // that it is alive and how long it has taken.
  Progress(Display display, std::string task);
  // Without Done(), the display ends saying that the task stopped.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // How far the task is, when it can tell: `done` of `total` steps.
  void Step(int64_t done, int64_t total);
  // The task has finished.
  void Done();

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  // Shows the present state; `last` for the final report. Called with mutex_ held.
  void Show(bool last, const char* ending);
  void Finish(const char* ending);
  double Seconds() const;

  const Display display_;
  const std::string task_;
  const Clock::time_point start_ = Clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  int64_t done_ = 0;
  int64_t total_ = 0;  // 0 while the task has not told its size
  int64_t lastPercentShown_ = -1;
  int64_t ticks_ = 0;  // redraws of the bar, for the moving block of a task of unknown size
  std::thread ticker_;
};

}  // namespace tamrix_cli
