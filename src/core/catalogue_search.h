// The search of the program catalogue: three lines a record (the full name in code page 1250,
// the file name, the raw CRC as decimal text). Decides and returns; what is shown of it, and
// when a failed read ends a run, is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "core/textin.h"
#include "platform/platform.h"

namespace core {

struct CatalogueRecord {
  std::string full_name;
  std::string file_name;
  std::string raw_crc;
};

enum class SearchOutcome { Found, NotFound, ReadFailed };

struct CatalogueSearch {
  SearchOutcome outcome = SearchOutcome::NotFound;
  platform::IoResult error = 0;  // ReadFailed: the failed read's error
  // Found: the first record whose raw CRC line equals the text searched for. NotFound: the
  // record read last, or empty texts.
  CatalogueRecord record;
};

// Reads `catalogue` from where it stands (its first byte, for a whole search) through `reader`,
// whose buffer and vector loop serve one search after another, and stops at the first record
// whose third line equals `raw_crc` byte for byte. `catalogue` stays open.
[[nodiscard]] CatalogueSearch find_raw_crc(core::TextIn& reader, platform::File& catalogue,
                                           std::string_view raw_crc);

enum class NameOutcome { Named, NotNamed, ReadFailed };

struct NameSearch {
  NameOutcome outcome = NameOutcome::NotNamed;
  platform::IoResult error = 0;  // ReadFailed: the failed read's error
};

// Whether any record whose third line equals `raw_crc` has a second line that agrees with the
// file name `file_name` (name_match.h); read as find_raw_crc reads, but record by record to the
// end. `catalogue` stays open.
[[nodiscard]] NameSearch any_record_names(core::TextIn& reader, platform::File& catalogue,
                                          std::string_view raw_crc, std::string_view file_name);

}  // namespace core
