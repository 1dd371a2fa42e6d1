// quernix-torol's open of a file to re-check: the name's own entry, never what a symbolic link
// leads to, and nothing but a regular file, even one swapped in after the first look. A FIFO or
// a device is never opened: opening some has effects of its own, and a FIFO can block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace torol {

// The real system, but for a candidate, which it opens without following the name: O_PATH and
// O_NOFOLLOW, a look at the entry itself (fstat), then the same inode opened for reading and
// writing through /proc/self/fd. Without /proc: O_NOFOLLOW and O_NONBLOCK, then fstat, which
// keeps links and FIFOs out but opens a device swapped in at that moment before it is refused.
class NoFollowSystem final : public platform::System {
 public:
  explicit NoFollowSystem(platform::System& real) : real_(real) {}

  std::vector<std::string> arguments() override { return real_.arguments(); }
  platform::File& standard_input() override { return real_.standard_input(); }
  platform::File& standard_output() override { return real_.standard_output(); }
  [[nodiscard]] platform::IoResult open(const std::string& name, platform::OpenFor role,
                                        std::unique_ptr<platform::File>& file) override;
  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           platform::SEARCHREC& rec) override {
    return real_.find_first(pattern, attributes, rec);
  }
  bool batch_name(std::string_view name, std::string& out) override {
    return real_.batch_name(name, out);
  }
  bool write_error_line(std::string_view line) noexcept override {
    return real_.write_error_line(line);
  }

 private:
  platform::System& real_;
};

}  // namespace torol
