// The program catalogue read once into memory, for programs that look up many raw CRCs: an
// index from a raw-CRC text to the first record whose third line it is, by the lookup's own
// line rules (core::TextIn: LF, CR LF, lone CR; the first Ctrl-Z ends the data; bytes
// compared exactly; the first record wins), and every record in catalogue order.
//
// Records are the triplets the lookup reads: three lines each, a last partial triplet padded
// with empty lines. A last triplet of three empty lines (blank lines at the end of the file) is
// no record to read(). Each record costs about 34 bytes here, plus its three texts.
//
// An index that keeps offsets only is built by the lookup itself while it reads the catalogue
// (add, then finish): a hash of each record's third line and where the record starts, about 30
// bytes a record. It names the records that may match; the lookup reads them from the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace core {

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

// What the index keeps of each record.
enum class IndexKeeps {
  Texts,    // the three texts: the index answers by itself
  Offsets,  // a hash of the third line and the offset: find() names candidates to read
};

class CatalogueIndex {
 public:
  using Index = std::uint32_t;

  // The most records an index of offsets takes: past them, the lookup goes without one.
  static constexpr std::size_t kMaxOffsetRecords = 10'000'000;

  explicit CatalogueIndex(IndexKeeps keeps = IndexKeeps::Texts) : keeps_(keeps) {}

  // Reads the whole catalogue from `file`'s current position; `size_hint`, the file's size when
  // known, lets the texts be held without ever being moved. A failed read gives its error and
  // leaves the index empty; a catalogue of more records, or of longer lines, than the index
  // counts gives the out-of-memory error.
  // It makes an index that keeps the texts.
  [[nodiscard]] platform::IoResult read(platform::File& file, std::uint64_t size_hint = 0);

  // Offsets only: the next record, in catalogue order, that starts at `offset` and has
  // `raw_crc` as its third line; false, with nothing added, past kMaxOffsetRecords. finish()
  // makes the records found.
  [[nodiscard]] bool add(std::uint64_t offset, std::string_view raw_crc);
  void finish() { build_table(); }
  // Room for about this many records to come, so that add() seldom moves them.
  void reserve(std::size_t records);

  std::size_t size() const {
    return keeps_ == IndexKeeps::Texts ? records_.size() : offsets_.size();
  }
  // The texts are empty in an index of offsets.
  IndexedRecord record(Index i) const;
  std::uint64_t offset(Index i) const {
    return keeps_ == IndexKeeps::Texts ? records_[i].offset : offsets_[i];
  }
  // Of an index that keeps the texts.
  RecordReach reach(Index i) const;

  // The first record whose third line is exactly `raw_crc`; in an index of offsets, the first
  // whose third line has the same hash, which the caller compares.
  std::optional<Index> find(std::string_view raw_crc) const;
  // The next record after `i` with the same third line (or hash).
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
  std::size_t slot_of_key(std::uint64_t key) const;
  void build_table();

  IndexKeeps keeps_;

  std::string texts_;           // every record's three texts, one after another
  std::deque<Stored> records_;  // in blocks: growing never copies what is there
  std::vector<Index> same_;     // per record: the next with the same third line, or kNone
  std::vector<Index> table_;    // open addressing: a record that starts a run of same texts
  // An index of offsets: per record where its first line starts, and the hash of its third.
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint64_t> keys_;
  std::uint64_t lines_ = 0;
};

}  // namespace core
