/*
 * Deletes, moves or hands on a file that was checked earlier, through private directories in the
 * folder and in the destination. Each act begins with take(), which renames the entry into held_
 * and then compares device and inode there, so the act works on the very entry compared. An act
 * that fails calls put_back(), which returns the entry to its old name or adds its present place
 * to the reason. A move is a plain rename until the system answers EXDEV; then the file is copied
 * and the original is unlinked last.
 */
#include "torol/torol_act.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "system/posix/platform_posix.h"
#include "torol/torol_shown.h"

namespace torol {

namespace {

std::string system_text(int error) { return std::strerror(error); }

// Keeps the same name on both sides. The result is 0 or an errno value, which callers compare with
// ENOENT, EEXIST and EXDEV.
int move_entry(int from, const std::string& name, int to) noexcept {
  return torol::move_entry(from, name, to, name);
}

}  // namespace

// An error other than ENOENT counts as not free, and so does a dangling symbolic link, since links
// are not followed. The answer can be out of date by the time of the move, which therefore still
// handles EEXIST itself.
bool Destination::free(const std::string& name) const {
  struct stat st;
  return ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// An entry that could not be put back keeps held_ from being empty, so the directory stays and the
// place named in the report remains true.
Actor::~Actor() {
  held_.remove_if_empty();
  copies_.remove_if_empty();
}

// The private directory is made at the first take and reused for later files, so a run that takes
// nothing creates none.
Outcome Actor::take(const std::string& name, const platform::FileIdentity& id) {
  if (!held_.open()) {
    if (const Outcome made = held_.make(folder_, kHeldPrefix); !made) {
      return Outcome::failed("cannot be set aside to be acted on (" + made.reason() + ")");
    }
  }
  if (const int error = move_entry(folder_, name, held_.fd()); error != 0) {
    return Outcome::failed(error == ENOENT
                               ? "gone since it was checked"
                               : "cannot be set aside to be acted on (" + system_text(error) + ")");
  }
  struct stat now;
  Outcome unfit;
  if (::fstatat(held_.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
    unfit = Outcome::failed("cannot be looked at once set aside (" + system_text(errno) + ")");
  } else if (now.st_dev != id.device || now.st_ino != id.number) {
    unfit = Outcome::failed("replaced while it was being acted on");
  } else if (const auto rule = platform::posix::unfit_to_act_on(now);
             rule == platform::posix::Unfit::NotRegular ||
             rule == platform::posix::Unfit::HardLinks) {
    unfit = Outcome::failed("has " + std::to_string(now.st_nlink) + " hard links now");
  } else {
    // Only a changed type or link count refuses the entry here; a ReadOnly answer passes as done.
    return {};
  }
  put_back(name, unfit);
  return unfit;
}

void Actor::put_back(const std::string& name, Outcome& failed) noexcept {
  // With EEXIST the newcomer keeps the name and the taken entry stays in held_.
  const int error = move_entry(held_.fd(), name, folder_);
  if (error == 0) return;
  try {
    failed.add(
        "; what was found there is now " + shown(held_.name()) + "/" + shown(name) +
        (error == EEXIST ? " (the name was taken meanwhile)" : " (" + system_text(error) + ")"));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the reason without its last words
  }
}

Outcome Actor::delete_checked(const std::string& name, const platform::FileIdentity& id) {
  if (Outcome taken = take(name, id); !taken) return taken;
  if (::unlinkat(held_.fd(), name.c_str(), 0) != 0) {
    // The reason is worded before put_back() runs, because its system calls may change errno.
    Outcome failed = Outcome::failed("cannot be deleted (" + system_text(errno) + ")");
    put_back(name, failed);
    return failed;
  }
  return {};
}

Outcome Actor::place_checked(const std::string& name, const platform::FileIdentity& id,
                             const Place& place) {
  if (Outcome taken = take(name, id); !taken) return taken;
  Outcome placed = place(held_.fd(), name);
  // `place` must leave the entry in the private directory when it fails, or there is nothing here
  // to put back.
  if (!placed) put_back(name, placed);
  return placed;
}

Outcome Actor::move_checked(const std::string& name, platform::File& file,
                            const platform::FileIdentity& id) {
  if (Outcome taken = take(name, id); !taken) return taken;
  const int error = move_entry(held_.fd(), name, destination_->fd());
  if (error == 0) return {};
  Outcome failed;
  if (error == EXDEV) {
    failed = copy_across(name, file);
    // Done means the original is already unlinked, so nothing may be put back.
    if (failed) return failed;
  } else {
    failed = Outcome::failed(error == EEXIST ? "the name is taken in the folder"
                                             : "cannot be moved (" + system_text(error) + ")");
  }
  put_back(name, failed);
  return failed;
}

Outcome Actor::copy_across(const std::string& name, platform::File& file) {
  int error = 0;
  bool copied = copy_through_hidden_file(name, file, error);
  // Only an error meaning that the folder has no unnamed files leads to the second way; other
  // errors go straight to the report.
  if (!copied && companion::no_unnamed_files(error)) {
    copied = copy_through_private_dir(name, file, error);
  }
  if (!copied) {
    return Outcome::failed(error == EEXIST
                               ? "the name is taken in the folder"
                               : "cannot be copied into the folder (" + system_text(error) + ")");
  }
  // The copy is complete, on the disk and under its name: only now does the original go.
  ::fsync(destination_->fd());
  if (::unlinkat(held_.fd(), name.c_str(), 0) != 0) {
    // The finished copy is kept and move_checked() puts the original back, so the file then exists
    // in both folders.
    return Outcome::failed("copied, but the original cannot be deleted (" + system_text(errno) +
                           ")");
  }
  return {};
}

// An O_TMPFILE file has no name until it is linked: a run killed before that leaves nothing.
bool Actor::copy_through_hidden_file(const std::string& name, platform::File& file, int& error) {
  struct stat source;
  if (::fstatat(held_.fd(), name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return false;
  }
  return companion::copy_unnamed(destination_->fd(), name, file, source, error);
}

// Elsewhere the copy is written in a private directory inside the destination, where a run
// killed meanwhile leaves it for the next run to remove; only the complete copy is given its
// final name.
bool Actor::copy_through_private_dir(const std::string& name, platform::File& file, int& error) {
  // Made once, then shared by the later copies of the run.
  if (!copies_.open() && !copies_.make(destination_->fd(), kCopyPrefix)) {
    // A false result must carry a nonzero error, so EACCES stands in when errno was left at 0.
    error = errno != 0 ? errno : EACCES;
    return false;
  }
  struct stat source;
  if (::fstatat(held_.fd(), name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return false;
  }
  if (!companion::copy_named(copies_.fd(), name, file, source, error)) return false;
  // The rename stays inside the destination's file system, so the final name appears with the
  // whole content or not at all.
  error = move_entry(copies_.fd(), name, destination_->fd(), name);
  if (error == 0) return true;
  ::unlinkat(copies_.fd(), name.c_str(), 0);
  return false;
}

}  // namespace torol
