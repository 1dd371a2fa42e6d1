// FINDCRC: the catalogue lookup and its report. "quernixa.txt" is opened afresh for every lookup
// and searched (catalogue_search.h) until a record's third line equals S, or answered by the
// index of an earlier reading while the file is unchanged (catalogue_lookup.h).
#include "core/catalogue.h"

#include "core/batch_line.h"
#include "core/catalogue_lookup.h"
#include "core/codepage.h"
#include "core/numtext.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {

void Quernix::FINDCRC() {
  std::unique_ptr<platform::File> catalogue;
  platform::IOCHECK(
      system_.open(std::string(core::kCatalogueName), platform::OpenFor::Catalogue, catalogue),
      core::kCatalogueName);
  core::CatalogueSearch found = core::look_up(FF, *catalogue, S, catalogue_index_, &lookup_road_);
  platform::IOCHECK(found.error, core::kCatalogueName);
  S1 = std::move(found.record.full_name);
  S2 = std::move(found.record.file_name);
  S3 = std::move(found.record.raw_crc);
  platform::IOCHECK(catalogue->close(), core::kCatalogueName);
  // Without a match the record is the one read last, or none where the index answered.
  if (found.outcome == core::SearchOutcome::Found) {
    WRITELN({as_is(INF), own(" :")});
    const std::string full_name = core::WIN2DOS(S1);
    WRITELN({own(" A keresett program teljes neve: "), from_catalogue(S1, full_name)});
    WRITELN({own(" A keresett program fileneve   : "), from_catalogue(S2, S2)});
    WRITELN({own(" A keresett program Raw CRC-je : "), as_is(S3)});
    // A name that cannot be quoted safely, or that the batch's reader would take for another
    // file, gets the report but no line.
    if (core::batch_safe(INF) && system_.batch_name(INF, batch_name_) &&
        core::batch_safe(batch_name_)) {
      platform::IOCHECK(FT.write_line(core::batch_line(batch_name_)), core::kBatchName);
    } else if (system_.error_is_terminal()) {
      // A person would take the report for a removal to come.
      error_line({own("quernix: "), as_is(INF),
                  own(": found, but given no DEL line: the name could name another file")});
    }
  } else {
    WRITELN({own("!!! Ez a program ("), as_is(INF), own(") ("), as_is(core::numtext::decimal(FCRC)),
             own(") m\x82g nem szerepel az adatb\xA0zisban!")});
  }
}

}  // namespace quernix
