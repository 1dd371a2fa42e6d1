// The delete batch stream: text written through a buffer of 256 bytes to a platform::File.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform.h"

namespace textio {

// A write-only text file written through a buffer of 256 bytes: bytes reach the file when the
// buffer is full and more text follows, and at the close.
class BufferedOut {
 public:
  static constexpr std::size_t kBufferSize = 256;

  void attach(std::unique_ptr<platform::File> file);

  // Appends `text` and CR LF.
  [[nodiscard]] platform::IoResult write_line(std::string_view text);
  // Writes what is buffered and closes the file.
  [[nodiscard]] platform::IoResult close();

  // At a fatal stop: hands the whole lines still buffered to the file, so that it never ends
  // inside a line. Safe in a fault handler: one write of bytes already in place.
  void write_finished_lines() noexcept;

 private:
  platform::IoResult append(std::string_view bytes);

  std::unique_ptr<platform::File> file_;
  std::array<char, kBufferSize> buffer_ = {};
  std::size_t used_ = 0;
  std::size_t finished_ = 0;  // buffered bytes up to the end of the last whole line
  bool failed_ = false;       // a write failed: what the file holds is no longer known
};

}  // namespace textio
