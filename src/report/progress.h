// The progress line on a terminal: shown once a run has lasted a second, redrawn a few times a
// second, and wiped before anything else is written and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace report {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(const std::string&)>;

  // `sink` writes to standard error; nothing is shown unless `terminal`.
  Progress(bool terminal, Sink sink, Clock clock = &std::chrono::steady_clock::now);

  // One more image checked.
  void tick(std::uint64_t images);
  // Wipes the line, if it is shown; the next tick draws it again.
  void wipe();

 private:
  bool terminal_;
  Sink sink_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point next_;
  std::size_t shown_ = 0;  // bytes of the line on the screen
};

}  // namespace report
