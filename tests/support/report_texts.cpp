/*
 * Builds the expected report texts as literals, so a test compares the program's output with a
 * spelling of its own. Texts that the program writes in several statements come as vectors, one
 * element a statement, and the joined form is made from them. Each function depends on its
 * arguments alone and keeps no state.
 */
#include "support/report_texts.h"

namespace fixtures {

std::vector<std::string> closing_statements() { return {"\r\n", "QUERNIX Ready...\r\n"}; }

std::vector<std::string> found_statements(std::string_view name, std::string_view full_as_shown,
                                          std::string_view file, std::string_view crc) {
  return {std::string(name) + " :\r\n",
          " A keresett program teljes neve: " + std::string(full_as_shown) + "\r\n",
          " A keresett program fileneve   : " + std::string(file) + "\r\n",
          " A keresett program Raw CRC-je : " + std::string(crc) + "\r\n"};
}

std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc) {
  std::string text;
  // Joining the statements keeps both forms the same: a changed label needs changing only in
  // found_statements.
  for (const std::string& statement : found_statements(name, full_as_shown, file, crc)) {
    text += statement;
  }
  return text;
}

std::string found(std::string_view name, const Record& record) {
  return found(name, record.full, record.file, record.crc);
}

std::string not_found(std::string_view name, std::int64_t fcrc) {
  // A hex escape takes in every hex digit that follows it; these two end properly because g and z
  // are not hex digits.
  return "!!! Ez a program (" + std::string(name) + ") (" + std::to_string(fcrc) +
         ") m\x82g nem szerepel az adatb\xA0zisban!\r\n";
}

std::string open_error(std::string_view name) {
  return "Input file (" + std::string(name) + ") open error. Skipped...\r\n";
}

namespace {
std::string field12(std::string_view name) {
  // Right-aligns to 12 columns: an 8-character name gets 4 spaces. Sizes are unsigned, so the test
  // must come before the subtraction, which would wrap for a longer name.
  return std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + std::string(name);
}
}  // namespace

std::string not_cas(std::string_view name) {
  return field12(name) + " file isn't a valid CAS file. Skipped...\r\n";
}

std::string bad_header(std::string_view name) {
  return field12(name) + " file isn't have a valid CAS header. Skipped...\r\n";
}

std::string del_line(std::string_view name) {
  std::string line = "DEL \"";
  for (const char c : name) {
    line.push_back(c);
    // In a batch file %% stands for one percent sign, so A%1.CAS is written as A%%1.CAS.
    if (c == '%') line.push_back('%');
  }
  return line + "\"\r\n";
}

std::string cut_argument(std::string_view argument) {
  if (argument.size() <= 255) return {};
  return "quernix: " + std::string(argument.substr(0, 255)) +
         ": cut to its first 255 bytes: an argument is at most 255 bytes\r\n";
}

}  // namespace fixtures
