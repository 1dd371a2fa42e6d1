// The lines of the delete batch as quernix-torol reads them back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torol {

struct BatchLine {
  std::size_t number = 0;           // from 1
  std::optional<std::string> name;  // empty for a line the scan does not write
};

// The name of a line `DEL "NAME"` (its line end already taken off), `%%` read as `%`; nothing
// for any other line, also for a name the scan would not have written.
std::optional<std::string> parse_del_line(std::string_view line);

// Every line of the batch, each ended by LF or CR LF; a last line without its line end is
// not a line the scan writes.
std::vector<BatchLine> read_batch(std::string_view text);

}  // namespace torol
