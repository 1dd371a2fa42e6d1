// Scan mode: every directory entry that the pattern matches is a candidate image, once in a run.
#include "core/numtext.h"
#include "platform/ioerror.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {

void Quernix::SCAN(const std::string& pattern) {
  std::uint16_t status = system_.find_first(pattern, platform::kAttrAnyFile, DIRINFO);
  while (status == 0) {
    // An entry an earlier pattern matched has been checked already.
    if (!scanned_.empty() && scanned_.contains(DIRINFO.NAME)) {
      status = system_.find_next(DIRINFO);
      continue;
    }
    if (more_patterns_) scanned_.insert(DIRINFO.NAME);
    INF = DIRINFO.NAME;
    WRITELN({as_is(INF)});
    // Not checked: a candidate that cannot be opened is reported and passed over.
    std::unique_ptr<platform::File> candidate;
    const platform::IoResult open_result =
        system_.open(INF, platform::OpenFor::Candidate, candidate);
    if (open_result != 0) {
      WRITELN({own("Input file ("), as_is(INF), own(") open error. Skipped...")});
    } else {
      platform::IOCHECK(F.attach(std::move(candidate)), INF);
      CHECK();
      S = core::numtext::decimal(FCRC);
      if (S != "0") FINDCRC();
    }
    status = system_.find_next(DIRINFO);
  }
  system_.find_close(DIRINFO);
  // A folder that cannot be read is no empty folder: the lines of the candidates checked so far
  // stand, and the run stops with the failure's number.
  if (!platform::ioerror::search_ended(status)) platform::IOCHECK(status, pattern);
}

}  // namespace quernix
