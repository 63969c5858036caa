// The one thread that talks to the drive. The libraries take one call at a time, so every library
// call of the studio runs here, as a job on this thread's queue, in the order the jobs came; the
// threads that serve HTTP requests wait for their job's result.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "drive_session.h"

namespace tamrix_cli {

class DriveThread {
 public:
  // Opens the drive on the thread; the opening's error (a CommandError) is thrown here.
  explicit DriveThread(const ConnectionOptions& options);
  // Finishes the job under way, drops those waiting (their callers get a CommandError) and closes
  // the drive on its thread: the port is closed and a simulator it started is stopped.
  ~DriveThread();
  DriveThread(const DriveThread&) = delete;
  DriveThread& operator=(const DriveThread&) = delete;

  // Runs job(session) on the drive thread and hands back its result or throws what it threw.
  template <class Job>
  auto Run(Job job) -> std::invoke_result_t<Job, DriveSession&> {
    using Result = std::invoke_result_t<Job, DriveSession&>;
    auto task = std::make_shared<std::packaged_task<Result()>>(
        [this, job = std::move(job)]() mutable { return job(*session_); });
    std::future<Result> result = task->get_future();
    Post([task] { (*task)(); });
    return result.get();
  }

 private:
  void Post(std::function<void()> job);
  void Work(const ConnectionOptions& options, std::promise<void>& opened);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::optional<DriveSession> session_;
  std::thread thread_;
};

}  // namespace tamrix_cli
