// The record search of TextIn. Most searches find nothing, so the fast road first looks only for
// a place where the searched text stands as a whole line, counting nothing (the scout). Which
// line of its record such a place is can only be told by the line ends in front of it, so when
// one turns up the data are searched again from their start, counting the line ends with a
// vector loop up to it, and from there on with the search. The bitmaps of the plain reading
// are not kept meanwhile.
#include <algorithm>
#include <cstring>

#include "core/textin.h"

namespace core {
namespace {

bool is_end_byte(char c) { return c == '\r' || c == '\n'; }

// A line equal to text with a CR, an LF or a Ctrl-Z in it cannot exist; the empty line can
// stand anywhere. Both are left to the plain reading.
bool skimmable(std::string_view last) {
  return !last.empty() && last.find_first_of("\r\n\x1A") == std::string_view::npos;
}

}  // namespace

platform::IoResult TextIn::find_record(std::span<Line> record, std::string_view last) {
  if (skimmer_ != nullptr && !record.empty() && pos_ == 0 && end_ == 0 && !data_ended_ &&
      skimmable(last)) {
    // Where the text first stands as a whole line: the counting search takes everything in
    // front of it with the count alone. A file that cannot be read twice is searched at once,
    // and so is any while lookups often find their record past the first read: for those the
    // scout costs a second reading, which is dearer than the count it saves on the others.
    std::uint64_t first = 0;
    const bool scout_first = file_->rereadable() && far_finds_ * kFarFindsForCounting <= lookups_;
    ++lookups_;
    if (scout_first) {
      bool seen = false;
      if (const platform::IoResult result = scout(last, seen, first); result != 0) return result;
      if (!seen) {
        leave_empty(record);
        return 0;
      }
    }
    bool found = false;
    if (const platform::IoResult result = skim_find(record, last, first, found); result != 0) {
      return result;
    }
    if (found) return 0;
  }
  catch_up();
  for (;;) {
    while (take_buffered_record(record)) {
      if (text(record.back()) == last) return 0;
    }
    if (const platform::IoResult result = read_record(record); result != 0) return result;
    bool at_end = false;
    if (const platform::IoResult result = eof(at_end); result != 0) return result;
    if (at_end || text(record.back()) == last) return 0;
  }
}

void TextIn::leave_empty(std::span<Line> record) {
  for (Line& line : record) line = {};
}

// Looks only for a place where `last` stands as a whole line: after a line end or at the start
// of the data, and before a line end, a Ctrl-Z or the end of the data. The buffer keeps just the
// bytes that the places not yet looked at need. On such a place, `first` is its offset in the
// data, and the reading starts over: from the buffer as it is when nothing has been let go yet,
// else from the start of the file, with the buffer emptied. Without one, the reading stands at
// the end of the data.
platform::IoResult TextIn::scout(std::string_view last, bool& seen, std::uint64_t& first) {
  const std::size_t n = last.size();
  std::uint64_t dropped = 0;  // bytes of the data in front of the buffer
  std::size_t at = 0;
  // The text stands from i as a line that ends where the text does.
  const auto stands = [&](std::size_t i) {
    return std::memcmp(buffer_.data() + i, last.data(), n) == 0 &&
           (i > 0 ? is_end_byte(buffer_[i - 1]) : dropped == 0);
  };
  const auto take = [&](std::size_t i) -> platform::IoResult {
    seen = true;
    first = dropped + i;
    if (dropped == 0) return 0;
    end_ = 0;
    return file_->seek(0);
  };
  for (;;) {
    const char* const p = buffer_.data();
    const std::size_t decided = end_ > n ? end_ - n : 0;
    while (at < decided) {
      at = skimmer_->scout(p, at, end_, last);
      for (const std::size_t stop = std::min(at + skimmer_->step, decided); at < stop; ++at) {
        if (p[at] == kCtrlZ) {
          hand_over(at);
          return 0;
        }
        if (p[at] == last.front() && (is_end_byte(p[at + n]) || p[at + n] == kCtrlZ) &&
            stands(at)) {  // the text ends its line, or the data
          return take(at);
        }
      }
    }
    const std::size_t keep = at > 0 ? at - 1 : 0;
    std::size_t got = 0;
    const platform::IoResult result = read_block(keep, got);
    dropped += keep;
    at -= keep;
    if (result != 0) return result;
    if (got == 0) {
      // The end of the data. A Ctrl-Z among the bytes not looked at ends them sooner, and a
      // text in front of it was looked at already; else only a text that the end ends is left.
      if (const void* z = std::memchr(buffer_.data() + at, kCtrlZ, end_ - at); z != nullptr) {
        hand_over(static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data()));
        return 0;
      }
      if (end_ >= n && stands(end_ - n)) return take(end_ - n);
      hand_over(end_);
      data_ended_ = true;
      return 0;
    }
  }
}

