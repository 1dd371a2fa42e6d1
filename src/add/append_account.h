// What an append did to the catalogue, in words: its size before and after, so that a user can
// cut it back (truncate -s BEFORE), also when the report that follows cannot be made or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "add/output.h"

namespace add {

struct AppendAccount {
  // The line that ends --apply's report.
  std::string sizes_line;
  // Said first when the report fails after the append (without the program's name and the
  // line end).
  std::string appended;
};

// Made before the append, so that a failure after it has its words ready.
AppendAccount account_of(const std::string& catalogue, bool existed, std::int64_t before,
                         std::size_t appended_bytes, std::size_t records, Names names);

}  // namespace add
