#include "torol/torol_acting_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/catalogue.h"
#include "torol/torol_shown.h"

namespace torol {

const std::string_view kNotInBareName = "/";
const core::Visible kShownGuard = core::Visible::Guarded;
const char kSeparator = '/';

namespace {

platform::FileIdentity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

}  // namespace

void Acting::State::enter_folder(int folder, std::string path) {
  actor.reset();  // its private directory goes while its folder is still open
  acted_in.reset(folder);
  absolute = std::move(path);
  actor = std::make_unique<Actor>(destination, acted_in.get());
}

Acting::Acting(std::unique_ptr<State> state) : state_(std::move(state)) {}
Acting::~Acting() = default;

platform::System& Acting::system() { return state_->system; }

// What lstat tells before the file is opened; done when it may be checked.
Outcome Acting::first_look(const Target& target, Looked& looked) {
  struct stat st;
  if (::fstatat(state_->folder(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Outcome::failed(errno == ENOENT
                               ? "no such file"
                               : "cannot be looked at (" + std::string(std::strerror(errno)) + ")");
  }
  if (S_ISLNK(st.st_mode)) return Outcome::failed("a symbolic link");
  switch (platform::posix::unfit_to_act_on(st)) {
    case platform::posix::Unfit::NotRegular:
      return Outcome::failed("not a regular file");  // a FIFO or device is never opened
    case platform::posix::Unfit::HardLinks:
      return Outcome::failed("has " + std::to_string(st.st_nlink) + " hard links");
    case platform::posix::Unfit::ReadOnly:
      return Outcome::failed("read-only (no write permission bit)");
    case platform::posix::Unfit::None:
      break;
  }
  looked.id = identity_of(st);
  looked.size = static_cast<std::uint64_t>(st.st_size);
  return {};
}

// Opened by its path, then known by its inode: a folder swapped on the way shows in the
// runner's comparison, and the act takes the entry from the folder held open.
Outcome Acting::recheck(Recheck& recheck, const Target& target, Identified& checked) {
  return recheck.check(target.path, target.name, checked);
}

bool Acting::is_the_catalogue(const platform::FileIdentity& id) {
  struct stat st;
  return ::stat(std::string(core::kCatalogueName).c_str(), &st) == 0 && identity_of(st) == id;
}

Outcome Acting::delete_checked(const Target& target, Identified& checked) {
  return state_->actor->delete_checked(target.name, checked.id);
}

Outcome Acting::move_checked(const Target& target, Identified& checked) {
  if (!state_->destination->free(target.name)) {
    return Outcome::failed("the name is taken in the folder");
  }
  return state_->actor->move_checked(target.name, *checked.file, checked.id);
}

Outcome Acting::trash_checked(const Target& target, Identified& checked, std::string& where) {
  const std::string* folder = state_->absolute ? &*state_->absolute : nullptr;
  return state_->trash->put(*state_->actor, folder, target.name, checked.id, where);
}

}  // namespace torol
