// The delete batch stream: text written through a buffer of 256 bytes to a platform::File.
// Its calls return error numbers, as the text reader's do (textin.h says why).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// A write-only text file that only ever grows by whole lines, so that a run ended at any moment
// leaves it empty or ending with CR LF. Lines gather in a buffer of 256 bytes; when the next line
// does not fit, the lines held go to the file in one write. A line longer than the buffer goes to
// the file whole, in one write of its own. A write that fails or is short cuts the file back to
// its last whole line.
class BufferedOut {
 public:
  static constexpr std::size_t kBufferSize = 256;

  void attach(std::unique_ptr<platform::File> file);

  // Appends `text` and CR LF.
  [[nodiscard]] platform::IoResult write_line(std::string_view text);
  // Writes what is buffered and closes the file.
  [[nodiscard]] platform::IoResult close();

  // At a fatal stop: hands the lines still buffered to the file. Safe in a fault handler: one
  // write of bytes already in place (and at worst a cut back to the last whole line).
  void write_finished_lines() noexcept;

 private:
  // Hands `bytes`, whole lines, to the file in one write; a failure cuts the file back.
  platform::IoResult hand_over(std::string_view bytes) noexcept;

  std::unique_ptr<platform::File> file_;
  std::array<char, kBufferSize> buffer_ = {};
  // Buffered bytes, always whole lines. Set only after the bytes are in place, and cleared
  // before they are handed over, for a fault handler that may look at any moment: a lock-free
  // atomic, so that the handler reads a whole value and never waits.
  std::atomic<std::size_t> used_ = 0;
  static_assert(std::atomic<std::size_t>::is_always_lock_free);
  std::string long_line_;        // a line longer than the buffer, with its CR LF
  std::uint64_t committed_ = 0;  // bytes of whole lines the file is known to hold
  bool failed_ = false;          // a write failed: nothing more is written
};

}  // namespace platform
