// The one file lock of the POSIX layer: Windows sharing modes have no POSIX counterpart, so a
// file that others may read but not write while the program holds it is locked.
#include <fcntl.h>

#include <cerrno>

#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_layer.h"

namespace platform::posix {

IoResult lock_whole(int fd, short type) noexcept {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      return ioerror::kAccessDenied;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      return 0;
    default:
      return errno_number(errno);
  }
}

}  // namespace platform::posix
