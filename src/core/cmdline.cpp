#include "core/cmdline.h"

namespace core::cmdline {
namespace {

bool is_separator(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

}  // namespace

std::vector<std::string> split(std::string_view command_line) {
  if (const auto nul = command_line.find('\0'); nul != std::string_view::npos) {
    command_line = command_line.substr(0, nul);
  }
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = command_line.size();
  for (;;) {
    while (i < n && is_separator(command_line[i])) ++i;
    if (i == n) return words;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !is_separator(command_line[i]))) {
      const char c = command_line[i];
      if (c != '"') {
        word.push_back(c);
        ++i;
      } else if (i + 1 < n && command_line[i + 1] == '"') {
        // The state stays as it was: "a""b c" is one word, ab c, because the pair in the middle
        // does not end the quoting.
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    }
    // The word may be empty: a pair of quotes standing alone still counts as an argument.
    words.push_back(std::move(word));
  }
}

Arguments arguments(std::vector<std::string> words) {
  Arguments taken;
  if (words.empty()) return taken;
  words.erase(words.begin());
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (words[k].size() > kMaxArgument) {
      words[k].resize(kMaxArgument);
      taken.cut.push_back(k);
    }
  }
  taken.words = std::move(words);
  return taken;
}

}  // namespace core::cmdline
