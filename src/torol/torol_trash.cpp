#include "torol/torol_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "torol/torol_shown.h"

namespace torol {
namespace {

using platform::posix::FdGuard;

std::string system_text(int error) { return std::strerror(error); }

// The trash layout sets no number of tries for a free name; a trash with this many of one
// name is not worth searching further.
constexpr unsigned kNameAttempts = 10000;

std::string parent_of(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

// The device of `path`, or of the nearest folder above it that can be looked at: where it is or
// would be made. A home trash that cannot be made is then the reason, never a trash elsewhere.
bool device_of(std::string path, std::uint64_t& device) {
  for (;;) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    if (path == "/") return false;
    path = parent_of(path);
  }
}

// Makes each missing folder of `path`, mode 0700, as the XDG data folders are made.
void make_folders(const std::string& path) {
  for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    ::mkdir(part.c_str(), 0700);
    if (at == std::string::npos) return;
  }
}

// A folder of the user's own in `parent`, made with mode 0700 when missing and never reached
// through a link: its descriptor, or -1 with the errno in `error`.
int own_folder(int parent, const char* name, int& error) {
  if (::mkdirat(parent, name, 0700) == 0) {
    const FdGuard made(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.get() >= 0) ::fchmod(made.get(), 0700);  // the umask may have taken bits away
  }
  FdGuard fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    error = errno == ENOTDIR ? ELOOP : errno;
    fd.reset();
  } else if (st.st_uid != ::getuid()) {
    error = EPERM;
    fd.reset();
  }
  return fd.release();
}

}  // namespace

struct Trash::Can {
  FdGuard files{-1};
  FdGuard info{-1};
  std::string path;    // the trash directory
  std::string topdir;  // the top of its file system; empty for the home trash
};

std::string trash_info_path(std::string_view path) {
  static constexpr std::string_view kUnreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()/";
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    if (kUnreserved.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4U]);
      out.push_back(kHex[byte & 15U]);
    }
  }
  return out;
}

std::string trash_name(const std::string& name, unsigned attempt) {
  if (attempt == 0) return name;
  // The extension stays last, so that the file in the trash is still an image by its name.
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return name.substr(0, dot) + "_" + std::to_string(attempt) + name.substr(dot);
}

std::string trash_info(std::string_view escaped_path, std::time_t when) {
  std::tm local = {};
  ::localtime_r(&when, &local);
  std::array<char, 32> date{};
  const std::size_t length = std::strftime(date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + std::string(escaped_path) +
         "\nDeletionDate=" + std::string(date.data(), length) + "\n";
}

Trash::Trash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // A relative XDG_DATA_HOME is to be ignored.
  if (data != nullptr && data[0] == '/') {
    home_trash_ = std::string(data) + "/Trash";
  } else if (home != nullptr && home[0] == '/') {
    home_trash_ = std::string(home) + "/.local/share/Trash";
  }
  std::vector<char> here(PATH_MAX);
  if (::getcwd(here.data(), here.size()) != nullptr) folder_ = here.data();
}

Trash::~Trash() = default;

const Trash::Can* Trash::can_for(std::uint64_t device, const std::string& folder,
                                 std::string& reason) {
  if (const auto found = cans_.find(device); found != cans_.end()) return found->second.get();
  if (const auto failed = no_can_.find(device); failed != no_can_.end()) {
    reason = failed->second;
    return nullptr;
  }
  std::unique_ptr<Can> can = home_can(device, reason);
  if (!can && reason.empty()) can = top_can(device, folder, reason);
  if (!can) {
    no_can_.emplace(device, reason);
    return nullptr;
  }
  return cans_.emplace(device, std::move(can)).first->second.get();
}

