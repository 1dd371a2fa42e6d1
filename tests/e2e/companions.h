// How the end-to-end suites start the companion programs.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// The command that starts a companion: the environment variable `variable` (such as
// QUERNIX_REPORT_CMD="wine .../quernix-report.exe") when it is set, else `built`, the program
// built with the suite.
inline std::vector<std::string> companion_command(const char* variable, const char* built) {
  std::vector<std::string> words;
  if (const char* command = std::getenv(variable); command != nullptr && *command) {
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
  } else {
    words.emplace_back(built);
  }
  return words;
}

inline std::vector<std::string> report_command() {
  return companion_command("QUERNIX_REPORT_CMD", QUERNIX_REPORT_BINARY);
}
inline std::vector<std::string> torol_command() {
  return companion_command("QUERNIX_TOROL_CMD", QUERNIX_TOROL_BINARY);
}
inline std::vector<std::string> add_command() {
  return companion_command("QUERNIX_ADD_CMD", QUERNIX_ADD_BINARY);
}

// True when that companion runs as a Windows program.
inline bool windows_companion(const std::vector<std::string>& command) {
  return command.back().ends_with(".exe");
}
inline bool windows_add() { return windows_companion(add_command()); }

// A text of quernix-add's, written here with LF, as the program under test ends its lines:
// CR LF on Windows.
inline std::string add_lines(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_add() ? "\r\n" : std::string(1, c);
  return out;
}
// A path written here with `/`, as quernix-add under test forms it: `\` on Windows.
inline std::string add_path(std::string_view path) {
  std::string out(path);
  if (windows_add()) std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

inline Outcome run_report(const Sandbox& box, const std::vector<std::string>& args,
                          RunOptions options = {}) {
  options.command = report_command();
  options.capture = "report";
  return run(box, args, "", options);
}

inline Outcome run_add(const Sandbox& box, const std::vector<std::string>& args,
                       RunOptions options = {}) {
  options.command = add_command();
  options.capture = "add";
  // Wine needs a UTF-8 locale for the Unix names it gives a Windows program.
  if (!options.locale) options.locale = windows_add() ? "C.UTF-8" : "C";
  return run(box, args, "", options);
}

inline Outcome run_torol(const Sandbox& box, const std::vector<std::string>& args,
                         RunOptions options = {}) {
  options.command = torol_command();
  options.capture = "torol";
  return run(box, args, "", options);
}

inline constexpr std::string_view kReportTsvHeader =
    "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of\treason\n";

}  // namespace e2e
