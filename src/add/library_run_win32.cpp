// The Windows build keeps no library yet: --into is refused before anything is done.
#include "add/library_run.h"

namespace add {

struct LibraryRun::Parts {};

LibraryRun::LibraryRun() = default;
LibraryRun::~LibraryRun() = default;

bool LibraryRun::open(const std::string& into, std::string& refusal) {
  wanted_ = !into.empty();
  if (wanted_) refusal = "--into is not available on Windows yet";
  return !wanted_;
}

bool LibraryRun::settle(const std::string& /*catalogue*/,
                        const std::function<bool(std::string_view raw_crc)>& /*in_catalogue*/,
                        bool /*apply*/, Names /*names*/) {
  return true;
}

void LibraryRun::place(Plan& /*plan*/, const std::vector<CheckedImage>& /*images*/) const {}

bool LibraryRun::stage(Plan& /*plan*/, const std::vector<CheckedImage>& /*images*/,
                       const std::string& /*catalogue*/, std::string& /*reason*/) {
  return true;
}

bool LibraryRun::appended(bool /*records_flushed*/, Names /*names*/) { return true; }

}  // namespace add
