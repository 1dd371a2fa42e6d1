// How the suite starts quernix-report, and the line ends of its texts for people.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// The command that starts quernix-report: QUERNIX_REPORT_CMD (such as "wine .../x.exe") or the
// program built with the suite.
inline std::vector<std::string> report_command() {
  std::vector<std::string> words;
  if (const char* command = std::getenv("QUERNIX_REPORT_CMD"); command != nullptr && *command) {
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
  } else {
    words.emplace_back(QUERNIX_REPORT_BINARY);
  }
  return words;
}

inline Outcome report(const Sandbox& box, const std::vector<std::string>& args,
                      RunOptions options = {}) {
  options.command = report_command();
  options.capture = "report";
  return run(box, args, "", options);
}

// Lines for people end as the system's do.
inline std::string ends(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_program() ? "\r\n" : std::string(1, c);
  return out;
}

}  // namespace e2e
