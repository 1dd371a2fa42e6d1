// Fixture files and the expected bytes of the program's reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

namespace e2e {

// The fixtures shared with the unit tests, the fuzzers and the benchmarks.
using fixtures::cas_image;
using fixtures::catalogue;
using fixtures::game_image;
using fixtures::kGameCrc;
using fixtures::lines;
using fixtures::Record;
using fixtures::report_number;

// What the program writes.
inline constexpr std::string_view kPrompt = "Keresett CRC: ";
inline constexpr std::string_view kClosing = "\r\nQUERNIX Ready...\r\n";
std::string found(std::string_view name, const Record& record);
std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc);
std::string not_found(std::string_view name, std::int64_t fcrc);
std::string open_error(std::string_view name);
std::string not_cas(std::string_view name);
std::string bad_header(std::string_view name);
std::string del_line(std::string_view name);

class Running;
// Waits for the prompt of a query-mode run, types `typed` and waits for its wait for ENTER;
// false when either does not come.
bool answer_query(Running& program, std::string_view typed);

}  // namespace e2e
