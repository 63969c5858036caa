#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "commands.h"

namespace tamrix_cli {
namespace {

constexpr int kBarWidth = 30;
constexpr int kMovingBlock = 4;
constexpr auto kBarPeriod = std::chrono::milliseconds(100);
constexpr auto kLinePeriod = std::chrono::seconds(1);

std::string Percent(int64_t done, int64_t total) {
  return std::to_string(done * 100 / total) + "%";
}

}  // namespace

Progress::Display Progress::DisplayFor(const Output& out) {
  if (out.quiet) return Display::kNone;
  return isatty(STDERR_FILENO) != 0 ? Display::kBar : Display::kLines;
}

Progress::Progress(Display display, std::string task) : display_(display), task_(std::move(task)) {
  if (display_ == Display::kNone) return;
  {
    std::lock_guard lock(mutex_);
    if (display_ == Display::kLines) {
      std::fprintf(stderr, "tamrix: %s ...\n", task_.c_str());
    } else {
      Show(false, "");
    }
  }
  ticker_ = std::thread([this] { Run(); });
}

Progress::~Progress() { Finish("stopped"); }

void Progress::Step(int64_t done, int64_t total) {
  if (display_ == Display::kNone || total <= 0) return;
  std::lock_guard lock(mutex_);
  done_ = done < 0 ? 0 : done > total ? total : done;
  total_ = total;
  // A line for each tenth when the task tells its size, besides the one each second.
  const int64_t percent = done_ * 100 / total_;
  if (display_ == Display::kLines && percent / 10 > lastPercentShown_ / 10) Show(false, "");
}

void Progress::Done() { Finish("done"); }

void Progress::Finish(const char* ending) {
  if (display_ == Display::kNone) return;
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    Show(true, ending);
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void Progress::Run() {
  const auto period = display_ == Display::kBar ? Clock::duration(kBarPeriod)
                                                : Clock::duration(kLinePeriod);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, period, [this] { return finished_; })) Show(false, "");
}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Show(bool last, const char* ending) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f s", Seconds());
  if (display_ == Display::kLines) {
    if (last) {
      std::fprintf(stderr, "tamrix: %s: %s after %s\n", task_.c_str(), ending, elapsed);
      return;
    }
    if (total_ > 0) {
      lastPercentShown_ = done_ * 100 / total_;
      std::fprintf(stderr, "tamrix: %s: %s, %s\n", task_.c_str(), Percent(done_, total_).c_str(),
                   elapsed);
    } else {
      std::fprintf(stderr, "tamrix: %s: %s\n", task_.c_str(), elapsed);
    }
    return;
  }
  // The bar: filled to the fraction done, or a block moving to and fro while the size is unknown.
  std::string bar(kBarWidth, ' ');
  std::string amount;
  if (total_ > 0) {
    const auto filled = static_cast<size_t>(done_ * kBarWidth / total_);
    bar.replace(0, filled, filled, '#');
    amount = Percent(done_, total_);
  } else if (!last) {
    constexpr int64_t kTravel = kBarWidth - kMovingBlock;
    const int64_t phase = ticks_++ % (2 * kTravel);
    const auto at = static_cast<size_t>(phase < kTravel ? phase : 2 * kTravel - phase);
    bar.replace(at, kMovingBlock, kMovingBlock, '=');
  }
  if (last) amount = ending;
  std::fprintf(stderr, "\r%s [%s] %-7s %s  %s", task_.c_str(), bar.c_str(), amount.c_str(),
               elapsed, last ? "\n" : "");
  std::fflush(stderr);
}

}  // namespace tamrix_cli
