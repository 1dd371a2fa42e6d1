// The rules of a DEL line: the quoting of the name, written and read back, and the names that
// cannot be quoted safely.
#include "core/batch_line.h"

namespace core {

std::string batch_line(std::string_view name) {
  std::string line = "DEL \"";
  for (const char c : name) {
    line.push_back(c);
    if (c == '%') line.push_back('%');  // a batch file reads a single % as a variable
  }
  line.push_back('"');
  return line;
}

std::optional<std::string> batch_line_name(std::string_view line) {
  constexpr std::string_view kHead = "DEL \"";
  if (line.size() < kHead.size() + 1 || !line.starts_with(kHead) || !line.ends_with('"')) {
    return std::nullopt;
  }
  const std::string_view quoted = line.substr(kHead.size(), line.size() - kHead.size() - 1);
  std::string name;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '%') {
      // Every percent sign is written doubled; a single one is a batch variable.
      if (i + 1 == quoted.size() || quoted[i + 1] != '%') return std::nullopt;
      ++i;
    }
    name.push_back(quoted[i]);
  }
  return name;
}

bool batch_safe(std::string_view name) {
  // A wildcard deletes more than the one file; a backslash, slash or colon reaches another
  // folder or drive; < > | are refused by cmd even when quoted; cmd with delayed expansion
  // (`cmd /v:on`, `setlocal enabledelayedexpansion`, or the registry's default) drops a `!`
  // even within quotes, and no escape survives both ways of reading the line.
  static constexpr std::string_view kRefused = "\"*?\\/:<>|!";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      return false;
    }
  }
  // Windows drops a trailing dot or blank from a name, so the line would name another file.
  return name.empty() || (!name.ends_with('.') && !name.ends_with(' '));
}

}  // namespace core
