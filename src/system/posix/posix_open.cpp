#include "system/posix/posix_open.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"

namespace platform::posix {

namespace {

// The folder of the process's own descriptors, /proc/self/fd, opened once a process: each
// reopen then looks up one name in it, not the four parts of the path. None (-1) where it is
// missing or no folder of the proc file system, whose links lead to the descriptors' own files
// (a folder of that name could hold links of anyone's making).
int own_descriptors() {
  // Kept open, closed on exec, until the process ends.
  static const int folder = [] {
    const int fd = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statfs fs {};
    if (fd >= 0 && (::fstatfs(fd, &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)) {
      ::close(fd);
      return -1;
    }
    return fd;
  }();
  return folder;
}

}  // namespace

IoResult Look::take(const std::string& name, Links links) {
  name_ = name;
  links_ = links;
  const int flags = O_PATH | O_CLOEXEC | (links == Links::DoNotFollow ? O_NOFOLLOW : 0);
  error_ = 0;
  fd_.reset(::open(name.c_str(), flags));
  if (fd_.get() < 0) return errno_number(error_ = errno);
  if (::fstat(fd_.get(), &status_) < 0) return errno_number(error_ = errno);
  return 0;
}

IoResult Look::open_read_write(int& fd_out) const {
  return reopen(O_RDWR | O_NONBLOCK, S_IFREG, fd_out);
}

IoResult Look::open_read_only(int& fd_out) const {
  return reopen(O_RDONLY | O_NONBLOCK, S_IFREG, fd_out);
}

// Blocking: a FIFO opened without O_NONBLOCK waits for its writer, as any reader does; one
// opened with it would read as empty until a writer came.
IoResult Look::open_pipe_read_only(int& fd_out) const { return reopen(O_RDONLY, S_IFIFO, fd_out); }

IoResult Look::reopen(int access, mode_t type, int& fd_out) const {
  error_ = 0;
  if (fd_.get() < 0 || (status_.st_mode & S_IFMT) != type) return ioerror::kAccessDenied;
  const int flags = access | O_CLOEXEC | O_NOCTTY;
  // Through the proc file system the look's own link opens the very inode it holds: nothing
  // is left to check after it.
  if (const int own = own_descriptors(); own >= 0) {
    const int fd = ::openat(own, std::to_string(fd_.get()).c_str(), flags);
    if (fd < 0) return errno_number(error_ = errno);
    fd_out = fd;
    return 0;
  }
  // No proc file system: the name once more, followed as the look followed it, and the file
  // must be the one looked at.
  const int fd = ::open(name_.c_str(), flags | (links_ == Links::DoNotFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return errno_number(error_ = errno);
  FdGuard guard(fd);
  struct stat st;
  if (::fstat(fd, &st) < 0) return errno_number(error_ = errno);
  if ((st.st_mode & S_IFMT) != type || st.st_dev != status_.st_dev || st.st_ino != status_.st_ino) {
    return ioerror::kAccessDenied;  // another file by now
  }
  fd_out = guard.release();
  return 0;
}

}  // namespace platform::posix
