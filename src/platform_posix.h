// Rules of the POSIX layer, named so that unit tests can hold them to their word where a whole
// run cannot show them.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "platform.h"

namespace platform::posix {

// The first look at a candidate, before it is opened: a regular file with a write bit (also
// for root), and not the delete batch of this run (`batch`, once it is open). The batch needs
// its own guard: a record lock never stands against the process that holds it.
bool may_open_as_candidate(const struct stat& st,
                           const std::optional<FileIdentity>& batch) noexcept;

}  // namespace platform::posix
