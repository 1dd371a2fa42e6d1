#include "quernix/catalogue_lookup.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>

namespace quernix {
namespace {

using Record = std::array<core::TextIn::Line, 3>;

// A record's offset goes to File::seek, which takes 32 bits.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// The bytes of a record of a one-letter name, a one-letter file name and a five-digit raw CRC.
constexpr std::uint64_t kShortRecord = 12;

core::CatalogueSearch failed(core::TextIn& reader, platform::IoResult error) {
  reader.detach();
  core::CatalogueSearch search;
  search.outcome = core::SearchOutcome::ReadFailed;
  search.error = error;
  return search;
}

void copy(core::TextIn& reader, std::span<const core::TextIn::Line> record,
          core::CatalogueSearch& search) {
  search.record.full_name.assign(reader.text(record[0]));
  search.record.file_name.assign(reader.text(record[1]));
  search.record.raw_crc.assign(reader.text(record[2]));
}

// A record is a few dozen bytes: reading it from its offset takes a small block at a time, not
// a buffer of the catalogue's reading.
class SmallReads final : public platform::File {
 public:
  explicit SmallReads(platform::File& file) : file_(file) {}
  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    return file_.read(into.first(std::min(into.size(), kBlock)), got);
  }
  platform::IoResult write(std::string_view bytes) override { return file_.write(bytes); }
  platform::IoResult seek(std::uint32_t position) override { return file_.seek(position); }
  platform::IoResult truncate(std::uint64_t size) noexcept override { return file_.truncate(size); }
  platform::IoResult close() override { return 0; }  // the lookup closes the file itself

 private:
  static constexpr std::size_t kBlock = 4096;
  platform::File& file_;
};

// What the index answers, read from the file.
struct IndexAnswer {
  enum class Kind {
    Answered,  // `search` is the lookup's result
    Mismatch,  // the record it names is not there: the file must be read afresh from its start
    Unread,    // the file could not be placed at the record: it still stands at its start
  } kind;
  core::CatalogueSearch search;
};

IndexAnswer by_index(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                     const core::CatalogueIndex& index) {
  using Kind = IndexAnswer::Kind;
  const std::optional<core::CatalogueIndex::Index> candidate = index.find(raw_crc);
  if (!candidate) return {Kind::Answered, {}};  // not found; no record read last is kept
  if (catalogue.seek(static_cast<std::uint32_t>(index.offset(*candidate))) != 0) {
    return {Kind::Unread, {}};
  }
  SmallReads blocks(catalogue);
  reader.attach(blocks);
  Record record;
  if (const platform::IoResult error = reader.read_record(record); error != 0) {
    return {Kind::Answered, failed(reader, error)};
  }
  // A hash that happens to be the same, or a file changed without its state showing it.
  if (reader.text(record[2]) != raw_crc) {
    reader.detach();
    return {Kind::Mismatch, {}};
  }
  IndexAnswer answer{Kind::Answered, {}};
  copy(reader, record, answer.search);
  reader.detach();
  answer.search.outcome = core::SearchOutcome::Found;
  return answer;
}

}  // namespace

bool racy(const platform::FileState& state, std::int64_t now_ns) {
  const std::int64_t trusted = now_ns - kRacyWindowNs;
  return state.modified_ns >= trusted || state.changed_ns >= trusted;
}

core::CatalogueSearch look_up(core::TextIn& reader, platform::File& catalogue,
                              std::string_view raw_crc, KeptIndex& kept, LookupRoad* road) {
  LookupRoad unused = LookupRoad::Afresh;
  LookupRoad& taken = road != nullptr ? *road : unused;
  platform::FileState state;
  std::int64_t now_ns = 0;
  const bool regular = catalogue.state(state, now_ns);
  taken = LookupRoad::Afresh;
  if (regular && kept.index && kept.state == state) {
    IndexAnswer answer = by_index(reader, catalogue, raw_crc, *kept.index);
    if (answer.kind == IndexAnswer::Kind::Answered) {
      taken = LookupRoad::ByIndex;
      return std::move(answer.search);
    }
    taken = LookupRoad::MismatchAfresh;
    kept.index.reset();
    if (answer.kind == IndexAnswer::Kind::Mismatch) {
      if (const platform::IoResult error = catalogue.seek(0); error != 0) {
        return failed(reader, error);
      }
    }
  }
  kept.index.reset();
  if (!regular || racy(state, now_ns) || state.size > kMaxOffset) {
    kept.seen.reset();
    return core::find_raw_crc(reader, catalogue, raw_crc);
  }
  if (kept.seen != state) {
    kept.seen = state;
    return core::find_raw_crc(reader, catalogue, raw_crc);
  }
  core::CatalogueIndex index(core::IndexKeeps::Offsets);
  bool complete = false;
  core::CatalogueSearch search;
  // The index is only an acceleration: memory it cannot have leaves the lookup without one.
  try {
    // As many records as a catalogue of short lines holds: room not used is not touched.
    index.reserve(static_cast<std::size_t>(state.size / kShortRecord + 1));
  } catch (const std::bad_alloc&) {
    index = core::CatalogueIndex(core::IndexKeeps::Offsets);
  }
  search = find_raw_crc_indexing(reader, catalogue, raw_crc, index, complete);
  if (complete) {
    try {
      index.finish();
      kept.index = std::move(index);
      kept.state = state;
      if (taken == LookupRoad::Afresh) taken = LookupRoad::AfreshIndexed;
    } catch (const std::bad_alloc&) {
      kept.index.reset();
    }
  }
  return search;
}

core::CatalogueSearch find_raw_crc_indexing(core::TextIn& reader, platform::File& catalogue,
                                            std::string_view raw_crc, core::CatalogueIndex& index,
                                            bool& complete) {
  // The lookup's own loop, a record and then the end test; past the record found only the
  // index is made, and a failed read there ends it without failing the lookup.
  class Indexing final : public core::TextIn::RecordSink {
   public:
    Indexing(core::TextIn& reader, std::string_view raw_crc, core::CatalogueIndex& index,
             core::CatalogueSearch& search)
        : reader_(reader), raw_crc_(raw_crc), index_(index), search_(search) {}
    bool take(std::uint64_t offset, std::span<const core::TextIn::Line> record) override {
      const std::string_view third = reader_.text(record[2]);
      if (!found && third == raw_crc_) {
        found = true;
        copy(reader_, record, search_);
      }
      // Too many records for an index: the search alone goes on, while it must.
      if (indexing && (offset > kMaxOffset || !add(offset, third))) indexing = false;
      return indexing || !found;
    }
    bool found = false;
    bool indexing = true;

   private:
    bool add(std::uint64_t offset, std::string_view third) {
      try {
        return index_.add(offset, third);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    core::TextIn& reader_;
    std::string_view raw_crc_;
    core::CatalogueIndex& index_;
    core::CatalogueSearch& search_;
  };
  complete = false;
  core::CatalogueSearch search;
  Indexing indexing(reader, raw_crc, index, search);
  reader.attach(catalogue);
  Record record;
  const platform::IoResult error = reader.read_records(record, indexing);
  if (error != 0 && !indexing.found) return failed(reader, error);
  if (!indexing.found) copy(reader, record, search);  // the record read last
  reader.detach();
  complete = error == 0 && indexing.indexing;
  search.outcome = indexing.found ? core::SearchOutcome::Found : core::SearchOutcome::NotFound;
  return search;
}

}  // namespace quernix
