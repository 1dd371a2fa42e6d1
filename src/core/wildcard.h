// Wildcard matching of directory entry names, as the Windows directory search does it.
#pragma once

#include <string>
#include <string_view>

namespace core::wildcard {

// '*' stands for any run of bytes, also none, '?' for exactly one byte, and ASCII letters match
// without regard to case. A pattern that ends in ".*" also matches a name with no dot, so
// "*.*" matches every name.
bool matches(std::string_view pattern, std::string_view name);

// A pattern without '*' or '?' matches exactly the names whose folded form equals its own.
bool is_literal(std::string_view pattern);
std::string folded(std::string_view text);

}  // namespace core::wildcard
