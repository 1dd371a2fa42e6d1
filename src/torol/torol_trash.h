// The desktop's trash (the freedesktop.org layout 1.0), where --trash puts each file instead of
// deleting it, so that the desktop's tools list it and put it back. A file on the home's file
// system goes into the home trash ($XDG_DATA_HOME/Trash); one elsewhere into the trash at the top
// of its own file system ($topdir/.Trash/$uid, or $topdir/.Trash-$uid), never across file
// systems. Each file's .trashinfo is written first, then the checked inode is moved in from
// quernix-torol's private directory without replacing anything.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "companion/outcome.h"
#include "system/posix/platform_posix.h"
#include "torol/torol_act.h"

namespace torol {

using companion::Outcome;

class Trash {
 public:
  // The home trash as the environment places it (XDG_DATA_HOME, else HOME/.local/share), and the
  // current folder, where the files acted on are.
  Trash();
  Trash(const Trash&) = delete;
  Trash& operator=(const Trash&) = delete;
  ~Trash();

  // Puts the checked file `name` of the folder `folder` (absolute and without links, empty when
  // that cannot be told; null: the current folder), on the file system `id.device`, into the
  // trash: done with where it now is in `where`.
  Outcome put(Actor& actor, const std::string* folder, const std::string& name,
              const platform::FileIdentity& id, std::string& where);

 private:
  // One trash directory, open with its files/ and info/ folders.
  struct Can;

  // The trash for files of `device`; null with the reason when there is none.
  const Can* can_for(std::uint64_t device, const std::string& folder, std::string& reason);
  std::unique_ptr<Can> home_can(std::uint64_t device, std::string& reason) const;
  std::unique_ptr<Can> top_can(std::uint64_t device, const std::string& folder,
                               std::string& reason) const;
  // Moves the file from the private directory `held` into `can`, its .trashinfo first, under the
  // first free name of the trash.
  Outcome move_in(const Can& can, const std::string& folder, int held, const std::string& name,
                  std::string& where) const;

  std::string home_trash_;  // empty when the environment names no home
  std::string folder_;      // the current folder, absolute and without links
  std::map<std::uint64_t, std::unique_ptr<Can>> cans_;
  std::map<std::uint64_t, std::string> no_can_;
};

// A path in a .trashinfo's Path key: each byte but the unreserved characters of URLs (RFC 2396,
// section 2) and the separator '/' written as %XX.
std::string trash_info_path(std::string_view path);

// The name in the trash for the `attempt`th try (from 0) of `name`: the name itself, then
// "_1", "_2", ... before its extension.
std::string trash_name(const std::string& name, unsigned attempt);

// The .trashinfo text for `path` (already escaped) deleted at `when`, in local time.
std::string trash_info(std::string_view escaped_path, std::time_t when);

}  // namespace torol
