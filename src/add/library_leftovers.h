// What a killed `quernix-add --into` left in the library, found and settled by the next run
// while it holds the catalogue: a private directory that no running quernix-add holds, whose
// journal says which images it placed. An image whose raw CRC the catalogue now holds is
// completed (named in LIBRARY, its original removed); one whose record never reached the
// catalogue is taken back (its copy removed; the original never left). A directory without a
// complete journal holds only copies made before any record: they are removed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "add/output.h"

namespace add {

class Library;  // each system's own

enum class Settle { Say, Do };  // a dry run only says what it would do

struct Leftovers {
  std::string report;                 // lines for standard output, before the images' lines
  std::vector<std::string> problems;  // lines for standard error
};

Leftovers settle_leftovers(const Library& library, const std::string& catalogue,
                           const std::function<bool(std::string_view raw_crc)>& in_catalogue,
                           Settle settle, Names names);

}  // namespace add
