/*
 * Reads lines from one file and writes lines to another, each through its own buffer. Both ways of
 * reading a line share take_line, which refills the buffer as often as a line needs, so a line may
 * be longer than the buffer. On the writing side bytes gather until the buffer is full, and a
 * second mark tells where the last whole line in it ends, for the emergency write. Either stream
 * must be attached before it is used.
 */
#include "textio.h"

#include <algorithm>
#include <cstring>

#include "ioerror.h"

namespace textio {

TextIn::TextIn(std::size_t buffer_size) : buffer_(buffer_size) {}

void TextIn::attach(platform::File& file) {
  file_ = &file;
  pos_ = end_ = 0;
  data_ended_ = false;
  pending_lf_ = false;
}

void TextIn::detach() { file_ = nullptr; }

platform::IoResult TextIn::fill() {
  // A read that gave no bytes is final: the file is not asked again until the next attach. A
  // failed read changes nothing here, so the next call tries again.
  if (pos_ < end_ || data_ended_) return 0;
  std::size_t got = 0;
  const platform::IoResult result = file_->read(buffer_, got);
  if (result != 0) return result;
  pos_ = 0;
  end_ = got;
  data_ended_ = got == 0;
  return 0;
}

platform::IoResult TextIn::pass_pending_lf() {
  if (!pending_lf_) return 0;
  if (const platform::IoResult result = fill(); result != 0) return result;
  pending_lf_ = false;
  if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
  return 0;
}

platform::IoResult TextIn::read_line(std::string& line) {
  line.clear();
  return take_line(&line);
}

platform::IoResult TextIn::skip_line() { return take_line(nullptr); }

// A null `line` passes over the text without storing it.
platform::IoResult TextIn::take_line(std::string* line) {
  if (const platform::IoResult result = pass_pending_lf(); result != 0) return result;
  for (;;) {
    if (const platform::IoResult result = fill(); result != 0) return result;
    if (pos_ == end_) return 0;
    const char* const begin = buffer_.data() + pos_;
    const char* const stop = buffer_.data() + end_;
    const char* const found =
        std::find_if(begin, stop, [](char c) { return c == '\n' || c == '\r' || c == kCtrlZ; });
    if (line != nullptr) line->append(begin, found);
    // The line goes on after the refill: "abc" at the buffer's end and then "de" with an LF give
    // "abcde".
    if (found == stop) {
      pos_ = end_;
      continue;
    }
    pos_ = static_cast<std::size_t>(found - buffer_.data());
    // The Ctrl-Z is not taken, so every later call stops at it again.
    if (*found == kCtrlZ) return 0;
    ++pos_;
    pending_lf_ = *found == '\r';
    return 0;
  }
}

platform::IoResult TextIn::eof(bool& at_end) {
  // After "a" is read from "a", CR, LF, the LF must go first, or it would pass for remaining data.
  if (const platform::IoResult result = pass_pending_lf(); result != 0) return result;
  if (const platform::IoResult result = fill(); result != 0) return result;
  at_end = pos_ == end_ || buffer_[pos_] == kCtrlZ;
  return 0;
}

void BufferedOut::attach(std::unique_ptr<platform::File> file) {
  file_ = std::move(file);
  used_ = finished_ = 0;
  failed_ = false;
}

platform::IoResult BufferedOut::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // A full buffer is written only when more bytes follow: 300 bytes into an empty one write 256
    // and leave 44.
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
  // Moves only when both the text and its CR LF are in, so a half-added line is never counted as
  // whole.
  finished_ = used_;
  return 0;
}

platform::IoResult BufferedOut::close() {
  if (used_ > 0) {
    const platform::IoResult result = file_->write({buffer_.data(), used_});
    // Reset before the result is looked at, so these bytes are not offered twice.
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
  // Emptied before the write, so a second call finds nothing to write again. An unfinished line is
  // dropped.
  finished_ = used_ = 0;
  (void)file_->write({buffer_.data(), n});
}

}  // namespace textio
