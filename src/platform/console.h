// Standard output and standard error as a companion program's report writes them: bytes as they
// are (no line-end translation), whole writes, and what the user's settings say about them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;
  // Hands all of `bytes` to the stream; false with the system's words when it takes no more.
  virtual bool write_out(std::string_view bytes, std::string& reason) = 0;
  virtual bool write_err(std::string_view bytes) = 0;
  // Standard error is a terminal, watched by a person.
  virtual bool error_is_terminal() const = 0;
  // The user's character set is UTF-8: the locale on POSIX; always on Windows, where a console
  // is handed the characters of the UTF-8 text and a file or a pipe gets UTF-8.
  virtual bool utf8_locale() const = 0;
};

std::unique_ptr<Console> open_console();

}  // namespace platform