// The home trash, for a file on the file system where it is (or would be made): null with an
// empty reason for a file elsewhere.
std::unique_ptr<Trash::Can> Trash::home_can(std::uint64_t device, std::string& reason) const {
  std::uint64_t home_device = 0;
  if (home_trash_.empty() || !device_of(home_trash_, home_device) || home_device != device) {
    return nullptr;
  }
  make_folders(home_trash_);
  const FdGuard dir(::open(home_trash_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
    reason =
        "the home trash " + shown(home_trash_) + " cannot be made (" + system_text(errno) + ")";
    return nullptr;
  }
  if (st.st_dev != device) return nullptr;
  auto can = std::make_unique<Can>();
  int error = 0;
  can->files.reset(own_folder(dir.get(), "files", error));
  if (can->files.get() >= 0) can->info.reset(own_folder(dir.get(), "info", error));
  if (can->info.get() < 0) {
    reason =
        "the home trash " + shown(home_trash_) + " cannot be used (" + system_text(error) + ")";
    return nullptr;
  }
  can->path = home_trash_;
  return can;
}

// The trash at the top of the file system of the file's folder: $topdir/.Trash/$uid where
// $topdir/.Trash is a sticky folder and no link, else $topdir/.Trash-$uid.
std::unique_ptr<Trash::Can> Trash::top_can(std::uint64_t device, const std::string& folder,
                                           std::string& reason) const {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || st.st_dev != device) {
    reason = "no trash on its file system (its folder is on another)";
    return nullptr;
  }
  std::string topdir = folder;
  while (topdir != "/") {
    const std::string parent = parent_of(topdir);
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    topdir = parent;
  }
  const FdGuard top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (top.get() < 0) {
    reason = "no trash on its file system (" + shown(topdir) + ": " + system_text(errno) + ")";
    return nullptr;
  }
  const std::string uid = std::to_string(::getuid());
  const std::string sep = topdir == "/" ? "" : "/";
  int error = 0;
  FdGuard dir(-1);
  std::string path;
  {
    FdGuard shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (shared.get() >= 0 && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX) != 0) {
      dir.reset(own_folder(shared.get(), uid.c_str(), error));
      path = topdir + sep + ".Trash/" + uid;
    }
  }
  if (dir.get() < 0) {
    const std::string own = ".Trash-" + uid;
    dir.reset(own_folder(top.get(), own.c_str(), error));
    path = topdir + sep + own;
  }
  auto can = std::make_unique<Can>();
  if (dir.get() >= 0) can->files.reset(own_folder(dir.get(), "files", error));
  if (can->files.get() >= 0) can->info.reset(own_folder(dir.get(), "info", error));
  if (can->info.get() < 0) {
    reason = "the trash " + shown(path) + " cannot be used (" + system_text(error) + ")";
    return nullptr;
  }
  can->path = path;
  can->topdir = topdir;
  return can;
}

Outcome Trash::put(Actor& actor, const std::string* folder, const std::string& name,
                   const platform::FileIdentity& id, std::string& where) {
  const std::string& in = folder == nullptr ? folder_ : *folder;
  if (in.empty()) {
    return Outcome::failed(folder == nullptr ? "the path of the current folder cannot be told"
                                             : "the path of its folder cannot be told");
  }
  std::string reason;
  const Can* const can = can_for(id.device, in, reason);
  if (can == nullptr) return Outcome::failed(reason);
  return actor.place_checked(name, id, [&](int held, const std::string& taken) {
    return move_in(*can, in, held, taken, where);
  });
}

Outcome Trash::move_in(const Can& can, const std::string& folder, int held, const std::string& name,
                       std::string& where) const {
  // Absolute in the home trash, relative to the top of the file system in the others.
  std::string original = (folder == "/" ? "" : folder) + "/" + name;
  if (!can.topdir.empty()) {
    original = can.topdir == "/" ? original.substr(1) : original.substr(can.topdir.size() + 1);
  }
  const std::string info = trash_info(trash_info_path(original), std::time(nullptr));
  for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string in_trash = trash_name(name, attempt);
    const std::string info_name = in_trash + ".trashinfo";
    {
      // The exclusive create is what claims the name: the trash layout's own lock.
      const FdGuard out(::openat(can.info.get(), info_name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (out.get() < 0) {
        if (errno == EEXIST) continue;
        return Outcome::failed("its .trashinfo cannot be written in " + shown(can.path) + " (" +
                               system_text(errno) + ")");
      }
      if (!platform::posix::write_all(out.get(), info) || ::fsync(out.get()) != 0) {
        const int error = errno;
        ::unlinkat(can.info.get(), info_name.c_str(), 0);
        return Outcome::failed("its .trashinfo cannot be written in " + shown(can.path) + " (" +
                               system_text(error) + ")");
      }
    }
    const int error = move_entry(held, name, can.files.get(), in_trash);
    if (error == 0) {
      where = can.path + "/files/" + in_trash;
      return {};
    }
    ::unlinkat(can.info.get(), info_name.c_str(), 0);
    if (error == EEXIST) continue;  // a file in the trash without its .trashinfo
    return Outcome::failed("cannot be moved into the trash " + shown(can.path) + " (" +
                           system_text(error) + ")");
  }
  return Outcome::failed("no free name in the trash " + shown(can.path));
}

}  // namespace torol
