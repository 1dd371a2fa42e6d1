/*
 * Gathers lines in a fixed buffer and passes them on in whole-line writes. After attach,
 * write_line, close and write_finished_lines all write through hand_over, whose first failure sets
 * failed_ and stops later writes.
 */
#include "quernix/bufferedout.h"

#include <cstring>

#include "platform/ioerror.h"

namespace platform {

void BufferedOut::attach(std::unique_ptr<platform::File> file) {
  file_ = std::move(file);
  used_ = 0;
  // Counting from 0 takes the file as empty: a failed first write cuts it to nothing.
  committed_ = 0;
  failed_ = false;
}

platform::IoResult BufferedOut::hand_over(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  if (file_->write(bytes) != 0) {
    failed_ = true;
    // Whatever part of the write reached the file is taken off again: it ends with a whole line.
    (void)file_->truncate(committed_);
    return ioerror::kWriteFailure;
  }
  committed_ += bytes.size();
  return 0;
}

platform::IoResult BufferedOut::write_line(std::string_view text) {
  if (failed_) return ioerror::kWriteFailure;
  const std::size_t size = text.size() + 2;
  std::size_t used = used_;
  // With 250 bytes held 6 are free: a 5-byte text needs 7, so the 250 go out first.
  if (size > buffer_.size() - used && used > 0) {
    used_ = 0;
    if (const platform::IoResult result = hand_over({buffer_.data(), used}); result != 0) {
      return result;
    }
    used = 0;
  }
  if (size > buffer_.size()) {
    long_line_.assign(text);
    long_line_.append("\r\n");
    const platform::IoResult result = hand_over(long_line_);
    long_line_.clear();
    return result;
  }
  std::memcpy(buffer_.data() + used, text.data(), text.size());
  std::memcpy(buffer_.data() + used + text.size(), "\r\n", 2);
  // Stored last, so a fault before this sees only the earlier lines.
  used_ = used + size;
  return 0;
}

platform::IoResult BufferedOut::close() {
  const std::size_t used = used_;
  used_ = 0;
  // After a failed write the buffered lines are dropped, but the file is still closed.
  if (!failed_) {
    if (const platform::IoResult result = hand_over({buffer_.data(), used}); result != 0) {
      return result;
    }
  }
  const platform::IoResult result = file_->close();
  file_.reset();
  return failed_ ? ioerror::kWriteFailure : result;
}

void BufferedOut::write_finished_lines() noexcept {
  if (file_ == nullptr || failed_) return;
  const std::size_t used = used_;
  used_ = 0;
  (void)hand_over({buffer_.data(), used});
}

}  // namespace platform
