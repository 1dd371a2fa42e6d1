// Scan mode: every directory entry that the pattern matches is a candidate image, once in a run.
#include "core/numtext.h"
#include "platform/ioerror.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {

void Quernix::SCAN(const std::string& pattern) {
  std::uint16_t status = system_.find_first(pattern, platform::kAttrAnyFile, DIRINFO);
  while (status == 0) {
    // An entry an earlier pattern matched has been checked already. Look-alikes, which may share
    // their listed name, are told apart by their own.
    const std::string& entry = DIRINFO.lookalike ? DIRINFO.true_name : DIRINFO.NAME;
    if (!scanned_.empty() && scanned_.contains(entry)) {
      status = system_.find_next(DIRINFO);
      continue;
    }
    if (more_patterns_) scanned_.insert(entry);
    INF = DIRINFO.NAME;
    WRITELN({as_is(INF)});
    // Not checked: a candidate that cannot be opened is reported and passed over. A name that
    // the ANSI code page cannot hold is not opened by its nearest form, which may be another
    // file's name: such an entry cannot be opened by the name the scan has.
    std::unique_ptr<platform::File> candidate;
    const bool opened =
        !DIRINFO.lookalike && system_.open(INF, platform::OpenFor::Candidate, candidate) == 0;
    if (DIRINFO.lookalike && system_.error_is_terminal()) {
      error_line({own("quernix: "), as_is(INF), own(": not opened: the name "),
                  in_utf8(DIRINFO.true_name),
                  own(" has no exact form in the ANSI code page, and a near one could open "
                      "another file")});
    }
    if (!opened) {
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