// Line-end marks: a CR, or a byte that an LF follows, counts once for each line end; an LF at
// the very start counts once more. Before a line start that is no LF, the marks are the number
// of lines before it. The buffer keeps the record that holds `at`, and the byte before it, so
// that the lines of a record found are at hand.
platform::IoResult TextIn::skim_find(std::span<Line> record, std::string_view last,
                                     std::uint64_t first, bool& found) {
  const std::size_t lines = record.size();
  const std::size_t n = last.size();
  std::uint64_t marks = 0;    // in front of `at`
  std::uint64_t dropped = 0;  // bytes of the data in front of the buffer
  std::size_t at = 0;
  std::size_t start = 0;  // of the record that holds `at`
  std::uint64_t lines_before = 0;
  bool first_counted = false;
  for (;;) {
    if (!first_counted && end_ > 0) {
      marks += buffer_[0] == '\n' ? 1U : 0U;
      first_counted = true;
    }
    const char* const p = buffer_.data();
    // A byte is looked at here only when the byte n further is in the buffer: the one after the
    // text, if it starts there.
    const std::size_t decided = end_ > n ? end_ - n : 0;
    for (;;) {
      if (dropped + at < first) {
        const auto quiet =
            static_cast<std::size_t>(std::min<std::uint64_t>(first - dropped, decided));
        if (at < quiet) at = skimmer_->count(p, at, quiet, marks);
      }
      at = skimmer_->skim(p, at, end_, last, marks);
      const std::size_t stop = std::min(at + skimmer_->step, decided);
      if (at >= stop) break;
      for (; at < stop; ++at) {
        if (p[at] == kCtrlZ) {
          hand_over(record_start(at, marks, lines, start, lines_before));
          return 0;
        }
        if (p[at] == last.front() && is_end_byte(p[at + n]) &&
            (at > 0 ? is_end_byte(p[at - 1]) : dropped == 0) &&
            std::memcmp(p + at, last.data(), n) == 0 && marks % lines == lines - 1) {
          take_found(record, at, n, start);
          found = true;
          if (dropped > 0) ++far_finds_;
          return 0;
        }
        if (p[at] == '\r' || p[at + 1] == '\n') ++marks;
      }
    }
    start = record_start(at, marks, lines, start, lines_before);
    const std::size_t keep = dropped == 0 && start == 0 ? 0 : start - 1;
    std::size_t got = 0;
    const platform::IoResult result = read_block(keep, got);
    at -= keep;
    start -= keep;
    dropped += keep;
    if (result != 0 || got == 0) {
      data_ended_ = result == 0;
      hand_over(start);
      return result;
    }
  }
}

// Where the record that holds the byte in front of `at` starts (the first one while `at` is
// 0): found from the line ends in front of it, and looked for backwards when it is not the one
// known already (`start`, after lines_before lines). The byte in front is the one that counts:
// data that end at a record's end leave that record as the one read last.
std::size_t TextIn::record_start(std::size_t at, std::uint64_t marks, std::size_t lines,
                                 std::size_t start, std::uint64_t& lines_before) const {
  if (at == 0) return start;
  const char* const p = buffer_.data();
  const auto ends_line = [p](std::size_t i) {
    return p[i] == '\n' || (p[i] == '\r' && p[i + 1] != '\n');
  };
  // An LF at `at` has its mark in front of it, yet ends a line after it.
  std::uint64_t ended = marks - (p[at] == '\n' ? 1U : 0U);
  const std::size_t last = at - 1;
  if (ends_line(last)) --ended;
  const std::uint64_t first = ended - ended % lines;
  if (first == lines_before) return start;
  lines_before = first;
  // Back over ended - first line ends to the one in front of the record.
  std::size_t i = last;
  for (std::uint64_t ends = ended - first + 1; ends > 0;) {
    --i;
    if (ends_line(i)) --ends;
  }
  return i + 1;
}

// The record whose last line, the searched text, starts at `at`: its lines from the last back.
void TextIn::take_found(std::span<Line> record, std::size_t at, std::size_t size,
                        std::size_t start) {
  const char* const p = buffer_.data();
  std::size_t begin = at;
  std::size_t text_end = at + size;
  for (std::size_t l = record.size(); l-- > 0;) {
    record[l] = {begin, text_end - begin};
    if (l == 0) break;
    const std::size_t line_end = begin - 1;
    text_end =
        line_end > 0 && p[line_end] == '\n' && p[line_end - 1] == '\r' ? line_end - 1 : line_end;
    begin = text_end;
    while (begin > start && !is_end_byte(p[begin - 1])) --begin;
  }
  record_ = begin;
  for (Line& line : record) line.begin -= record_;
  pos_ = at + size + 1;
  if (p[at + size] == '\r') {
    if (pos_ == end_) {
      pending_lf_ = true;
    } else if (p[pos_] == '\n') {
      ++pos_;
    }
  }
  ctrl_z_ = kNone;  // none stands in front of pos_
  unclassified_ = pos_;
}

// Leaves the rest to the plain reading, from the record start `start` on.
void TextIn::hand_over(std::size_t start) {
  if (start > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start, end_ - start);
    end_ -= start;
  }
  pos_ = 0;
  record_ = kNone;
  pending_lf_ = false;
  unclassified_ = kNone;
  classify(0);
}

}  // namespace core
