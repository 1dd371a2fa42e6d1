#include "torol_batch.h"

#include "batch_line.h"

namespace torol {

std::optional<std::string> parse_del_line(std::string_view line) {
  constexpr std::string_view kHead = "DEL \"";
  if (line.size() < kHead.size() + 1 || !line.starts_with(kHead) || !line.ends_with('"')) {
    return std::nullopt;
  }
  const std::string_view quoted = line.substr(kHead.size(), line.size() - kHead.size() - 1);
  std::string name;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '%') {
      // The scan doubles every percent sign; a single one is a batch variable.
      if (i + 1 == quoted.size() || quoted[i + 1] != '%') return std::nullopt;
      ++i;
    }
    name.push_back(quoted[i]);
  }
  if (name.empty()) return std::nullopt;
  // A name with a slash is passed on: the runner gives it its own, plainer reason.
  if (name.find('/') == std::string::npos && !quernix::batch_safe(name)) return std::nullopt;
  return name;
}

std::vector<BatchLine> read_batch(std::string_view text) {
  std::vector<BatchLine> lines;
  while (!text.empty()) {
    BatchLine line;
    line.number = lines.size() + 1;
    const std::size_t end = text.find('\n');
    if (end != std::string_view::npos) {
      std::string_view body = text.substr(0, end);
      if (body.ends_with('\r')) body.remove_suffix(1);
      line.name = parse_del_line(body);
      text.remove_prefix(end + 1);
    } else {
      text = {};
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace torol
