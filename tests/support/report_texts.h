// The texts the program writes, as its users read them, for the unit and end-to-end tests alike:
// its prompts and closing lines, each report on a candidate, and the DEL line. Each is spelled
// out here once, from what the user sees, never taken from the program under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

namespace fixtures {

// The prompt of query mode, and its wait for ENTER.
inline constexpr std::string_view kPrompt = "Keresett CRC: ";
inline constexpr std::string_view kEnter = "ENTER";
// The closing lines of every run: an empty line, then "QUERNIX Ready...".
inline constexpr std::string_view kClosing = "\r\nQUERNIX Ready...\r\n";
// The same as the program's two write statements.
std::vector<std::string> closing_statements();

// The report that `name` is the catalogue's record: four write statements, the name, then the
// full name (as the console shows it), the file name and the raw CRC.
std::vector<std::string> found_statements(std::string_view name, std::string_view full_as_shown,
                                          std::string_view file, std::string_view crc);
// The same in one text.
std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc);
// The same for a record whose full name shows as it is stored.
std::string found(std::string_view name, const Record& record);

std::string not_found(std::string_view name, std::int64_t fcrc);
std::string open_error(std::string_view name);
std::string not_cas(std::string_view name);
std::string bad_header(std::string_view name);
// The DEL line of the delete batch for `name`, with its CR LF; every % doubled.
std::string del_line(std::string_view name);

// The line on standard error for an argument longer than 255 bytes, which names it by the first
// 255 bytes that the run goes on with; empty for an argument that is not cut.
std::string cut_argument(std::string_view argument);

// What quernix-add says on standard error once a run adds records without --into.
inline constexpr std::string_view kAddKeepsNoCopy =
    "quernix-add: the catalogue keeps no copy of the images it records: keep them, or add them "
    "with --into LIBRARY\n";

}  // namespace fixtures
