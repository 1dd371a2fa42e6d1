// The companion programs' private directories: made beside the files they act on, mode 0700,
// held open by descriptor and locked for the run, so that no other user can swap or add an
// entry in them. POSIX only.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "companion/outcome.h"
#include "system/posix/platform_posix.h"

namespace companion {

// The name of an entry of a directory, made of what a reader can always tell apart.
std::string random_suffix();

class PrivateDir {
 public:
  PrivateDir() = default;
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  // Makes a new one in `parent` (a directory descriptor) under `prefix` and a random suffix;
  // not done when none can be made.
  Outcome make(int parent, std::string_view prefix);

  // Takes over an existing one of the user's own, named `name` in `parent`, if no running
  // program holds it: a directory, not a link, owned by the user, mode 0700.
  bool adopt(int parent, const std::string& name);

  bool open() const { return fd_.get() >= 0; }
  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }

  // Removes it from `parent` once it is empty, after making sure the name still leads to it:
  // only an empty directory can go, and only the one this run holds.
  void remove_if_empty();

 private:
  platform::posix::FdGuard fd_{-1};
  int parent_ = -1;
  std::string name_;
  struct stat st_ = {};
};

// True when `name` is one of the private directories of `prefix` by its form.
bool private_dir_name(std::string_view name, std::string_view prefix);

}  // namespace companion
