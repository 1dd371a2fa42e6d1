// The journal of `quernix-add --into`: written into the run's private directory in LIBRARY and
// flushed after every image has its copy there under a hidden name and before any record is
// appended, so that the next run can tell what a killed run left and complete it. Each field is
// its length, a colon and its bytes, then a line end, so that any name survives; the last line
// says that the journal is complete.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace add {

inline constexpr const char* kJournalName = "journal";

// The prefix of quernix-add's private folders in a library, which hold the copies and the
// journal.
inline constexpr std::string_view kStagingPrefix = ".quernix-add-";

// What became of one image of the journal.
struct Settling {
  bool done = false;    // named in LIBRARY and its original gone, or taken back
  std::string problem;  // else why not, in words after the image's path
};

struct JournalEntry {
  std::string staged;               // its name in the private directory
  std::string final_name;           // its name in LIBRARY
  std::string original;             // the image's path, from the root
  platform::FileIdentity identity;  // of the image that was checked
  std::string raw_crc;              // the record's raw CRC line
};

struct Journal {
  std::string catalogue;  // the catalogue's path, from the root
  std::vector<JournalEntry> entries;
};

std::string journal_text(const Journal& journal);

// False for a journal that was not written to its end (or is no journal).
bool read_journal(std::string_view text, Journal& journal);

}  // namespace add
