#include "core/catalogue_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "core/catalogue_key.h"

namespace core {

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

bool CatalogueIndex::add(std::uint64_t offset, std::string_view raw_crc) {
  if (offsets_.size() >= kMaxOffsetRecords) return false;
  offsets_.push_back(offset);
  keys_.push_back(key_of(raw_crc));
  return true;
}

void CatalogueIndex::reserve(std::size_t records) {
  records = std::min(records, kMaxOffsetRecords);
  offsets_.reserve(records);
  keys_.reserve(records);
}

IndexedRecord CatalogueIndex::record(Index i) const {
  const std::uint64_t line = std::uint64_t{3} * i + 1;
  if (keeps_ == IndexKeeps::Offsets) return {{}, {}, {}, line, offsets_[i]};
  std::uint64_t offset = 0;
  const Texts t = texts_of(i, &offset);
  return {t.full_name, t.file_name, t.raw_crc, line, offset};
}

std::size_t CatalogueIndex::slot_of_key(std::uint64_t key) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(key) & mask;
  while (table_[slot] != kNone && keys_[table_[slot]] != key) slot = (slot + 1) & mask;
  return slot;
}

void CatalogueIndex::build_table() {
  const std::size_t n = size();
  // A third of the slots stay free, so that a search ends soon: its probes each look at a key
  // elsewhere in memory.
  table_.assign(std::bit_ceil(n + n / 2 + 1), kNone);
  same_.assign(n, kNone);
  // From the last record to the first, each put in front of the later ones with its key: the
  // table ends with the first of each, the runs in catalogue order. The slots are far apart in
  // memory: the one a few records on is fetched meanwhile.
  constexpr Index kAhead = 8;
  const std::size_t mask = table_.size() - 1;
  for (auto i = static_cast<Index>(n); i-- > 0;) {
    if (i >= kAhead)
      __builtin_prefetch(&table_[static_cast<std::size_t>(keys_[i - kAhead]) & mask]);
    const std::size_t slot = slot_of_key(keys_[i]);
    same_[i] = table_[slot];
    table_[slot] = i;
  }
}

std::optional<CatalogueIndex::Index> CatalogueIndex::find(std::string_view raw_crc) const {
  if (keeps_ == IndexKeeps::Texts) {
    if (words_.empty()) return std::nullopt;
    const std::uint64_t key = key_of(raw_crc);
    return find_text(raw_crc, home_of(key), key);
  }
  if (table_.empty()) return std::nullopt;
  const Index first = table_[slot_of_key(key_of(raw_crc))];
  if (first == kNone) return std::nullopt;
  return first;
}

std::optional<CatalogueIndex::Index> CatalogueIndex::next_same(Index i) const {
  if (keeps_ == IndexKeeps::Texts) {
    // The records of one text lie along one probe sequence, in catalogue order.
    const std::string_view raw_crc = raw_crc_of(i);
    const std::uint64_t key = key_of(raw_crc);
    std::size_t slot = home_of(key);
    while (number_in(words_[slot]) != i) slot = next_slot(slot);
    return find_text(raw_crc, next_slot(slot), key);
  }
  if (same_[i] == kNone) return std::nullopt;
  return same_[i];
}
RecordReach CatalogueIndex::reach(Index i) const {
  const std::string_view raw_crc = raw_crc_of(i);
  if (!raw_crc_value(raw_crc)) return RecordReach::NeverFound;
  return find(raw_crc) == i ? RecordReach::Findable : RecordReach::Shadowed;
}

}  // namespace core
