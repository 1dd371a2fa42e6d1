#include "torol/torol_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "system/posix/platform_posix.h"
#include "torol/torol_private_dir.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

// The entries of the directory `fd` (not . and ..), sorted: the order of the report.
std::vector<std::string> entries(int fd, std::string_view prefix = {}) {
  // Names are collected before anything is acted on, so the callers can rename and unlink entries
  // without disturbing a listing in progress. A directory that cannot be opened gives an empty
  // list.
  std::vector<std::string> names;
  // Opening "." anew gives the listing a read position of its own, and also works for AT_FDCWD,
  // which is no real descriptor.
  platform::posix::FdGuard copy(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const platform::posix::DirStream stream(copy);
  DIR* const dir = stream.get();
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!prefix.empty() && !private_dir_name(name, prefix)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// For the report only: "out" and "x" give "out/x", "/" and "x" give "/x" without a doubled slash.
std::string joined(std::string folder, const std::string& name) {
  if (!folder.ends_with('/')) folder.push_back('/');
  return folder + name;
}

// An entry of a folder as the report names it: its bare name in the current folder.
std::string in_folder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : joined(folder, name);
}

}  // namespace

static_assert(kCurrentFolder == AT_FDCWD);

void restore_set_aside(Leftovers what, const ReportLine& report, int folder,
                       const std::string& folder_name) {
  for (const std::string& dir_name : entries(folder, kHeldPrefix)) {
    PrivateDir dir;
    if (!dir.adopt(folder, dir_name)) continue;  // not ours, or a running quernix-torol's
    for (const std::string& name : entries(dir.fd())) {
      const std::string where = shown(in_folder(folder_name, dir_name)) + "/" + shown(name);
      // The file as the report names it, and where it was.
      const std::string file_from =
          shown(in_folder(folder_name, name)).append(" from ").append(where);
      if (what == Leftovers::Report) {
        report("would restore " + file_from + ", left by an interrupted run");
        continue;
      }
      if (::renameat2(dir.fd(), name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0 ||
          ((errno == EINVAL || errno == ENOSYS) &&
           ::linkat(dir.fd(), name.c_str(), folder, name.c_str(), 0) == 0 &&
           ::unlinkat(dir.fd(), name.c_str(), 0) == 0)) {
        report("restored " + file_from + ", left by an interrupted run");
      } else {
        report("cannot restore " + where + ", left by an interrupted run: " +
               (errno == EEXIST ? std::string("the name is taken") : std::strerror(errno)));
      }
    }
    if (what == Leftovers::Restore) dir.remove_if_empty();
  }
}

void remove_unfinished_copies(int folder, const std::string& folder_name,
                              const ReportLine& report) {
  for (const std::string& dir_name : entries(folder, kCopyPrefix)) {
    PrivateDir dir;
    if (!dir.adopt(folder, dir_name)) continue;
    for (const std::string& name : entries(dir.fd())) {
      const std::string where = shown(joined(folder_name, dir_name)) + "/" + shown(name);
      // The original is still in the folder, or set aside there: the copy is only a copy.
      if (::unlinkat(dir.fd(), name.c_str(), 0) == 0) {
        report("removed " + where + ", an unfinished copy of an interrupted run");
      } else {
        report("cannot remove " + where +
               ", an unfinished copy of an interrupted run: " + std::strerror(errno));
      }
    }
    dir.remove_if_empty();
  }
}

}  // namespace torol
