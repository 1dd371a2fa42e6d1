#include "torol_act.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform_posix.h"

namespace torol {
namespace {

std::string system_text(int error) { return std::strerror(error); }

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

}  // namespace

bool still_the_checked_file(const std::string& name, const platform::FileIdentity& id,
                            struct stat& now, std::string& reason) {
  if (::lstat(name.c_str(), &now) != 0) {
    reason = "gone since it was checked (" + system_text(errno) + ")";
    return false;
  }
  if (S_ISLNK(now.st_mode)) {
    reason = "became a symbolic link since it was checked";
  } else if (!S_ISREG(now.st_mode)) {
    reason = "no longer a regular file";
  } else if (now.st_nlink != 1) {
    reason = "has " + std::to_string(now.st_nlink) + " hard links now";
  } else if (now.st_dev != id.device || now.st_ino != id.number) {
    reason = "replaced by another file since it was checked";
  } else {
    return true;
  }
  return false;
}

bool delete_checked(const std::string& name, const platform::FileIdentity& id,
                    std::string& reason) {
  struct stat now;
  if (!still_the_checked_file(name, id, now, reason)) return false;
  if (::unlink(name.c_str()) != 0) {
    reason = "cannot be deleted (" + system_text(errno) + ")";
    return false;
  }
  return true;
}

Destination::~Destination() {
  if (fd_ >= 0) ::close(fd_);
}

bool Destination::free(const std::string& name) const {
  struct stat st;
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool Destination::move_checked(const std::string& name, platform::File& file,
                               const platform::FileIdentity& id, std::string& reason) const {
  struct stat now;
  if (!still_the_checked_file(name, id, now, reason)) return false;
  if (::renameat2(AT_FDCWD, name.c_str(), fd_, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    // A file system without RENAME_NOREPLACE: a new hard link never replaces a file either.
    if (::linkat(AT_FDCWD, name.c_str(), fd_, name.c_str(), 0) == 0) {
      if (::unlink(name.c_str()) == 0) return true;
      error = errno;
      ::unlinkat(fd_, name.c_str(), 0);
      reason = "cannot be moved (" + system_text(error) + ")";
      return false;
    }
    error = errno;
  }
  if (error == EXDEV) return copy_across(name, file, id, reason);
  reason = error == EEXIST ? "the name is taken in the folder"
                           : "cannot be moved (" + system_text(error) + ")";
  return false;
}

bool Destination::copy_across(const std::string& name, platform::File& file,
                              const platform::FileIdentity& id, std::string& reason) const {
  struct stat source;
  if (!still_the_checked_file(name, id, source, reason)) return false;
  const int out =
      ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    reason = errno == EEXIST ? "the name is taken in the folder"
                             : "cannot be created in the folder (" + system_text(errno) + ")";
    return false;
  }
  // As mv does: the owner where the user may set it, then the mode, then the times, which
  // the writes have changed.
  [[maybe_unused]] const int owned = ::fchown(out, source.st_uid, source.st_gid);
  const timespec times[2] = {source.st_atim, source.st_mtim};
  bool copied = copy_bytes(file, out) && ::fchmod(out, source.st_mode & 07777) == 0 &&
                ::futimens(out, times) == 0 && ::fsync(out) == 0;
  int error = errno;
  if (::close(out) != 0 && copied) {
    copied = false;
    error = errno;
  }
  if (!copied) {
    ::unlinkat(fd_, name.c_str(), 0);
    reason = "cannot be copied into the folder (" + system_text(error) + ")";
    return false;
  }
  // The original goes only now that the copy is complete and on the disk.
  struct stat now;
  if (!still_the_checked_file(name, id, now, reason) || ::unlink(name.c_str()) != 0) {
    if (reason.empty()) reason = "cannot be deleted after the copy (" + system_text(errno) + ")";
    ::unlinkat(fd_, name.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace torol
