#include "progress.h"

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
  std::string line = "quernix-report: " + std::to_string(images) + " images checked";
  // Written over the old line, which is never longer: the count only grows.
  sink_("\r" + line);
  shown_ = line.size();
}

void Progress::wipe() {
  if (shown_ == 0) return;
  sink_("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

}  // namespace report
