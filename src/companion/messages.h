// The messages of a companion program for people: each line begins with the program's own name
// and ends as the system's text lines do.
#pragma once

#include <string>
#include <string_view>

namespace companion {

// Windows text ends a line with CR LF; POSIX with LF.
#ifdef _WIN32
inline constexpr std::string_view kLineEnd = "\r\n";
#else
inline constexpr std::string_view kLineEnd = "\n";
#endif

class Messages {
 public:
  explicit constexpr Messages(std::string_view program) noexcept : program_(program) {}

  std::string_view program() const noexcept { return program_; }
  // "PROGRAM: text" and the line end.
  std::string line(std::string_view text) const;
  // The usage error of `reason` ("ARG: no such option"), pointing to the help.
  std::string usage_error(std::string_view reason) const;

 private:
  std::string_view program_;
};

// `text`, whose lines end with LF, with the system's line ends.
std::string lines_for_people(std::string_view text);

}  // namespace companion
