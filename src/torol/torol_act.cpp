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

int move_entry(int from, const std::string& name, int to) noexcept {
  return torol::move_entry(from, name, to, name);
}

// The whole checked file, read through the descriptor the check used.
bool copy_bytes(platform::File& from, int to) {
  if (from.seek(0) != 0) return false;
  std::vector<char> buffer(std::size_t{64} * 1024);
  for (;;) {
    std::size_t got = 0;
    if (from.read(buffer, got) != 0) return false;
    if (got == 0) return true;
    if (!platform::posix::write_all(to, {buffer.data(), got})) return false;
  }
}

// Fills `out` from `file` and gives it the mode and times of `source`, as mv does (the owner
// where the user may set it, then the mode, then the times, which the writes have changed), and
// flushes it to the disk.
bool fill(int out, platform::File& file, const struct stat& source, int& error) {
  [[maybe_unused]] const int owned = ::fchown(out, source.st_uid, source.st_gid);
  const timespec times[2] = {source.st_atim, source.st_mtim};
  errno = EIO;
  const bool done = copy_bytes(file, out) && ::fchmod(out, source.st_mode & 07777) == 0 &&
                    ::futimens(out, times) == 0 && ::fsync(out) == 0;
  error = errno;
  return done;
}

}  // namespace

// A file system without RENAME_NOREPLACE gets a new hard link instead, which never replaces
// either, and then loses the old name.
int move_entry(int from, const std::string& name, int to, const std::string& to_name) noexcept {
  if (::renameat2(from, name.c_str(), to, to_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::linkat(from, name.c_str(), to, to_name.c_str(), 0) != 0) return errno;
  ::unlinkat(from, name.c_str(), 0);
  return 0;
}

bool Destination::free(const std::string& name) const {
  struct stat st;
  return ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

Actor::~Actor() {
  held_.remove_if_empty();
  copies_.remove_if_empty();
}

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
    return {};
  }
  put_back(name, unfit);
  return unfit;
}

void Actor::put_back(const std::string& name, Outcome& failed) noexcept {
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
  if (!copied && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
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
  const platform::posix::FdGuard out(
      ::openat(destination_->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    error = errno;
    return false;
  }
  if (!fill(out.get(), file, source, error)) return false;
  // Linking an unnamed file by its descriptor needs no privilege through /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(out.get());
  if (::linkat(AT_FDCWD, self.c_str(), destination_->fd(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    error = errno == ENOENT ? ENOTSUP : errno;  // no /proc: the private directory's way
    return false;
  }
  return true;
}

// Elsewhere the copy is written in a private directory inside the destination, where a run
// killed meanwhile leaves it for the next run to remove; only the complete copy is given its
// final name.
bool Actor::copy_through_private_dir(const std::string& name, platform::File& file, int& error) {
  if (!copies_.open() && !copies_.make(destination_->fd(), kCopyPrefix)) {
    error = errno != 0 ? errno : EACCES;
    return false;
  }
  struct stat source;
  if (::fstatat(held_.fd(), name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return false;
  }
  bool done = false;
  {
    const platform::posix::FdGuard out(::openat(
        copies_.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
      error = errno;
      return false;
    }
    done = fill(out.get(), file, source, error);
  }
  if (done) {
    error = move_entry(copies_.fd(), name, destination_->fd());
    done = error == 0;
  }
  if (!done) ::unlinkat(copies_.fd(), name.c_str(), 0);
  return done;
}

}  // namespace torol
