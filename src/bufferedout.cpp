/*
 * Gathers text in a fixed buffer and passes it to the attached file in larger writes. attach comes
 * first, since the other calls work on its file. used_ marks the end of the buffered bytes and
 * finished_ the end of the last whole line among them, which is what the fatal stop relies on.
 */
#include "bufferedout.h"

#include <algorithm>
#include <cstring>

#include "ioerror.h"

namespace textio {

void BufferedOut::attach(std::unique_ptr<platform::File> file) {
  file_ = std::move(file);
  used_ = finished_ = 0;
  failed_ = false;
}

platform::IoResult BufferedOut::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // With 250 bytes buffered, 10 more fill the last 6 places, the 256 are written, and 4 start
    // the next buffer.
    if (used_ == buffer_.size()) {
      const platform::IoResult result = file_->write({buffer_.data(), used_});
      if (result != 0) {
        failed_ = true;
        return ioerror::kWriteFailure;
      }
      used_ = finished_ = 0;
    }
    const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
  return 0;
}

platform::IoResult BufferedOut::write_line(std::string_view text) {
  if (const platform::IoResult result = append(text); result != 0) return result;
  if (const platform::IoResult result = append("\r\n"); result != 0) return result;
  finished_ = used_;
  return 0;
}

platform::IoResult BufferedOut::close() {
  if (used_ > 0) {
    const platform::IoResult result = file_->write({buffer_.data(), used_});
    used_ = finished_ = 0;
    if (result != 0) {
      failed_ = true;
      return ioerror::kWriteFailure;
    }
  }
  const platform::IoResult result = file_->close();
  file_.reset();
  return result;
}

void BufferedOut::write_finished_lines() noexcept {
  if (file_ == nullptr || failed_ || finished_ == 0) return;
  const std::size_t n = finished_;
  // The counters are cleared before the write, so a second call finds nothing to repeat.
  finished_ = used_ = 0;
  (void)file_->write({buffer_.data(), n});
}

}  // namespace textio
