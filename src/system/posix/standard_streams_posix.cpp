// Placeholders for the standard streams that the program was started without.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/posix/platform_posix.h"
#include "system/posix/posix_layer.h"

namespace platform::posix {

// A standard stream that the program was started without must not be taken over by the first
// file it opens (the batch as standard output would receive the screen text): each closed one
// gets a placeholder on which every use fails, as with a missing handle. /dev/null opened the
// other way round, or where there is no /dev/null (a container without /dev) the wrong end of
// a pipe: reading a write end and writing a read end both fail with EBADF.
void hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so a new one lands on `fd` itself.
    int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder < 0) {
      int ends[2];
      if (::pipe(ends) != 0) continue;
      placeholder = fd == STDIN_FILENO ? ends[1] : ends[0];
      const int other = fd == STDIN_FILENO ? ends[0] : ends[1];
      if (other != fd) ::close(other);  // else dup2 below replaces it
    }
    if (placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

}  // namespace platform::posix
