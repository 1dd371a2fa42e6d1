// The program catalogue read once into memory, for programs that look up many raw CRCs: an
// index from a raw-CRC text to the first record whose third line it is, by the lookup's own
// line rules (core::TextIn: LF, CR LF, lone CR; the first Ctrl-Z ends the data; bytes
// compared exactly; the first record wins), and every record in catalogue order.
//
// Records are the triplets the lookup reads: three lines each, a last partial triplet padded
// with empty lines. A last triplet of three empty lines (blank lines at the end of the file) is
// no record to read(). An index of texts points into the catalogue's bytes, read whole once or
// held by the caller, and copies no line: about 6 bytes a record besides them (where every
// eighth record starts, and a table of 32-bit words: a slot picked by the 64-bit key of the
// third line, and in it the record's number beside more bits of that key, so that a probe
// compares texts only where they agree).
//
// An index that keeps offsets only is built by the lookup itself while it reads the catalogue
// (add, then finish): a hash of each record's third line and where the record starts, about 30
// bytes a record. It names the records that may match; the lookup reads them from the file.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // An index of texts points into its bytes: moved, never copied.
  CatalogueIndex(CatalogueIndex&&) noexcept = default;
  CatalogueIndex& operator=(CatalogueIndex&&) noexcept = default;
  CatalogueIndex(const CatalogueIndex&) = delete;
  CatalogueIndex& operator=(const CatalogueIndex&) = delete;
  ~CatalogueIndex() = default;

  // Reads the whole catalogue from `file`'s current position, up to the first Ctrl-Z, and keeps
  // its bytes; `size_hint`, the file's size when known, lets them be held without ever being
  // moved. A failed read gives its error and leaves the index empty; a catalogue of more
  // records than the index counts, or more bytes than memory holds, gives the out-of-memory
  // error. It makes an index that keeps the texts.
  [[nodiscard]] platform::IoResult read(platform::File& file, std::uint64_t size_hint = 0);
  // The same from bytes the caller holds, which must outlive the index.
  [[nodiscard]] platform::IoResult index(std::string_view bytes);

  // Offsets only: the next record, in catalogue order, that starts at `offset` and has
  // `raw_crc` as its third line; false, with nothing added, past kMaxOffsetRecords. finish()
  // makes the records found.
  [[nodiscard]] bool add(std::uint64_t offset, std::string_view raw_crc);
  void finish() { build_table(); }
  // Room for about this many records to come, so that add() seldom moves them.
  void reserve(std::size_t records);

  std::size_t size() const { return keeps_ == IndexKeeps::Texts ? records_ : offsets_.size(); }
  // The texts are empty in an index of offsets.
  IndexedRecord record(Index i) const;
  std::uint64_t offset(Index i) const {
    if (keeps_ == IndexKeeps::Offsets) return offsets_[i];
    std::uint64_t at = 0;
    texts_of(i, &at);
    return at;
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
  static constexpr Index kNone = static_cast<Index>(-1);
  // Where every kStride-th record starts is kept; the others are found by reading on from it.
  static constexpr Index kStride = 8;

  // An index of texts (catalogue_texts.cpp).
  struct Texts {
    std::string_view full_name, file_name, raw_crc;
  };
  platform::IoResult index_texts();
  Texts texts_of(Index i, std::uint64_t* offset = nullptr) const;
  std::string_view raw_crc_of(Index i) const { return texts_of(i).raw_crc; }
  std::size_t home_of(std::uint64_t key) const;
  std::size_t next_slot(std::size_t slot) const { return slot + 1 == words_.size() ? 0 : slot + 1; }
  // A word keeps the bits of the key's high half that the record's number leaves free; the
  // low half picked the slot.
  static std::uint32_t high_half(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32);
  }
  bool key_agrees(std::uint32_t word, std::uint64_t key) const {
    return ((word ^ high_half(key)) & ~number_mask_) == 0;
  }
  Index number_in(std::uint32_t word) const { return (word & number_mask_) - 1; }
  std::optional<Index> find_text(std::string_view raw_crc, std::size_t from,
                                 std::uint64_t key) const;

  // An index of offsets.
  std::size_t slot_of_key(std::uint64_t key) const;
  void build_table();

  IndexKeeps keeps_;

  std::vector<char> owned_;  // the bytes read(), when the index holds them itself
  std::string_view data_;    // the catalogue's bytes before the data end
  std::size_t records_ = 0;
  std::vector<std::uint64_t> starts_;  // of records 0, kStride, 2 * kStride, ...
  // Open addressing, linear probing: per slot 0 or a word whose low bits are the record's
  // number + 1 and whose others are bits of its third line's key (12 of them at a million
  // records), so that a probe compares texts only where they agree.
  std::vector<std::uint32_t> words_;
  std::uint32_t number_mask_ = 0;
  // The record read last and where it starts: reading records in order reads each once.
  mutable Index cursor_ = kNone;
  mutable std::uint64_t cursor_start_ = 0;

  std::vector<Index> same_;   // per record: the next with the same third line, or kNone
  std::vector<Index> table_;  // open addressing: a record that starts a run of same texts
  // An index of offsets: per record where its first line starts, and the hash of its third.
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint64_t> keys_;
  std::uint64_t lines_ = 0;
};

}  // namespace core
