// The errno values of the POSIX layer sorted into the program's I/O error numbers.
#include <cerrno>

#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"

namespace platform::posix {

IoResult errno_number(int error) noexcept {
  switch (error) {
    case ENOENT:
      return ioerror::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ioerror::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return ioerror::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EAGAIN:  // a conflicting lock: the sharing violation of this platform
      return ioerror::kAccessDenied;
    case EBADF:
      return ioerror::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
      return ioerror::kWriteFailure;
    case EROFS:
      return ioerror::kWriteProtected;
    default:
      return ioerror::kGeneralFailure;
  }
}

}  // namespace platform::posix
