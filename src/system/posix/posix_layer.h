// What the parts of the POSIX layer share among themselves: the fault handlers, the directory
// search and the standard-stream placeholders, each in a file of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

// Reports a fault (a bad address, a division by zero, a stack overflow) as a fatal stop and ends
// the process; a write to a closed pipe or beyond the file-size limit fails as a write instead.
// `person_reads_errors`: standard error is a terminal, asked now, as the handler cannot ask.
void install_fault_handlers(bool person_reads_errors);

struct Listing;

// The directory searches of a run. The first search of a directory reads it as it goes,
// holding nothing; the next one of the same directory reads it once, for all that follow.
class DirectorySearches {
 public:
  DirectorySearches();
  DirectorySearches(const DirectorySearches&) = delete;
  DirectorySearches& operator=(const DirectorySearches&) = delete;
  ~DirectorySearches();

  // Starts the search for `pattern`, delivering its first entry into `rec` (whose search is
  // closed): 0, or the status that ends the search.
  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes, SEARCHREC& rec);

 private:
  std::string searched_directory_;          // of the search before
  std::shared_ptr<const Listing> listing_;  // that directory, once searched twice
};

}  // namespace platform::posix
