// quernix-torol's acts on POSIX: the first look by lstat, the re-check through an open that never
// follows a name, and each act through a private directory of the folder (torol_act.h).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "system/posix/platform_posix.h"
#include "torol/torol_act.h"
#include "torol/torol_acting.h"
#include "torol/torol_open.h"
#include "torol/torol_trash.h"

namespace torol {

struct Acting::State {
  // `destination`: the folder of --move-to, or nothing; `trash`: that of --trash, or nothing.
  State(platform::System& real, const Destination* into, Trash* bin)
      : system(real), destination(into), trash(bin), actor(std::make_unique<Actor>(into)) {}

  // From now on the files acted on are those of the open folder `folder` (a descriptor that is
  // taken; its absolute path, for the trash, is `absolute`), through a private directory made
  // there.
  void enter_folder(int folder, std::string absolute);
  // The folder the files are in: the one entered last, else the current one.
  int folder() const { return acted_in.get() >= 0 ? acted_in.get() : AT_FDCWD; }

  NoFollowSystem system;
  const Destination* destination;
  Trash* trash;
  platform::posix::FdGuard acted_in{-1};  // the folder of the files, but the current one
  std::optional<std::string> absolute;    // its path, for the trash; none: the current folder
  std::unique_ptr<Actor> actor;           // after the folder it acts in, which outlives it
};

}  // namespace torol
