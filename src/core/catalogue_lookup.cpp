#include "core/catalogue_lookup.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <span>

#include "core/name_match.h"

namespace core {
namespace {

using Record = std::array<core::TextIn::Line, 3>;

// A record's offset goes to File::seek, which takes 32 bits.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

// The bytes of a record of a one-letter name, a one-letter file name and a five-digit raw CRC.
constexpr std::uint64_t kShortRecord = 12;

CatalogueSearch failed(core::TextIn& reader, platform::IoResult error) {
  reader.detach();
  CatalogueSearch search;
  search.outcome = SearchOutcome::ReadFailed;
  search.error = error;
  return search;
}

void copy(core::TextIn& reader, std::span<const core::TextIn::Line> record,
          CatalogueSearch& search) {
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
    Mismatch,  // a record it names is not there: the file must be read afresh from its start
    Unread,    // the file could not be placed at the record: it still stands at its start
  } kind;
  NamedSearch search;
};

// The record where the catalogue stands, into `record`: read, a failed read (into `error`), or
// a mismatch when its third line is not `raw_crc` (a hash that happens to be the same, or a file
// changed without its state showing it). The reader stays attached to a record read.
enum class ReadBack { Read, Failed, Mismatch };
ReadBack read_back(core::TextIn& reader, SmallReads& blocks, std::string_view raw_crc,
                   Record& record, platform::IoResult& error) {
  reader.attach(blocks);
  if (error = reader.read_record(record); error != 0) return ReadBack::Failed;
  if (reader.text(record[2]) != raw_crc) {
    reader.detach();
    return ReadBack::Mismatch;
  }
  return ReadBack::Read;
}

IndexAnswer by_index(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                     const std::string_view* name, const CatalogueIndex& index) {
  using Kind = IndexAnswer::Kind;
  std::optional<CatalogueIndex::Index> candidate = index.find(raw_crc);
  if (!candidate) return {Kind::Answered, {}};  // not found; no record read last is kept
  if (catalogue.seek(static_cast<std::uint32_t>(index.offset(*candidate))) != 0) {
    return {Kind::Unread, {}};
  }
  SmallReads blocks(catalogue);
  Record record;
  platform::IoResult error = 0;
  // The record the catalogue holds where the index points, read back: none when it is there,
  // else the answer instead.
  const auto unread = [&]() -> std::optional<IndexAnswer> {
    switch (read_back(reader, blocks, raw_crc, record, error)) {
      case ReadBack::Failed:
        return IndexAnswer{Kind::Answered, {failed(reader, error)}};
      case ReadBack::Mismatch:
        return IndexAnswer{Kind::Mismatch, {}};
      case ReadBack::Read:
        break;
    }
    return std::nullopt;
  };
  if (std::optional<IndexAnswer> instead = unread()) return *instead;
  IndexAnswer answer{Kind::Answered, {}};
  copy(reader, record, answer.search.search);
  answer.search.search.outcome = SearchOutcome::Found;
  bool& named = answer.search.named;
  named = name != nullptr && names_agree(*name, reader.text(record[1]));
  reader.detach();
  // The later records of the raw CRC, each read back in turn, until one names the file.
  while (name != nullptr && !named && (candidate = index.next_same(*candidate))) {
    if (error = catalogue.seek(static_cast<std::uint32_t>(index.offset(*candidate))); error != 0) {
      return {Kind::Answered, {failed(reader, error)}};
    }
    if (std::optional<IndexAnswer> instead = unread()) return *instead;
    named = names_agree(*name, reader.text(record[1]));
    reader.detach();
  }
  return answer;
}

// The lookup's own loop over the catalogue, a record and then the end test: it stops at the
// first record of `raw_crc`, or, for a `name`, at the first of them that names it; into an
// `index`, when there is one, it reads on to the data end. A failed read past what the search
// needs is no failure of it, but leaves the index incomplete, as does a catalogue of more
// records than an index takes.
NamedSearch read_records(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                         const std::string_view* name, CatalogueIndex* index, bool& complete) {
  class Reading final : public core::TextIn::RecordSink {
   public:
    Reading(core::TextIn& reader, std::string_view raw_crc, const std::string_view* name,
            CatalogueIndex* index, NamedSearch& search)
        : indexing(index != nullptr),
          reader_(reader),
          raw_crc_(raw_crc),
          name_(name),
          index_(index),
          search_(search) {}
    bool take(std::uint64_t offset, std::span<const core::TextIn::Line> record) override {
      const std::string_view third = reader_.text(record[2]);
      if (third == raw_crc_) {
        if (!found) {
          found = true;
          copy(reader_, record, search_.search);
        }
        if (name_ != nullptr && !search_.named) {
          search_.named = names_agree(*name_, reader_.text(record[1]));
        }
      }
      // Too many records for an index: the search alone goes on, while it must.
      if (indexing && (offset > kMaxOffset || !add(offset, third))) indexing = false;
      return indexing || !answered();
    }
    bool answered() const { return found && (name_ == nullptr || search_.named); }
    bool found = false;
    bool indexing;

   private:
    bool add(std::uint64_t offset, std::string_view third) {
      try {
        return index_->add(offset, third);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    core::TextIn& reader_;
    std::string_view raw_crc_;
    const std::string_view* name_;
    CatalogueIndex* index_;
    NamedSearch& search_;
  };
  complete = false;
  NamedSearch search;
  Reading reading(reader, raw_crc, name, index, search);
  reader.attach(catalogue);
  Record record;
  const platform::IoResult error = reader.read_records(record, reading);
  if (error != 0 && !reading.answered()) return {failed(reader, error)};
  if (!reading.found) copy(reader, record, search.search);  // the record read last
  reader.detach();
  complete = error == 0 && reading.indexing;
  search.search.outcome = reading.found ? SearchOutcome::Found : SearchOutcome::NotFound;
  return search;
}

// Read afresh without an index: the vector loop's search when only the first record is asked.
NamedSearch read_afresh(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                        const std::string_view* name) {
  if (name == nullptr) return {find_raw_crc(reader, catalogue, raw_crc)};
  bool complete = false;
  return read_records(reader, catalogue, raw_crc, name, nullptr, complete);
}

NamedSearch look_up_any(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                        const std::string_view* name, KeptIndex& kept, LookupRoad* road) {
  LookupRoad unused = LookupRoad::Afresh;
  LookupRoad& taken = road != nullptr ? *road : unused;
  platform::FileState state;
  std::int64_t now_ns = 0;
  const bool regular = catalogue.state(state, now_ns);
  taken = LookupRoad::Afresh;
  if (regular && kept.index && kept.state == state) {
    IndexAnswer answer = by_index(reader, catalogue, raw_crc, name, *kept.index);
    if (answer.kind == IndexAnswer::Kind::Answered) {
      taken = LookupRoad::ByIndex;
      return std::move(answer.search);
    }
    taken = LookupRoad::MismatchAfresh;
    kept.index.reset();
    if (answer.kind == IndexAnswer::Kind::Mismatch) {
      if (const platform::IoResult error = catalogue.seek(0); error != 0) {
        return {failed(reader, error)};
      }
    }
  }
  kept.index.reset();
  if (!regular || racy(state, now_ns) || state.size > kMaxOffset) {
    kept.seen.reset();
    return read_afresh(reader, catalogue, raw_crc, name);
  }
  if (kept.seen != state) {
    kept.seen = state;
    return read_afresh(reader, catalogue, raw_crc, name);
  }
  CatalogueIndex index(IndexKeeps::Offsets);
  bool complete = false;
  // The index is only an acceleration: memory it cannot have leaves the lookup without one.
  try {
    // As many records as a catalogue of short lines holds: room not used is not touched.
    index.reserve(static_cast<std::size_t>(state.size / kShortRecord + 1));
  } catch (const std::bad_alloc&) {
    index = CatalogueIndex(IndexKeeps::Offsets);
  }
  NamedSearch search = read_records(reader, catalogue, raw_crc, name, &index, complete);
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

}  // namespace

bool racy(const platform::FileState& state, std::int64_t now_ns) {
  const std::int64_t trusted = now_ns - kRacyWindowNs;
  return state.modified_ns >= trusted || state.changed_ns >= trusted;
}

CatalogueSearch look_up(core::TextIn& reader, platform::File& catalogue, std::string_view raw_crc,
                        KeptIndex& kept, LookupRoad* road) {
  return look_up_any(reader, catalogue, raw_crc, nullptr, kept, road).search;
}

NamedSearch look_up_naming(core::TextIn& reader, platform::File& catalogue,
                           std::string_view raw_crc, std::string_view file_name, KeptIndex& kept,
                           LookupRoad* road) {
  return look_up_any(reader, catalogue, raw_crc, &file_name, kept, road);
}

NamedSearch look_up_naming(const CatalogueIndex& index, std::string_view raw_crc,
                           std::string_view file_name) {
  NamedSearch search;
  std::optional<CatalogueIndex::Index> i = index.find(raw_crc);
  if (!i) return search;
  const IndexedRecord first = index.record(*i);
  search.search.outcome = SearchOutcome::Found;
  search.search.record = {std::string(first.full_name), std::string(first.file_name),
                          std::string(first.raw_crc)};
  for (; i && !search.named; i = index.next_same(*i)) {
    search.named = names_agree(file_name, index.record(*i).file_name);
  }
  return search;
}

CatalogueSearch find_raw_crc_indexing(core::TextIn& reader, platform::File& catalogue,
                                      std::string_view raw_crc, CatalogueIndex& index,
                                      bool& complete) {
  return read_records(reader, catalogue, raw_crc, nullptr, &index, complete).search;
}

}  // namespace core
