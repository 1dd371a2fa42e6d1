// The rules of a DEL line: the quoting of the name, and the names that cannot be quoted safely.
#include "batch_line.h"

namespace quernix {

std::string batch_line(std::string_view name) {
  std::string line = "DEL \"";
  for (const char c : name) {
    line.push_back(c);
    if (c == '%') line.push_back('%');  // a batch file reads a single % as a variable
  }
  line.push_back('"');
  return line;
}

bool batch_safe(std::string_view name) {
  // A wildcard deletes more than the one file; a backslash, slash or colon reaches another
  // folder or drive; < > | are refused by cmd even when quoted.
  static constexpr std::string_view kRefused = "\"*?\\/:<>|";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32 || kRefused.find(c) != std::string_view::npos) {
      return false;
    }
  }
  // Windows drops a trailing dot or blank from a name, so the line would name another file.
  return name.empty() || (!name.ends_with('.') && !name.ends_with(' '));
}

}  // namespace quernix
