/*
 * Scans a catalogue's text in memory for its line end, its count of lines and whatever would keep
 * appended records from being found. The count and the line named for a Ctrl-Z both rest on one
 * test, whether the last line is still open.
 */
#include "add/catalogue_shape.h"

namespace add {
namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

std::string_view first_line_end(std::string_view catalogue) {
  const std::size_t at = catalogue.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\r\n";
  if (catalogue[at] == '\n') return "\n";
  // A CR that is the very last byte counts as a lone CR.
  return at + 1 < catalogue.size() && catalogue[at + 1] == '\n' ? "\r\n" : "\r";
}

bool last_line_open(std::string_view catalogue) {
  return !catalogue.empty() && catalogue.back() != '\n' && catalogue.back() != '\r';
}

std::size_t count_lines(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF is passed over and its LF counts, so "a", CR LF, "b" is one ended and one
    // open line: 2.
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++lines;
    }
  }
  return lines + (last_line_open(text) ? 1 : 0);
}

std::string shape_problem(std::string_view catalogue, std::uint64_t lines) {
  if (const std::size_t z = catalogue.find(kCtrlZ); z != std::string_view::npos) {
    // The line the Ctrl-Z stands in: one past the lines that end before it.
    const std::string_view before = catalogue.substr(0, z);
    // After "a", LF, "b" the open line is already counted, giving 2; after "a", LF one is added,
    // giving 2 again.
    const std::size_t line = count_lines(before) + (last_line_open(before) ? 0 : 1);
    return "a Ctrl-Z on line " + std::to_string(line) +
           " ends the catalogue for every lookup, so no record after it would be found";
  }
  if (lines % 3 == 0) return {};
  return std::to_string(lines) +
         " lines, not a multiple of three: the record that begins on line " +
         std::to_string(lines - lines % 3 + 1) +
         " is cut short, and every record after it would be "
         "read out of step";
}

}  // namespace add
