#include "core/catalogue_search.h"

#include <array>

#include "core/name_match.h"

namespace core {
namespace {

using Record = std::array<core::TextIn::Line, 3>;

}  // namespace

CatalogueSearch find_raw_crc(core::TextIn& reader, platform::File& catalogue,
                             std::string_view raw_crc) {
  CatalogueSearch search;
  reader.attach(catalogue);
  // The record stays in the reader's buffer while it is compared; only the one read last is
  // copied out.
  Record record;
  if (const platform::IoResult error = reader.find_record(record, raw_crc); error != 0) {
    reader.detach();
    search.outcome = SearchOutcome::ReadFailed;
    search.error = error;
    return search;
  }
  search.record.full_name.assign(reader.text(record[0]));
  search.record.file_name.assign(reader.text(record[1]));
  search.record.raw_crc.assign(reader.text(record[2]));
  reader.detach();
  search.outcome =
      search.record.raw_crc == raw_crc ? SearchOutcome::Found : SearchOutcome::NotFound;
  return search;
}

NameSearch any_record_names(core::TextIn& reader, platform::File& catalogue,
                            std::string_view raw_crc, std::string_view file_name) {
  NameSearch search;
  reader.attach(catalogue);
  const auto failed = [&](platform::IoResult error) {
    reader.detach();
    search.outcome = NameOutcome::ReadFailed;
    search.error = error;
    return search;
  };
  // Every record is compared, the one read last as well, as the lookup compares them.
  for (bool at_end = false; !at_end;) {
    Record record;
    if (const platform::IoResult error = reader.read_record(record); error != 0) {
      return failed(error);
    }
    if (reader.text(record[2]) == raw_crc && names_agree(file_name, reader.text(record[1]))) {
      search.outcome = NameOutcome::Named;
      break;
    }
    if (const platform::IoResult error = reader.eof(at_end); error != 0) return failed(error);
  }
  reader.detach();
  return search;
}

}  // namespace core
