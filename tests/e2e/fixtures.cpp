/*
 * Builds the texts that the program is expected to write, byte for byte, and plays one query
 * against a running program. The reports hold accented letters as console code page bytes such as
 * \x82 and \xA0, so they must be compared as bytes and not as UTF-8.
 */
#include "fixtures.h"

#include "harness.h"

namespace e2e {

std::string found(std::string_view name, const Record& record) {
  return found(name, record.full, record.file, record.crc);
}

std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc) {
  std::string text;
  text.append(name).append(" :\r\n");
  text.append(" A keresett program teljes neve: ").append(full_as_shown).append("\r\n");
  text.append(" A keresett program fileneve   : ").append(file).append("\r\n");
  text.append(" A keresett program Raw CRC-je : ").append(crc).append("\r\n");
  return text;
}

std::string not_found(std::string_view name, std::int64_t fcrc) {
  return "!!! Ez a program (" + std::string(name) + ") (" + std::to_string(fcrc) +
         ") m\x82g nem szerepel az adatb\xA0zisban!\r\n";
}

std::string open_error(std::string_view name) {
  return "Input file (" + std::string(name) + ") open error. Skipped...\r\n";
}

namespace {
std::string field12(std::string_view name) {
  // Pads on the left to 12 characters: "T.CAS" gets seven blanks. A longer name stays whole, and
  // the size test keeps the unsigned subtraction from wrapping.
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
    // In a batch file a doubled percent sign stands for one, so `A%B` becomes `DEL "A%%B"`.
    if (c == '%') line.push_back('%');
  }
  return line + "\"\r\n";
}

bool answer_query(Running& program, std::string_view typed) {
  // Waits first, because the output must end with the prompt at that moment. `typed` has to bring
  // its own line end.
  if (!program.wait_for_output(kPrompt)) return false;
  program.send(typed);
  return program.wait_for_output("ENTER");
}

}  // namespace e2e
