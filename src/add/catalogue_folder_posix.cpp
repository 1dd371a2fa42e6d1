/*
 * Cuts a path at its last slash to get its folder, and flushes that folder through a descriptor
 * held only for the call.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "add/catalogue_folder.h"
#include "system/posix/platform_posix.h"

namespace add {

std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at 0 is the root itself: "/a" gives "/", where substr would give an empty name.
  return slash == 0 ? "/" : name.substr(0, slash);
}

bool flush_folder_of(const std::string& name) {
  const platform::posix::FdGuard folder(
      ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.get() >= 0 && ::fsync(folder.get()) == 0;
}

std::string system_reason() { return std::strerror(errno); }

}  // namespace add
