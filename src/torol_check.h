// quernix-torol's re-check of one named file: the scan's own candidate open, CHECK and
// catalogue search, run over the real system with the scan's screen output discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "quernix.h"

namespace torol {

// The real system for the routines, but with quiet standard streams, and a candidate that
// stays open after CHECK closes it: the runner acts on the file it checked, under its lock.
class QuietSystem final : public platform::System {
 public:
  explicit QuietSystem(platform::System& real);
  QuietSystem(const QuietSystem&) = delete;
  QuietSystem& operator=(const QuietSystem&) = delete;
  ~QuietSystem() override;

  std::vector<std::string> arguments() override { return {}; }
  platform::File& standard_input() override { return *quiet_; }
  platform::File& standard_output() override { return *quiet_; }
  [[nodiscard]] platform::IoResult open(const std::string& name, platform::OpenFor role,
                                        std::unique_ptr<platform::File>& file) override;
  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           platform::SEARCHREC& rec) override;
  bool write_error_line(std::string_view line) noexcept override;
  bool batch_name(std::string_view name, std::string& out) override {
    return real_.batch_name(name, out);
  }

  // The candidate opened last, still open; empty when none is.
  std::unique_ptr<platform::File> take_candidate() { return std::move(candidate_); }

 private:
  platform::System& real_;
  std::unique_ptr<platform::File> quiet_;
  std::unique_ptr<platform::File> candidate_;
};

// A file that is identified now, still open as the check opened it.
struct Identified {
  std::unique_ptr<platform::File> file;
  platform::FileIdentity id;
};

class Recheck {
 public:
  explicit Recheck(platform::System& real);

  // Checks `name` as the scan checks a candidate. True when it is identified; otherwise
  // `reason` says why not.
  bool check(const std::string& name, Identified& out, std::string& reason);

 private:
  QuietSystem system_;
  quernix::Quernix program_;
};

}  // namespace torol
