#include "core/textin.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core {
namespace {

// Bit i is set when p[i] == c, for the n <= 64 bytes at p.
// A catalogue is mostly short lines: classifying 64 bytes at a time and then stepping from one
// set bit to the next costs far less than looking at each byte once per line.
inline std::uint64_t byte_mask(const char* p, std::size_t n, char c) {
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      mask |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) & 0xFFFFu)
              << (16 * i);
    }
    return mask;
  }
#endif
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == c) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace

TextIn::TextIn(std::size_t buffer_size)
    : buffer_(buffer_size), ends_(buffer_size / 64 + 1), crlf_(buffer_size / 64 + 1) {
  classify(0);
}

void TextIn::attach(platform::File& file) {
  file_ = &file;
  pos_ = end_ = 0;
  passed_ = 0;
  unclassified_ = kNone;
  record_ = kNone;
  data_ended_ = false;
  pending_lf_ = false;
  classify(0);  // the empty buffer: its bitmaps hold just the mark at end_
}

void TextIn::detach() {
  file_ = nullptr;
  record_ = kNone;
}

// The one grow-and-read of the buffer: moves the bytes from `keep` on to the front, makes the
// buffer grow when they fill it, and reads more after them.
platform::IoResult TextIn::read_block(std::size_t keep, std::size_t& got) {
  if (keep > 0) {
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    passed_ += keep;
    end_ -= keep;
  }
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
    ends_.resize(buffer_.size() / 64 + 1);
    crlf_.resize(buffer_.size() / 64 + 1);
  }
  got = 0;
  const platform::IoResult result = file_->read(std::span<char>(buffer_).subspan(end_), got);
  if (result == 0) end_ += got;
  return result;
}

// Reads more when every buffered byte has been taken: what the kept record holds moves to the
// front, everything before it goes, and a record that fills the whole buffer makes it grow.
platform::IoResult TextIn::refill() {
  const std::size_t keep = record_ == kNone ? end_ : record_;
  const std::size_t kept_end = end_ - keep;
  std::size_t got = 0;
  const platform::IoResult result = read_block(keep, got);
  std::size_t unclassified = kept_end;
  if (keep > 0) {
    pos_ = kept_end;
    if (record_ != kNone) record_ = 0;
    unclassified = 0;
  }
  if (result == 0) data_ended_ = got == 0;
  classify(unclassified);  // also after a failure: the bytes may have moved
  return result;
}

void TextIn::classify(std::size_t from) {
  const std::size_t last = end_ / 64;
  // From the word of the byte before `from`: a CR there may just have got its LF.
  std::size_t w = from == 0 ? 0 : (from - 1) / 64;
  std::uint64_t cr_before = w > 0 && buffer_[64 * w - 1] == '\r' ? 1 : 0;
  for (; w <= last; ++w) {
    const char* const p = buffer_.data() + 64 * w;
    const std::size_t n = w < last ? 64 : end_ % 64;
    const std::uint64_t cr = byte_mask(p, n, '\r');
    const std::uint64_t lf = byte_mask(p, n, '\n');
    const std::uint64_t next_lf = 64 * (w + 1) < end_ && p[64] == '\n' ? 1 : 0;
    const std::uint64_t lf_follows = lf >> 1 | next_lf << 63;
    ends_[w] = lf | (cr & ~lf_follows);
    crlf_[w] = lf & (cr << 1 | cr_before);
    cr_before = cr >> 63;
  }
  ends_[last] |= std::uint64_t{1} << (end_ % 64);
  // The first Ctrl-Z ends the data for good: nothing is ever read past it.
  if (from == 0) ctrl_z_ = kNone;
  if (ctrl_z_ == kNone) {
    const void* z = std::memchr(buffer_.data() + from, kCtrlZ, end_ - from);
    if (z != nullptr) {
      ctrl_z_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
    }
  }
}

std::size_t TextIn::next_line_end(std::size_t from) const {
  std::size_t w = from / 64;
  std::uint64_t bits = ends_[w] & ~std::uint64_t{0} << (from % 64);
  while (bits == 0) bits = ends_[++w];
  return 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
}

platform::IoResult TextIn::pass_pending_lf() {
  if (!pending_lf_) return 0;
  if (const platform::IoResult result = fill(); result != 0) return result;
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
    if (pos_ == end_ || pos_ == ctrl_z_) break;
    const std::size_t stop = next_line_end(pos_);
    if (ctrl_z_ < stop) {
      pos_ = ctrl_z_;
      break;
    }
    if (stop == end_) {
      pos_ = end_;
      continue;
    }
    pos_ = stop + 1;
    std::size_t text_end = stop;
    if (buffer_[stop] == '\r') {
      // A CR whose next byte is not read yet: an LF that follows is passed when the next byte
      // is needed.
      if (pos_ == end_) pending_lf_ = true;
    } else if (is_crlf(stop)) {
      --text_end;
    }
    if (line != nullptr) *line = {begin, text_end - record_ - begin};
    return 0;
  }
  if (line != nullptr) *line = {begin, pos_ - record_ - begin};
  return 0;
}

platform::IoResult TextIn::read_record(std::span<Line> lines) {
  catch_up();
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
  catch_up();
  record_ = kNone;
  return take_line(nullptr);
}

platform::IoResult TextIn::eof(bool& at_end) {
  catch_up();
  if (const platform::IoResult result = pass_pending_lf(); result != 0) return result;
  if (const platform::IoResult result = fill(); result != 0) return result;
  at_end = pos_ == end_ || pos_ == ctrl_z_;
  return 0;
}

// A record that lies wholly in the buffer, with the byte after it, and before any Ctrl-Z, is
// taken straight from the bitmaps, without a look at its bytes. False, with nothing taken,
// when the record needs more than that.
bool TextIn::take_buffered_record(std::span<Line> record) {
  if (pending_lf_) return false;
  const std::size_t limit = std::min(end_, ctrl_z_);
  const std::size_t start = pos_;
  std::size_t at = start;
  for (Line& line : record) {
    const std::size_t stop = next_line_end(at);
    if (stop + 1 >= limit) return false;
    line = {at - start, stop - at - (is_crlf(stop) ? 1 : 0)};
    at = stop + 1;
  }
  if (at >= limit) return false;  // whether the data end here is a matter for eof()
  record_ = start;
  pos_ = at;
  return true;
}

}  // namespace core
