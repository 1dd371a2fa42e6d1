// The program catalogue read once into memory, for programs that look up many raw CRCs: an
// index from a raw-CRC text to the first record whose third line it is, by the lookup's own
// line rules (platform::TextIn: LF, CR LF, lone CR; the first Ctrl-Z ends the data; bytes
// compared exactly; the first record wins), and every record in catalogue order.
//
// Records are the triplets the lookup reads: three lines each, a last partial triplet padded
// with empty lines. A last triplet of three empty lines (blank lines at the end of the file) is
// no record. Each record costs about 36 bytes here, plus its three texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace quernix {

// The value of `text` when it is the shortest decimal form of a value from 1 to 2147483647: the
// only raw CRCs an image can have.
std::optional<std::int32_t> raw_crc_value(std::string_view text);

struct IndexedRecord {
  std::string_view full_name;  // code page 1250
  std::string_view file_name;
  std::string_view raw_crc;  // the third line, as it stands
  std::uint64_t line = 0;    // of its first line, counted from 1
  std::uint64_t offset = 0;  // of its first line, in bytes from the file's start
};

// Why no image can match a record, if so.
enum class RecordReach {
  Findable,    // the first record with a raw-CRC text
  Shadowed,    // an earlier record has the same third line
  NeverFound,  // the third line is no raw-CRC text
};

class CatalogueIndex {
 public:
  using Index = std::uint32_t;

  // Reads the whole catalogue from `file`'s current position. A failed read gives its error
  // and leaves the index empty; a catalogue of more records, or of longer lines, than the index
  // counts gives the out-of-memory error.
  [[nodiscard]] platform::IoResult read(platform::File& file);

  std::size_t size() const { return records_.size(); }
  IndexedRecord record(Index i) const;
  RecordReach reach(Index i) const;

  // The first record whose third line is exactly `raw_crc`.
  std::optional<Index> find(std::string_view raw_crc) const;
  // The next record after `i` with the same third line.
  std::optional<Index> next_same(Index i) const;

  // The lines of the catalogue as the lookup reads them, before the data end.
  std::uint64_t line_count() const { return lines_; }

 private:
  struct Stored {
    std::uint64_t offset;
    std::size_t text;  // where its three texts start in texts_
    std::uint32_t full_name_size;
    std::uint32_t file_name_size;
  };
  static constexpr Index kNone = static_cast<Index>(-1);

  std::string_view raw_crc_of(Index i) const;
  std::size_t slot_of(std::string_view raw_crc) const;
  void build_table();

  std::string texts_;  // every record's three texts, one after another
  std::vector<Stored> records_;
  std::vector<Index> same_;   // per record: the next with the same third line, or kNone
  std::vector<Index> table_;  // open addressing: a record that starts a run of same texts
  std::uint64_t lines_ = 0;
};

}  // namespace quernix
