// What quernix-torol does to a checked file: delete it, or move it into a folder. A name can be
// swapped by anyone who may write the folder, so a name is never acted on: each act first takes
// the entry into the run's private directory, out of other users' reach, and compares it there
// with the checked file (device and inode, a regular file with one link). Only that entry is then
// removed or moved; anything else is put back under its name.
#pragma once

#include <fcntl.h>

#include <functional>
#include <string>

#include "companion/outcome.h"
#include "companion/whole_copy.h"
#include "platform/platform.h"
#include "system/posix/platform_posix.h"
#include "torol/torol_private_dir.h"

namespace torol {

using companion::Outcome;

using companion::move_entry;

// A folder that files are moved into, open for as long as the run lasts.
class Destination {
 public:
  explicit Destination(int fd) : fd_(fd) {}

  int fd() const { return fd_.get(); }
  // True when `name` is free in the folder.
  bool free(const std::string& name) const;

 private:
  platform::posix::FdGuard fd_;
};

class Actor {
 public:
  // `destination`: the folder of a move, or nothing; `folder`: the descriptor of the folder whose
  // entries are acted on (AT_FDCWD: the current one), open for as long as the actor lives.
  explicit Actor(const Destination* destination, int folder = AT_FDCWD)
      : destination_(destination), folder_(folder) {}
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;
  ~Actor();

  // Removes the checked file.
  Outcome delete_checked(const std::string& name, const platform::FileIdentity& id);

  // Moves the checked file into the destination under the same name, never replacing a file
  // there. Across file systems the checked `file` is copied, with its mode and times, under a
  // name nobody sees, flushed, and linked under its final name before the original goes.
  Outcome move_checked(const std::string& name, platform::File& file,
                       const platform::FileIdentity& id);

  // Moves the checked file on from the private directory: `place` gets the private directory's
  // descriptor and the name there. When it is not done, the file is put back under its name.
  using Place = std::function<Outcome(int, const std::string&)>;
  Outcome place_checked(const std::string& name, const platform::FileIdentity& id,
                        const Place& place);

 private:
  // Takes `name` into the private directory; done when what was taken is the checked file.
  // Otherwise it is put back, and the outcome says why.
  Outcome take(const std::string& name, const platform::FileIdentity& id);
  // Puts a taken name back into the folder without replacing anything; the reason of `failed`
  // gains where the file is when that cannot be done.
  void put_back(const std::string& name, Outcome& failed) noexcept;
  Outcome copy_across(const std::string& name, platform::File& file);
  bool copy_through_hidden_file(const std::string& name, platform::File& file, int& error);
  bool copy_through_private_dir(const std::string& name, platform::File& file, int& error);

  const Destination* destination_;
  int folder_;
  PrivateDir held_;    // in the folder
  PrivateDir copies_;  // in the destination, where it has no unnamed files
};

}  // namespace torol
