// The catalogue lookup of quernix and quernix-torol, which keeps an index of the catalogue from
// one lookup to the next. Every lookup opens and locks the catalogue itself; the index answers
// only while the open file is the very one, unchanged, that a reading built it from, and that
// reading began clearly after the file's last change. Whatever the index answers is what
// reading afresh gives, but for a read failure in the part it skips.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/catalogue_index.h"
#include "core/catalogue_search.h"
#include "core/textin.h"
#include "platform/platform.h"

namespace core {

// Times within this much of the moment a reading begins are too fresh to trust: the file may
// change again without its times moving (file systems keep them in steps of up to 2 s).
inline constexpr std::int64_t kRacyWindowNs = 2'000'000'000;

// A catalogue file whose times do not show every change after a reading that begins at `now`.
bool racy(const platform::FileState& state, std::int64_t now_ns);

// The index of the catalogue, and the state of the file it was read from.
struct KeptIndex {
  std::optional<core::CatalogueIndex> index;
  platform::FileState state;
  // The state of the catalogue at the lookup before, read without an index: a second lookup
  // in the same state builds one, so that a run of a single lookup costs no more than it did.
  std::optional<platform::FileState> seen;
};

// How the last lookup was answered, for tests.
enum class LookupRoad {
  Afresh,          // read as without an index, none built
  AfreshIndexed,   // read afresh, the index built while reading: the second lookup in a state
  ByIndex,         // the index answered
  MismatchAfresh,  // the index named a record the file no longer holds: read afresh
};

// Looks `raw_crc` up in the open `catalogue`, as find_raw_crc does: by `kept` when it answers
// for this file, else read afresh, and indexed anew where the file allows from the second lookup
// in the same state on. `catalogue` stays open.
[[nodiscard]] core::CatalogueSearch look_up(core::TextIn& reader, platform::File& catalogue,
                                            std::string_view raw_crc, KeptIndex& kept,
                                            LookupRoad* road = nullptr);

// What a lookup of a raw CRC for a named file answers: the first record of the raw CRC (as
// look_up), and whether any record of it has a file-name line that agrees with the file's name
// (names_agree), as find_raw_crc and then any_record_names would answer.
struct NamedSearch {
  CatalogueSearch search;
  bool named = false;  // only when search.outcome is Found
};

// look_up, answering also whether a record of `raw_crc` names `file_name`: by the index, each
// record of the raw CRC is read from the file until one names it; read afresh, the reading goes
// on past the first record until one does, or to the end.
[[nodiscard]] NamedSearch look_up_naming(core::TextIn& reader, platform::File& catalogue,
                                         std::string_view raw_crc, std::string_view file_name,
                                         KeptIndex& kept, LookupRoad* road = nullptr);

// The same answer from an index that keeps the texts (a catalogue read once into memory).
[[nodiscard]] NamedSearch look_up_naming(const CatalogueIndex& index, std::string_view raw_crc,
                                         std::string_view file_name);

// As find_raw_crc, and reads on to the data end to add every record to `index` (one of
// offsets). `complete` tells whether it holds every record: a failed read after the end test of
// the record found is no failure of the search, but leaves the index incomplete, as does a
// catalogue of more records than an index takes.
[[nodiscard]] core::CatalogueSearch find_raw_crc_indexing(core::TextIn& reader,
                                                          platform::File& catalogue,
                                                          std::string_view raw_crc,
                                                          core::CatalogueIndex& index,
                                                          bool& complete);

}  // namespace core
