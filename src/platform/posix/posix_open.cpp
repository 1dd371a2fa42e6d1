/*
 * Examines a path through an O_PATH descriptor, which gives its status without opening the file
 * for I/O, then opens that same file for reading and writing. take() keeps the descriptor and
 * status; open_read_write() depends on both and hands a new descriptor to its caller.
 */
#include "posix_open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ioerror.h"
#include "platform_posix.h"

namespace platform::posix {

Look::~Look() {
  if (fd_ >= 0) ::close(fd_);
}

IoResult Look::take(const std::string& name, Links links) {
  if (fd_ >= 0) ::close(fd_);
  name_ = name;
  links_ = links;
  const int flags = O_PATH | O_CLOEXEC | (links == Links::DoNotFollow ? O_NOFOLLOW : 0);
  fd_ = ::open(name.c_str(), flags);
  if (fd_ < 0) return errno_number(errno);
  if (::fstat(fd_, &status_) < 0) return errno_number(errno);
  return 0;
}

IoResult Look::open_read_write(int& fd_out) const {
  if (fd_ < 0 || !S_ISREG(status_.st_mode)) return ioerror::kAccessDenied;
  constexpr int kFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // This link leads to the inode the look holds, even if the name has since been moved or
  // replaced.
  const std::string own = "/proc/self/fd/" + std::to_string(fd_);
  int fd = ::open(own.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // No /proc: the name once more, followed as the look followed it.
    fd = ::open(name_.c_str(), kFlags | (links_ == Links::DoNotFollow ? O_NOFOLLOW : 0));
  }
  if (fd < 0) return errno_number(errno);
  FdGuard guard(fd);
  struct stat st;
  if (::fstat(fd, &st) < 0) return errno_number(errno);
  // Matters after the fallback, where the name may lead elsewhere; on refusal the guard closes the
  // descriptor and fd_out stays untouched.
  if (!S_ISREG(st.st_mode) || st.st_dev != status_.st_dev || st.st_ino != status_.st_ino) {
    return ioerror::kAccessDenied;  // another file by now
  }
  fd_out = guard.release();
  return 0;
}

}  // namespace platform::posix
