// The catalogue index over arbitrary catalogue bytes, whatever the read sizes: its records are
// the triplets of a plain reading, in order, with their lines and offsets, and every lookup it
// answers is the one the catalogue lookup's reference reading gives.
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/catalogue_index.h"
#include "reference.h"
#include "support/memory_file.h"

namespace {

// Where each line of `text` starts, by the lookup's line rules.
std::vector<std::size_t> line_starts(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    starts.push_back(pos);
    pos = std::min(text.find_first_of("\r\n", pos), text.size());
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2u : 1u;
  }
  return starts;
}

}  // namespace

// Input: one byte (n in its low half, the read size in its high one), then n bytes of searched
// text, then the catalogue.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string s(reinterpret_cast<const char*>(data) + 1, n);
  const std::string text(reinterpret_cast<const char*>(data) + 1 + n, size - 1 - n);
  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 16, 64, 4096, 1 << 20};
  testing_support::MemoryFile file(text, kChunks[(data[0] >> 4) & 7]);
  core::CatalogueIndex index;
  if (index.read(file) != 0) std::abort();

  // The triplets of the plain reading: read while lines remain, the last one padded.
  const std::vector<std::string> lines = fixtures::split_lines(text);
  const std::vector<std::size_t> starts = line_starts(text);
  if (index.line_count() != lines.size()) std::abort();
  std::size_t triplets = (lines.size() + 2) / 3;
  const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  // A last triplet of three empty lines is no record.
  if (triplets > 0 && line(3 * triplets - 3).empty() && line(3 * triplets - 2).empty() &&
      line(3 * triplets - 1).empty()) {
    --triplets;
  }
  if (index.size() != triplets) std::abort();
  std::set<std::string> seen;
  for (core::CatalogueIndex::Index i = 0; i < index.size(); ++i) {
    const core::IndexedRecord r = index.record(i);
    if (r.full_name != line(3 * i) || r.file_name != line(3 * i + 1) ||
        r.raw_crc != line(3 * i + 2) || r.line != 3 * i + 1 || r.offset != starts[3 * i]) {
      std::abort();
    }
    const bool first = seen.insert(std::string(r.raw_crc)).second;
    const core::RecordReach reach = index.reach(i);
    if (!core::raw_crc_value(r.raw_crc)) {
      if (reach != core::RecordReach::NeverFound) std::abort();
    } else if (reach != (first ? core::RecordReach::Findable : core::RecordReach::Shadowed)) {
      std::abort();
    }
    // The lookup of this record's third line stops at the first record that has it.
    const reference::LookupResult looked = reference::lookup(text, r.raw_crc);
    const auto found = index.find(r.raw_crc);
    if (!looked.found || !found) std::abort();
    const core::IndexedRecord f = index.record(*found);
    if (f.full_name != looked.s1 || f.file_name != looked.s2 || f.raw_crc != r.raw_crc) {
      std::abort();
    }
    // The next record of the same third line, in catalogue order.
    std::optional<core::CatalogueIndex::Index> next;
    for (auto j = i + 1; j < index.size() && !next && i < 256; ++j) {
      if (line(3 * j + 2) == r.raw_crc) next = j;
    }
    if (i < 256 && index.next_same(i) != next) std::abort();
  }
  // The same index from bytes held by the caller.
  core::CatalogueIndex held;
  if (held.index(text) != 0 || held.size() != index.size() ||
      held.line_count() != index.line_count() || held.find(s) != index.find(s)) {
    std::abort();
  }
  for (core::CatalogueIndex::Index i = 0; i < held.size(); ++i) {
    const core::IndexedRecord a = held.record(i);
    const core::IndexedRecord b = index.record(i);
    if (a.full_name != b.full_name || a.file_name != b.file_name || a.raw_crc != b.raw_crc ||
        a.offset != b.offset || held.find(a.raw_crc) != index.find(b.raw_crc)) {
      std::abort();
    }
  }
  // Any other text: found by both or by neither, but for the empty text that only a dropped
  // last triplet of empty lines holds.
  const reference::LookupResult looked = reference::lookup(text, s);
  const auto found = index.find(s);
  if (found.has_value() != looked.found && !(s.empty() && looked.found)) std::abort();
  if (found && (index.record(*found).full_name != looked.s1 ||
                index.record(*found).file_name != looked.s2)) {
    std::abort();
  }
  return 0;
}
