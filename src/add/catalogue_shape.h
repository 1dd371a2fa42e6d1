// What quernix-add must know of a catalogue before it appends to it: the line end its records
// take, and whether records appended after its last line would be read as records at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace add {

// The line end of the catalogue's first line, which the appended records take: CR LF, LF or a
// lone CR, and CR LF for a catalogue without any line end yet.
std::string_view first_line_end(std::string_view catalogue);

// Whether the last line of a catalogue needs a line end before a record can follow it.
bool last_line_open(std::string_view catalogue);

// The lines of `text` as a lookup reads them (LF, CR LF and a lone CR each end one; a last line
// needs no line end), up to its end.
std::size_t count_lines(std::string_view text);

// Why records appended to `catalogue`, of `lines` lines as a lookup reads them, would not be
// found, or empty when they would: a Ctrl-Z anywhere ends every lookup's reading there, and a
// count of lines that is not a multiple of three shifts every record after it. The reason
// names the line.
std::string shape_problem(std::string_view catalogue, std::uint64_t lines);

}  // namespace add
