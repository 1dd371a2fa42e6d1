/*
 * Shows a running image count on a terminal, timed by the clock so that short runs show nothing
 * and redraws stay at least 200 ms apart.
 */
#include "report/progress.h"

namespace report {
namespace {

constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(bool terminal, Sink sink, Clock clock)
    : terminal_(terminal), sink_(std::move(sink)), clock_(std::move(clock)) {
  if (terminal_) next_ = (start_ = clock_()) + kFirstAfter;
}

void Progress::tick(std::uint64_t images) {
  if (!terminal_) return;
  const auto now = clock_();
  if (now < next_) return;
  next_ = now + kRedrawEvery;
  // Written over the old line, which is never longer: the count only grows.
  std::string line = "\rquernix-report: ";
  line += std::to_string(images);
  line += " images checked";
  sink_(line);
  // The carriage return takes no column, so it is not counted.
  shown_ = line.size() - 1;
}

void Progress::wipe() {
  if (shown_ == 0) return;
  // 30 shown bytes give 30 blanks between two carriage returns.
  std::string blank(shown_ + 2, ' ');
  blank.front() = blank.back() = '\r';
  sink_(blank);
  shown_ = 0;
}

}  // namespace report
