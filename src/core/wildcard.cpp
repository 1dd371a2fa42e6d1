/*
 * Matches whole names against patterns of '*' and '?', ignoring the case of ASCII letters only. A
 * pattern ending in ".*" gets a second try without that ending when the name has no dot.
 */
#include "core/wildcard.h"

namespace core::wildcard {
namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Greedy matching that backtracks only to the last '*': linear in the usual case, never
// exponential.
bool match_plain(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last '*' take one more character and retries. For "*ab" and "aab", 'b' fails at n
      // = 1, so matching resumes with p = 1, n = 1 and succeeds.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool matches(std::string_view pattern, std::string_view name) {
  if (match_plain(pattern, name)) return true;
  // So "readme.*" also matches "README".
  return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
         match_plain(pattern.substr(0, pattern.size() - 2), name);
}

bool is_literal(std::string_view pattern) {
  return pattern.find_first_of("*?") == std::string_view::npos;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = fold(c);
  return out;
}

}  // namespace core::wildcard
