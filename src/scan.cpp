// Scan mode: every directory entry that the pattern matches is a candidate image.
#include "fatal.h"
#include "numtext.h"
#include "quernix.h"

namespace quernix {

void Quernix::SCAN(const std::string& pattern) {
  std::uint16_t status = system_.find_first(pattern, platform::kAttrAnyFile, DIRINFO);
  while (status == 0) {
    INF = DIRINFO.NAME;
    WRITELN({INF});
    // Not checked: a candidate that cannot be opened is reported and passed over.
    const platform::IoResult open_result = system_.open(
        INF, platform::Access::ReadWrite, platform::Disposition::OpenExisting, F.handle);
    if (open_result != 0) {
      WRITELN({"Input file (", INF, ") open error. Skipped..."});
    } else {
      platform::IOCHECK(F.handle->seek(0));
      F.pos = F.end = 0;
      CHECK();
      S = numtext::decimal(FCRC);
      if (S != "0") FINDCRC();
    }
    status = system_.find_next(DIRINFO);
  }
  system_.find_close(DIRINFO);
}

}  // namespace quernix
