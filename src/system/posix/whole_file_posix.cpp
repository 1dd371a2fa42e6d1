// A file written whole on POSIX: a new file with O_EXCL in the same folder (so that the rename
// stays on one file system), written, fsync'ed, renamed over the target, the folder fsync'ed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/whole_file.h"
#include "system/posix/platform_posix.h"

namespace platform {
namespace {

// The folder part of `path`, with its slash; empty for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& reason) {
  // A name no one else takes: the process id and a try count; O_EXCL makes sure of it.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder_of(path) + ".quernix-report-" + std::to_string(getpid()) + "-" +
                std::to_string(attempt) + ".tmp";
    // 0666 less the umask, as any file the user makes.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  posix::FdGuard guard(fd);
  int error = 0;
  if (!posix::write_all(fd, bytes) || fsync(fd) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && close(guard.release()) != 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    reason = std::strerror(error);
    return false;
  }
  // The rename itself to the disk too; a folder that cannot be synced still holds the page.
  const std::string folder = folder_of(path).empty() ? "." : folder_of(path);
  if (const posix::FdGuard dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      dir.get() >= 0) {
    fsync(dir.get());
  }
  return true;
}

}  // namespace platform
