#include "core/catalogue_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "core/textin.h"
#include "platform/ioerror.h"

namespace core {
namespace {

constexpr std::size_t kReadBuffer = 1 << 16;
constexpr std::uint64_t kMaxText = std::numeric_limits<std::uint32_t>::max();

// Eight bytes at a time, each word mixed in by a multiply, and the bits mixed at the end so
// that the low ones, which pick a slot, depend on every byte.
std::uint64_t key_of(std::string_view text) {
  std::uint64_t h = 0x9e3779b97f4a7c15U ^ text.size();
  const auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdU;
    h ^= h >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    mix(word);
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    mix(word);
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93U;
  return h ^ h >> 32;
}

}  // namespace

std::optional<std::int32_t> raw_crc_value(std::string_view text) {
  if (text.empty() || text.size() > 10 || text[0] < '1' || text[0] > '9') return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

platform::IoResult CatalogueIndex::read(platform::File& file, std::uint64_t size_hint) {
  *this = CatalogueIndex();
  // The texts are never longer than the file; pages reserved but not written cost nothing. A
  // reservation the address space cannot give is only a hint not taken.
  try {
    if (size_hint < texts_.max_size()) texts_.reserve(static_cast<std::size_t>(size_hint));
  } catch (const std::bad_alloc&) {
  }
  core::TextIn in(kReadBuffer);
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
  if (texts_.size() == records_.back().text) records_.pop_back();  // three empty lines at the end
  build_table();
  return 0;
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

std::string_view CatalogueIndex::raw_crc_of(Index i) const {
  const Stored& s = records_[i];
  const std::size_t begin = s.text + s.full_name_size + s.file_name_size;
  const std::size_t end = i + 1 < records_.size() ? records_[i + 1].text : texts_.size();
  return std::string_view(texts_).substr(begin, end - begin);
}

IndexedRecord CatalogueIndex::record(Index i) const {
  if (keeps_ == IndexKeeps::Offsets) return {{}, {}, {}, std::uint64_t{3} * i + 1, offsets_[i]};
  const Stored& s = records_[i];
  const std::string_view all(texts_);
  return {all.substr(s.text, s.full_name_size),
          all.substr(s.text + s.full_name_size, s.file_name_size), raw_crc_of(i),
          std::uint64_t{3} * i + 1, s.offset};
}

std::size_t CatalogueIndex::slot_of(std::string_view raw_crc) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(raw_crc)&mask;
  while (table_[slot] != kNone && raw_crc_of(table_[slot]) != raw_crc) slot = (slot + 1) & mask;
  return slot;
}

std::size_t CatalogueIndex::slot_of_key(std::uint64_t key) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(key) & mask;
  while (table_[slot] != kNone && keys_[table_[slot]] != key) slot = (slot + 1) & mask;
  return slot;
}

void CatalogueIndex::build_table() {
  const std::size_t n = size();
  // At least a fifth of the slots stay free, so that a search ends soon; a third in an index
  // of offsets, whose probes each look at a key elsewhere in memory.
  table_.assign(std::bit_ceil(n + n / (keeps_ == IndexKeeps::Texts ? 4 : 2) + 1), kNone);
  same_.assign(n, kNone);
  // From the last record to the first, each put in front of the later ones with its text: the
  // table ends with the first of each, the runs in catalogue order.
  if (keeps_ == IndexKeeps::Texts) {
    for (auto i = static_cast<Index>(n); i-- > 0;) {
      const std::size_t slot = slot_of(raw_crc_of(i));
      same_[i] = table_[slot];
      table_[slot] = i;
    }
    return;
  }
  // The slots are far apart in memory: the one a few records on is fetched meanwhile.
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
  if (table_.empty()) return std::nullopt;
  const Index first =
      table_[keeps_ == IndexKeeps::Texts ? slot_of(raw_crc) : slot_of_key(key_of(raw_crc))];
  if (first == kNone) return std::nullopt;
  return first;
}

std::optional<CatalogueIndex::Index> CatalogueIndex::next_same(Index i) const {
  if (same_[i] == kNone) return std::nullopt;
  return same_[i];
}

RecordReach CatalogueIndex::reach(Index i) const {
  const std::string_view raw_crc = raw_crc_of(i);
  if (!raw_crc_value(raw_crc)) return RecordReach::NeverFound;
  return find(raw_crc) == i ? RecordReach::Findable : RecordReach::Shadowed;
}

}  // namespace core
