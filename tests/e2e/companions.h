// How the end-to-end suites start the companion programs.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace e2e {

// The command that starts quernix-report: QUERNIX_REPORT_CMD (such as "wine
// .../quernix-report.exe") or the program built with the suite.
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

inline Outcome run_report(const Sandbox& box, const std::vector<std::string>& args,
                          RunOptions options = {}) {
  options.command = report_command();
  options.capture = "report";
  return run(box, args, "", options);
}

inline Outcome run_add(const Sandbox& box, const std::vector<std::string>& args,
                       RunOptions options = {}) {
  options.command = {QUERNIX_ADD_BINARY};
  options.capture = "add";
  if (!options.locale) options.locale = "C";
  return run(box, args, "", options);
}

inline Outcome run_torol(const Sandbox& box, const std::vector<std::string>& args,
                         RunOptions options = {}) {
  options.command = {QUERNIX_TOROL_BINARY};
  options.capture = "torol";
  return run(box, args, "", options);
}

inline constexpr std::string_view kReportTsvHeader =
    "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of\treason\n";

}  // namespace e2e
