/*
 * Loads the catalogue into one string of joined texts with a small entry per record, then builds a
 * hash table over the third texts. An entry stores the lengths of its first two texts only; the
 * third runs up to where the next record starts, so the entries must stay in reading order. The
 * table holds the first record of each run of equal third texts, and same_ links the later ones.
 * find and next_same together therefore give a run in catalogue order.
 */
#include "catalogue_index.h"

#include <array>
#include <bit>
#include <functional>
#include <limits>

#include "ioerror.h"
#include "textin.h"

namespace quernix {
namespace {

constexpr std::size_t kReadBuffer = 1 << 16;
constexpr std::uint64_t kMaxText = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::optional<std::int32_t> raw_crc_value(std::string_view text) {
  // 2147483647 has ten digits, so the length limit refuses nothing valid and keeps the 64-bit sum
  // from overflowing. A leading zero is refused too: "007" has no value.
  if (text.empty() || text.size() > 10 || text[0] < '1' || text[0] > '9') return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

platform::IoResult CatalogueIndex::read(platform::File& file) {
  *this = CatalogueIndex();
  platform::TextIn in(kReadBuffer);
  in.attach(file);
  std::string line;
  const auto fail = [&](platform::IoResult result) {
    in.detach();
    *this = CatalogueIndex();
    return result;
  };
  bool at_end = false;
  // The lookup's own loop: a triplet, then the test for the end of the data.
  do {
    // kNone marks a free slot and the end of a run, so no record may get it as its index.
    if (records_.size() >= kNone) return fail(platform::ioerror::kOutOfMemory);
    Stored stored{0, texts_.size(), 0, 0};
    std::array<std::size_t, 3> sizes{};
    for (std::size_t l = 0; l < 3; ++l) {
      if (const platform::IoResult r = in.eof(at_end); r != 0) return fail(r);
      if (l == 0) stored.offset = in.consumed();
      if (at_end) continue;  // a read past the end gives the empty text
      if (const platform::IoResult r = in.read_line(line); r != 0) return fail(r);
      if (line.size() > kMaxText) return fail(platform::ioerror::kOutOfMemory);
      ++lines_;
      texts_ += line;
      sizes[l] = line.size();
    }
    stored.full_name_size = static_cast<std::uint32_t>(sizes[0]);
    stored.file_name_size = static_cast<std::uint32_t>(sizes[1]);
    records_.push_back(stored);
    if (const platform::IoResult r = in.eof(at_end); r != 0) return fail(r);
  } while (!at_end);
  in.detach();
  // The loop runs at least once, so back() exists even for an empty file. No text added since this
  // record began means that its three lines were empty; only this one triplet is dropped.
  if (texts_.size() == records_.back().text) records_.pop_back();  // three empty lines at the end
  build_table();
  return 0;
}

std::string_view CatalogueIndex::raw_crc_of(Index i) const {
  const Stored& s = records_[i];
  // With text 10 and sizes 2 and 1 the third text starts at 13; if the next record starts at 15,
  // it is two bytes long.
  const std::size_t begin = s.text + s.full_name_size + s.file_name_size;
  const std::size_t end = i + 1 < records_.size() ? records_[i + 1].text : texts_.size();
  return std::string_view(texts_).substr(begin, end - begin);
}

IndexedRecord CatalogueIndex::record(Index i) const {
  const Stored& s = records_[i];
  const std::string_view all(texts_);
  return {all.substr(s.text, s.full_name_size),
          all.substr(s.text + s.full_name_size, s.file_name_size), raw_crc_of(i),
          std::uint64_t{3} * i + 1, s.offset};
}

// Gives the slot of the run with this text, or the free slot where it would go, which serves both
// build_table and find. The table must not be empty, and its size must be a power of two for the
// mask to work.
std::size_t CatalogueIndex::slot_of(std::string_view raw_crc) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(raw_crc)&mask;
  while (table_[slot] != kNone && raw_crc_of(table_[slot]) != raw_crc) slot = (slot + 1) & mask;
  return slot;
}

void CatalogueIndex::build_table() {
  // At least a third of the slots stay free, so that a search ends soon.
  table_.assign(std::bit_ceil(records_.size() + records_.size() / 2 + 1), kNone);
  same_.assign(records_.size(), kNone);
  // The last record of each run, while the runs are linked: kept only while building.
  std::vector<Index> last(records_.size(), kNone);
  for (Index i = 0; i < records_.size(); ++i) {
    const std::size_t slot = slot_of(raw_crc_of(i));
    const Index first = table_[slot];
    if (first == kNone) {
      table_[slot] = i;
      last[i] = i;
    } else {
      // For equal texts in records 2, 5 and 9 the table keeps 2, same_[2] becomes 5 and same_[5]
      // becomes 9; last is looked up by the run's first record.
      same_[last[first]] = i;
      last[first] = i;
    }
  }
}

std::optional<CatalogueIndex::Index> CatalogueIndex::find(std::string_view raw_crc) const {
  if (table_.empty()) return std::nullopt;
  const Index first = table_[slot_of(raw_crc)];
  if (first == kNone) return std::nullopt;
  return first;
}

std::optional<CatalogueIndex::Index> CatalogueIndex::next_same(Index i) const {
  if (same_[i] == kNone) return std::nullopt;
  return same_[i];
}

RecordReach CatalogueIndex::reach(Index i) const {
  const std::string_view raw_crc = raw_crc_of(i);
  // Tested first, because find matches any text, even one that is no raw CRC.
  if (!raw_crc_value(raw_crc)) return RecordReach::NeverFound;
  return find(raw_crc) == i ? RecordReach::Findable : RecordReach::Shadowed;
}

}  // namespace quernix
