/*
 * Builds the lines a program shows to people and converts LF line ends to the system's own.
 */
#include "companion/messages.h"

namespace companion {

std::string Messages::line(std::string_view text) const {
  std::string out(program_);
  out += ": ";
  out += text;
  out += kLineEnd;
  return out;
}

// Program `prog` and reason "-x: no such option" give "prog: -x: no such option (see prog --help)"
// and the line end.
std::string Messages::usage_error(std::string_view reason) const {
  std::string text(reason);
  text += " (see ";
  text += program_;
  text += " --help)";
  return line(text);
}

std::string lines_for_people(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') {
      out += kLineEnd;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace companion
