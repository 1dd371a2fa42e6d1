/*
 * Holds the library folder open and looks names up against its descriptor, so a look still reaches
 * the folder that was opened if its path is renamed meanwhile. open must succeed before look is
 * used; path_of works from the path as given.
 */
#include "add/library.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "collection/collection.h"

namespace add {

bool Library::open(const std::string& path, std::string& refusal) {
  fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd_.get() < 0) {
    // O_DIRECTORY makes the open fail with ENOTDIR on anything but a folder.
    refusal = errno == ENOTDIR ? "not a folder"
                               : "cannot be opened (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  path_ = path;
  return true;
}

std::string Library::path_of(std::string_view name) const {
  return collection::path_of(path_, name);
}

Library::Name Library::look(const std::string& name,
                            const std::optional<platform::FileState>& image) const {
  struct stat st;
  if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    // Only ENOENT shows that the name is free; a look that fails otherwise counts as taken.
    return errno == ENOENT ? Name::Free : Name::Taken;
  }
  // Device and inode number together mark one file: a hard link to the image counts as the image,
  // a symbolic link does not, as it is not followed.
  if (image && S_ISREG(st.st_mode) && st.st_dev == image->identity.device &&
      st.st_ino == image->identity.number) {
    return Name::ThisImage;
  }
  return Name::Taken;
}

std::string from_root(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string here(PATH_MAX, '\0');
  // Fails when the current folder was removed or its path outgrows the buffer; the path then stays
  // as given.
  if (::getcwd(here.data(), here.size()) == nullptr) return path;
  here.resize(std::strlen(here.c_str()));
  return here == "/" ? "/" + path : here + "/" + path;
}

}  // namespace add
