// Splitting of a command line that arrives as one byte string, as a Windows program gets it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core::cmdline {

inline constexpr std::size_t kMaxArgument = 255;

// All words, the program's name first. Bytes 1 to 32 separate words outside double quotes; a
// quote flips the quoted state, a pair of quotes adds nothing and keeps it; a NUL ends the
// string; a backslash is an ordinary byte.
std::vector<std::string> split(std::string_view command_line);

// The arguments as the program takes them: the words after the program's name, each cut to its
// first 255 bytes, and which of them were longer (their positions among the arguments), so
// that the cut can be said.
struct Arguments {
  std::vector<std::string> words;
  std::vector<std::size_t> cut;
};
Arguments arguments(std::vector<std::string> words);

}  // namespace core::cmdline
