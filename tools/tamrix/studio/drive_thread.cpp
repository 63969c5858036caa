#include "drive_thread.h"

namespace tamrix_cli {

DriveThread::DriveThread(const ConnectionOptions& options) {
  std::promise<void> opened;
  std::future<void> done = opened.get_future();
  thread_ = std::thread([this, options, &opened] { Work(options, opened); });
  try {
    done.get();
  } catch (...) {
    thread_.join();
    throw;
  }
}

DriveThread::~DriveThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void DriveThread::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) throw LinkError("", "the studio is stopping");
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DriveThread::Work(const ConnectionOptions& options, std::promise<void>& opened) {
  try {
    session_.emplace(options);
  } catch (...) {
    opened.set_exception(std::current_exception());
    return;
  }
  opened.set_value();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();  // a packaged task: what it throws goes to its caller
  }
  // The jobs still waiting are dropped: their futures report a broken promise to their callers.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(jobs_);
  }
  dropped.clear();
  session_.reset();
}

}  // namespace tamrix_cli
