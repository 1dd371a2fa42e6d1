// The wildcard matcher agrees with a plain dynamic-programming reading of the same pattern, and
// with the folded-name lookup for a pattern without wildcards.
#include <cstdlib>
#include <vector>

#include "core/wildcard.h"

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool reference_match(std::string_view p, std::string_view n) {
  // m[i][j]: the first i pattern bytes match the first j name bytes.
  std::vector<std::vector<bool>> m(p.size() + 1, std::vector<bool>(n.size() + 1, false));
  m[0][0] = true;
  for (std::size_t i = 1; i <= p.size(); ++i) {
    for (std::size_t j = 0; j <= n.size(); ++j) {
      if (p[i - 1] == '*') {
        m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
      } else if (j > 0) {
        m[i][j] = m[i - 1][j - 1] && (p[i - 1] == '?' || fold(p[i - 1]) == fold(n[j - 1]));
      }
    }
  }
  return m[p.size()][n.size()];
}

}  // namespace

// Input: pattern, a NUL, the name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  if (nul == std::string_view::npos || size > 512) return 0;
  const std::string_view pattern = all.substr(0, nul);
  const std::string_view name = all.substr(nul + 1);
  bool expected = reference_match(pattern, name);
  if (!expected && pattern.ends_with(".*") && name.find('.') == std::string_view::npos) {
    expected = reference_match(pattern.substr(0, pattern.size() - 2), name);
  }
  if (core::wildcard::matches(pattern, name) != expected) std::abort();
  // A pattern without wildcards is looked up by its folded form instead of matched.
  if (core::wildcard::is_literal(pattern) &&
      (core::wildcard::folded(pattern) == core::wildcard::folded(name)) != expected) {
    std::abort();
  }
  return 0;
}
