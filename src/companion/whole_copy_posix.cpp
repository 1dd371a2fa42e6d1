#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "companion/whole_copy.h"
#include "system/posix/platform_posix.h"

namespace companion {
namespace {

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

bool copy_unnamed(int dir, const std::string& name, platform::File& file, const struct stat& source,
                  int& error) {
  const platform::posix::FdGuard out(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (out.get() < 0) {
    error = errno;
    return false;
  }
  if (!fill(out.get(), file, source, error)) return false;
  // Linking an unnamed file by its descriptor needs no privilege through /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(out.get());
  if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    error = errno == ENOENT ? ENOTSUP : errno;  // no /proc: the named way
    return false;
  }
  return true;
}

bool no_unnamed_files(int error) noexcept {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool copy_named(int dir, const std::string& name, platform::File& file, const struct stat& source,
                int& error) {
  bool done = false;
  {
    const platform::posix::FdGuard out(
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) {
      error = errno;
      return false;
    }
    done = fill(out.get(), file, source, error);
  }
  if (!done) ::unlinkat(dir, name.c_str(), 0);
  return done;
}

}  // namespace companion
