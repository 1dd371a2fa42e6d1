#include "torol/torol_batch.h"

#include <algorithm>
#include <cstring>

#include "core/batch_line.h"

namespace torol {

std::optional<std::string> parse_del_line(std::string_view line) {
  std::optional<std::string> name = core::batch_line_name(line);
  if (!name || name->empty()) return std::nullopt;
  // A name with a slash is passed on: the runner gives it its own, plainer reason.
  if (name->find('/') == std::string::npos && !core::batch_safe(*name)) return std::nullopt;
  return name;
}

namespace {

// A line whose LF has been taken off.
std::optional<std::string> name_of(std::string_view body) {
  if (body.ends_with('\r')) body.remove_suffix(1);
  return parse_del_line(body);
}

}  // namespace

std::vector<BatchLine> read_batch(std::string_view text) {
  std::vector<BatchLine> lines;
  while (!text.empty()) {
    BatchLine line;
    line.number = lines.size() + 1;
    const std::size_t end = text.find('\n');
    if (end != std::string_view::npos) {
      line.name = name_of(text.substr(0, end));
      text.remove_prefix(end + 1);
    } else {
      text = {};
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool BatchReader::fill() {
  if (ended_) return false;
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  std::size_t got = 0;
  error_ = read_(std::span<char>(buffer_).subspan(end_), got);
  if (error_ != 0 || got == 0) {
    ended_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool BatchReader::next(BatchLine& line) {
  line = BatchLine{};
  bool too_long = false;
  std::size_t searched = begin_;
  for (;;) {
    const char* from = buffer_.data() + searched;
    if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - searched))) {
      const auto at = static_cast<std::size_t>(lf - buffer_.data());
      line.number = ++number_;
      if (!too_long) line.name = name_of({buffer_.data() + begin_, at - begin_});
      begin_ = at + 1;
      return true;
    }
    if (end_ - begin_ >= kLongest) {  // no line the scan writes: read on to its end
      too_long = true;
      begin_ = end_ = 0;
    }
    const std::size_t pending = end_ - begin_;  // searched already; at the start once filled
    if (!fill()) {
      if (pending == 0 && !too_long) return false;
      line.number = ++number_;  // a last line without its line end
      begin_ = end_ = 0;
      return true;
    }
    searched = pending;
  }
}

}  // namespace torol
