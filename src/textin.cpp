/*
 * Splits a file into lines with a bitmap that holds one bit for each buffered byte, set where a
 * line may stop. A refill reads bytes and classifies them, and take_line then jumps from one set
 * bit to the next. Lines of one record stay together in the buffer, placed by offsets from the
 * record's start, so a refill can move them without spoiling those already found.
 */
#include "textin.h"

#include <bit>
#include <cstring>

namespace textio {

// The extra word leaves room for the bit that marks the end: 128 full bytes need bit 128, in a
// third word.
TextIn::TextIn(std::size_t buffer_size) : buffer_(buffer_size), ends_(buffer_size / 64 + 1) {}

void TextIn::attach(platform::File& file) {
  file_ = &file;
  pos_ = end_ = 0;
  record_ = kNone;
  data_ended_ = false;
  pending_lf_ = false;
}

void TextIn::detach() {
  file_ = nullptr;
  record_ = kNone;
}

// Reads more when every buffered byte has been taken: what the kept record holds moves to the
// front, everything before it goes, and a record that fills the whole buffer makes it grow.
platform::IoResult TextIn::refill() {
  // Without a record nothing is kept, and the whole buffer is free again.
  const std::size_t keep = record_ == kNone ? end_ : record_;
  std::size_t unclassified = end_;
  if (keep > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    end_ -= keep;
    pos_ = end_;
    if (record_ != kNone) record_ = 0;
    // Moved bytes no longer match their bits, so everything is classified anew; otherwise only the
    // new bytes need it.
    unclassified = 0;
  }
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
    ends_.resize(buffer_.size() / 64 + 1);
  }
  std::size_t got = 0;
  const platform::IoResult result = file_->read(std::span<char>(buffer_).subspan(end_), got);
  if (result == 0) {
    end_ += got;
    data_ended_ = got == 0;
  }
  classify(unclassified);  // also after a failure: the bytes may have moved
  return result;
}

void TextIn::classify(std::size_t from) {
  const std::size_t last = end_ / 64;
  for (std::size_t w = from / 64; w < last; ++w) {
    ends_[w] = line_end_mask(buffer_.data() + 64 * w, 64);
  }
  const std::size_t tail = end_ % 64;
  // A bit is also set at `end_` to stop the search. With 70 bytes, word 1 covers 6 of them and
  // gets bit 6 as the stop.
  ends_[last] = line_end_mask(buffer_.data() + 64 * last, tail) | std::uint64_t{1} << tail;
}

std::size_t TextIn::next_line_end(std::size_t from) const {
  std::size_t w = from / 64;
  // Bits before `from` are masked off: from 70, word 1 loses its lowest 6. The stop bit ends the
  // loop, so `from` must not lie beyond `end_`, and `end_` as the answer means no line end was
  // found.
  std::uint64_t bits = ends_[w] & ~std::uint64_t{0} << (from % 64);
  while (bits == 0) bits = ends_[++w];
  return 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
}

platform::IoResult TextIn::pass_pending_lf() {
  if (!pending_lf_) return 0;
  if (const platform::IoResult result = fill(); result != 0) return result;
  // Cleared only after a successful fill, so a failed read leaves the LF still to be passed.
  pending_lf_ = false;
  if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
  return 0;
}

platform::IoResult TextIn::take_line(Line* line) {
  if (const platform::IoResult result = pass_pending_lf(); result != 0) return result;
  // Kept lines are placed relative to the record, which a refill may move.
  const std::size_t begin = line != nullptr ? pos_ - record_ : 0;
  for (;;) {
    if (const platform::IoResult result = fill(); result != 0) return result;
    if (pos_ == end_) break;
    const std::size_t stop = next_line_end(pos_);
    pos_ = stop;
    if (stop == end_) continue;
    // The position stays on the Ctrl-Z, so later reads find it again and give empty lines.
    if (buffer_[stop] == kCtrlZ) break;
    pending_lf_ = buffer_[stop] == '\r';
    ++pos_;
    // With the record at 100 and "abc" at 110, the line is offset 10, length 3.
    if (line != nullptr) *line = {begin, stop - record_ - begin};
    return 0;
  }
  if (line != nullptr) *line = {begin, pos_ - record_ - begin};
  return 0;
}

platform::IoResult TextIn::read_record(std::span<Line> lines) {
  // The previous record's bytes are given up here, so its lines must be used before this call.
  record_ = pos_;
  for (Line& line : lines) {
    if (const platform::IoResult result = take_line(&line); result != 0) return result;
  }
  return 0;
}

platform::IoResult TextIn::read_line(std::string& line) {
  Line only;
  const platform::IoResult result = read_record(std::span<Line>(&only, 1));
  line.assign(result == 0 ? text(only) : std::string_view());
  return result;
}

platform::IoResult TextIn::skip_line() {
  // With no record to keep, a long line is dropped piece by piece and does not make the buffer
  // grow.
  record_ = kNone;
  return take_line(nullptr);
}

platform::IoResult TextIn::eof(bool& at_end) {
  if (const platform::IoResult result = pass_pending_lf(); result != 0) return result;
  if (const platform::IoResult result = fill(); result != 0) return result;
  at_end = pos_ == end_ || buffer_[pos_] == kCtrlZ;
  return 0;
}

}  // namespace textio
