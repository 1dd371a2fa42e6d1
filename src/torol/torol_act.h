// What quernix-torol does to a checked file: delete it, or move it into a folder. Each act
// first makes sure the name still leads to the very file that was checked.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform.h"

namespace torol {

// The name as lstat shows it now: a regular file, not a link, with one hard link, and the
// checked file itself. Otherwise `reason` says what changed.
bool still_the_checked_file(const std::string& name, const platform::FileIdentity& id,
                            struct stat& now, std::string& reason);

// Removes `name` after one last look that it is the checked file.
bool delete_checked(const std::string& name, const platform::FileIdentity& id, std::string& reason);

// A folder that files are moved into, open for as long as the run lasts.
class Destination {
 public:
  explicit Destination(int fd) : fd_(fd) {}
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;
  ~Destination();

  // True when `name` is free in the folder.
  bool free(const std::string& name) const;

  // Moves `name` into the folder under the same name, never replacing a file there. Across
  // file systems the checked `file` is copied, with its mode and times, and flushed before
  // the original goes.
  bool move_checked(const std::string& name, platform::File& file, const platform::FileIdentity& id,
                    std::string& reason) const;

 private:
  bool copy_across(const std::string& name, platform::File& file, const platform::FileIdentity& id,
                   std::string& reason) const;
  int fd_;
};

}  // namespace torol
