// What the Linux files of the catalogue share: the descriptors held, and the lock the lookups
// respect.
#pragma once

#include <string>

#include "add/catalogue_file.h"
#include "system/posix/platform_posix.h"

namespace add {

struct CatalogueFile::Held {
  platform::posix::FdGuard fd{-1};
  // A look at a new catalogue by its name, taken once it is linked: an unnamed file's own
  // descriptor never learns the name it gets, this one follows the file through a rename.
  platform::posix::FdGuard named{-1};

  // Links the unnamed file held under `name`; see catalogue_create_posix.cpp.
  bool link_unnamed(const std::string& name, std::string& reason, bool& taken) const;
  // Takes `named` for the file of `identity` that `name` leads to now.
  void look_at_linked(const std::string& name, const platform::FileIdentity& identity);
};

// Locks the whole catalogue held by `fd` without waiting: a write lock, or a read lock and a
// look for any lock that would keep a writer out. False with the refusal in words.
bool lock_catalogue(int fd, bool for_writing, std::string& refusal);

}  // namespace add
